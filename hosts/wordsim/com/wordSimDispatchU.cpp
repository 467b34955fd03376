/*
 * Exposes the simulated Word object model as late-bound automation objects. Each model object is
 * wrapped in a TmodelServant. Its IDispatch matches names without regard to case against a static
 * member table for the model type, reads DISPPARAMS into a Tcall, runs the matching get, put or
 * method handler, and wraps model objects it returns as new servants. The application and command
 * bar controls are also connection point containers: advising a sink subscribes to the model event
 * and forwards each event to the sink's Invoke. Counters of live objects and advised sinks let
 * callers check that all is released.
 */
#include "hosts/wordsim/com/wordSimDispatchU.h"

#include "platform/text/textU.h"
#include "word/com/wordEventsU.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwctype>
#include <exception>
#include <functional>
#include <new>
#include <olectl.h>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include <windows.h>

namespace tolvirak::wordsim {

using dispatch::TcomRef;
using dispatch::Tvariant;

namespace {

// The stand-in's own IUnknown, apart from the add-in's: reference counted,
// starting with one reference for its creator, and answering IUnknown and
// the interfaces that answers() names.
template <typename Tinterface> class Tunknown : public Tinterface {
public:
    Tunknown() = default;
    Tunknown(const Tunknown&) = delete;
    Tunknown& operator=(const Tunknown&) = delete;

    // Hands out this, cast to Tinterface, and adds a reference. Every interface named by answers
    // shares this one object and its count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || answers(id)) {
            *object = static_cast<Tinterface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        // The object deletes itself at zero, so it must have been made with new.
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~Tunknown() = default;
    virtual bool answers(REFIID id) const = 0;

private:
    // Starts at one for the creator. A new object is therefore adopted, not shared, as
    // dispatchOfWord does.
    std::atomic<ULONG> references{1};
};

// IDispatch without a type library: callers bind its members by name.
class TuntypedDispatch : public Tunknown<IDispatch> {
public:
    // A count of zero tells callers that there is no type information and that they must bind
    // through GetIDsOfNames. GetTypeInfo refuses every index.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info != nullptr) *info = nullptr;
        return DISP_E_BADINDEX;
    }

protected:
    bool answers(REFIID id) const override { return IsEqualIID(id, IID_IDispatch); }
};

// Servants, connection points and enumerators count themselves here while they exist.
std::atomic<int> liveObjects{0};
// Counts the Tconnection objects, which means the sinks currently advised across all servants.
std::atomic<int> advisedSinkCount{0};

// Through this interface identifier an object of this server is found behind
// an IDispatch that a caller hands back, as a range given to FormattedText.
// {6B1D6C1E-8F0A-4C55-9E7B-2D3A41C0A5F1}
const IID servantInterface = {
    0x6b1d6c1e, 0x8f0a, 0x4c55, {0x9e, 0x7b, 0x2d, 0x3a, 0x41, 0xc0, 0xa5, 0xf1}};

// A call's argument that does not fit, by its place in rgvarg.
struct EbadArgument {
    // Thrown while an Invoke reads its arguments and caught there. result becomes Invoke's return
    // value and place is written to puArgErr.
    HRESULT result;
    UINT place;
};

// Compares without regard to case, and b must end exactly where a ends. So L"text" matches
// u"Text", but L"Tex" and L"Texts" do not.
bool sameName(std::u16string_view a, const OLECHAR* b) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == 0 ||
            std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return b[i] == 0;
}

// The arguments of one call, by the member's parameter order; a VARIANT
// passed by reference is read through, and the missing-argument marker is
// an argument left out.
class Tcall {
public:
    // Fills one slot per parameter. For a put, the first named argument must be
    // DISPID_PROPERTYPUT, at rgvarg[0], and it is kept apart as putValue. The other named
    // arguments go to the slot their DISPID names. Positional arguments fill slots from 0 and sit
    // at the end of rgvarg, last first. Example: cArgs 3 with one named argument gives two
    // positional ones, slot 0 from rgvarg[2] and slot 1 from rgvarg[1].
    Tcall(const DISPPARAMS& parameters, std::size_t parameterCount, bool put) {
        arguments.assign(parameterCount, nullptr);
        places.assign(parameterCount, 0);
        UINT named = parameters.cNamedArgs;
        UINT first = 0;
        if (put) {
            if (named == 0 || parameters.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                throw EbadArgument{DISP_E_PARAMNOTFOUND, 0};
            putValue = readThrough(parameters.rgvarg[0]);
            first = 1;
        }
        for (UINT i = first; i < named; ++i) {
            const DISPID id = parameters.rgdispidNamedArgs[i];
            // Named DISPIDs are parameter indexes, as GetIDsOfNames hands them out, so they must
            // fall within this member's parameter count.
            if (id < 0 || static_cast<std::size_t>(id) >= parameterCount)
                throw EbadArgument{DISP_E_PARAMNOTFOUND, i};
            place(static_cast<std::size_t>(id), parameters.rgvarg[i], i);
        }
        const UINT positional = parameters.cArgs - named;
        // For example, one argument to Range.Select, which has no parameters, gives
        // DISP_E_BADPARAMCOUNT.
        if (positional > parameterCount) throw EbadArgument{DISP_E_BADPARAMCOUNT, 0};
        for (UINT i = 0; i < positional; ++i) {
            const UINT at = parameters.cArgs - 1 - i;
            place(i, parameters.rgvarg[at], at);
        }
    }

    // Empty when the argument was not passed or was the missing marker. An argument that cannot be
    // converted throws DISP_E_TYPEMISMATCH with its place in rgvarg.
    std::optional<int> optionalInteger(std::size_t i) const {
        return optionalAs<int>(i, VT_I4, [](const VARIANT& v) { return int(v.lVal); });
    }
    std::optional<bool> optionalBoolean(std::size_t i) const {
        return optionalAs<bool>(i, VT_BOOL,
                                [](const VARIANT& v) { return v.boolVal != VARIANT_FALSE; });
    }
    std::optional<std::u16string> optionalText(std::size_t i) const {
        return optionalAs<std::u16string>(
            i, VT_BSTR, [](const VARIANT& v) { return dispatch::textOf(v.bstrVal); });
    }
    // A required argument that is left out throws DISP_E_PARAMNOTFOUND.
    int integer(std::size_t i) const { return required(optionalInteger(i), i); }
    bool boolean(std::size_t i) const { return required(optionalBoolean(i), i); }
    std::u16string text(std::size_t i) const { return required(optionalText(i), i); }

    // Only for a put: putValue is set only when the constructor ran with put true.
    const VARIANT& value() const { return *putValue; }
    int integerValue() const {
        return convert<int>(putValue, 0, VT_I4, [](const VARIANT& v) { return int(v.lVal); });
    }
    bool booleanValue() const {
        return convert<bool>(putValue, 0, VT_BOOL,
                             [](const VARIANT& v) { return v.boolVal != VARIANT_FALSE; });
    }
    std::u16string textValue() const {
        return convert<std::u16string>(
            putValue, 0, VT_BSTR, [](const VARIANT& v) { return dispatch::textOf(v.bstrVal); });
    }

private:
    static const VARIANT* readThrough(const VARIANT& value) {
        // A VARIANT passed by reference is followed one level. Any other value is read as it is.
        if (value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal != nullptr) return value.pvarVal;
        return &value;
    }
    void place(std::size_t i, const VARIANT& value, UINT at) {
        const VARIANT* read = readThrough(value);
        // The missing marker is stored as null, so it counts the same as an argument that was
        // never passed.
        arguments[i] = dispatch::isMissing(*read) ? nullptr : read;
        places[i] = at;
    }
    template <typename T, typename Tread>
    static T convert(const VARIANT* value, UINT at, VARTYPE type, Tread read) {
        Tvariant converted;
        const HRESULT result =
            VariantChangeType(&converted.get(), const_cast<VARIANT*>(value), 0, type);
        if (FAILED(result)) throw EbadArgument{DISP_E_TYPEMISMATCH, at};
        return read(converted.get());
    }
    template <typename T, typename Tread>
    std::optional<T> optionalAs(std::size_t i, VARTYPE type, Tread read) const {
        if (i >= arguments.size() || arguments[i] == nullptr) return std::nullopt;
        return convert<T>(arguments[i], places[i], type, read);
    }
    template <typename T> T required(std::optional<T> value, std::size_t) const {
        if (!value) throw EbadArgument{DISP_E_PARAMNOTFOUND, 0};
        return std::move(*value);
    }

    // Indexed by parameter order. A null entry is an argument left out.
    std::vector<const VARIANT*> arguments;
    // The rgvarg index of each argument, for reporting a bad one through puArgErr.
    std::vector<UINT> places;
    const VARIANT* putValue = nullptr;
};

using dispatch::argumentsOf;
using dispatch::Targuments;

// Sends one event to a sink: its DISPID and its arguments in the member's order.
using Tsend = std::function<void(DISPID event, Targuments arguments)>;

// A sink advised to a connection point of this server, and the model's
// subscription that feeds it.
struct Tconnection {
    // Each connection counts itself in advisedSinkCount for as long as it exists.
    Tconnection(const IID& events, DWORD cookie, TcomRef<IDispatch> sink)
        : events(events), cookie(cookie), sink(std::move(sink)) {
        ++advisedSinkCount;
    }
    ~Tconnection() { --advisedSinkCount; }
    Tconnection(const Tconnection&) = delete;
    Tconnection& operator=(const Tconnection&) = delete;

    const IID events;
    const DWORD cookie;
    const TcomRef<IDispatch> sink;
    // Held only by this connection. unadvise releases it when it erases the connection.
    TWordSubscription subscription;
};

// Calls the connection's sink while it is advised. What the sink answers is
// the add-in's affair: Word goes on with its other sinks whatever one does.
void send(const std::weak_ptr<Tconnection>& to, DISPID event, Targuments& arguments) {
    // Held for the call: the sink may unadvise itself.
    const auto connection = to.lock();
    if (!connection) return;
    // A reference of the sink's own, held for the length of the call.
    const TcomRef<IDispatch> sink = connection->sink;
    const std::size_t count = arguments.size();
    std::vector<VARIANT> passed(count);
    // Arguments come in the member's order, and rgvarg takes them last first. Click's (Ctrl,
    // CancelDefault) go out as rgvarg {CancelDefault, Ctrl}.
    for (std::size_t i = 0; i < count; ++i)
        passed[count - 1 - i] = arguments[i].get(); // a shallow copy: arguments keep ownership
    DISPPARAMS parameters{passed.data(), nullptr, static_cast<UINT>(count), 0};
    dispatch::TexceptionInfo exception;
    UINT badArgument = 0;
    (void)sink->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr,
                       &exception.info, &badArgument);
}

// A sink as IEnumConnections hands it out.
struct TsinkItem {
    TcomRef<IUnknown> sink;
    DWORD cookie;
    // Each CONNECTDATA carries a new reference to the sink, which the receiver must release.
    CONNECTDATA handOut() const { return {TcomRef<IUnknown>(sink).release(), cookie}; }
};

// A connection point as IEnumConnectionPoints hands it out.
struct TpointItem {
    TcomRef<IConnectionPoint> point;
    IConnectionPoint* handOut() const { return TcomRef<IConnectionPoint>(point).release(); }
};

// A list taken when the enumerator was asked for, handed out one by one;
// each item handed out counts a reference of its own.
template <typename Tenum, typename Titem, typename Tout>
class Tenumerator final : public Tunknown<Tenum> {
public:
    using Titems = std::shared_ptr<const std::vector<Titem>>;
    // The item list is shared, so a clone walks the same snapshot from its own position.
    Tenumerator(const IID& id, Titems items, std::size_t at = 0)
        : id(id), items(std::move(items)), at(at) {
        ++liveObjects;
    }
    ~Tenumerator() override { --liveObjects; }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, Tout* out, ULONG* fetched) override {
        // A null fetched pointer is accepted only when a single item is asked for.
        if (out == nullptr || (count != 1 && fetched == nullptr)) return E_POINTER;
        ULONG given = 0;
        for (; given < count && at < items->size(); ++given)
            out[given] = (*items)[at++].handOut();
        if (fetched != nullptr) *fetched = given;
        // With three items, Next(4) hands out three and returns S_FALSE.
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        const std::size_t left = items->size() - at;
        // Skips at most to the end. Asking to skip past the end returns S_FALSE.
        at += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        at = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Tenum** copy) override {
        if (copy == nullptr) return E_POINTER;
        *copy = new (std::nothrow) Tenumerator(id, items, at);
        return *copy == nullptr ? E_OUTOFMEMORY : S_OK;
    }

private:
    // Answers only the enumerator interface it was made for, plus IUnknown from the base.
    bool answers(REFIID asked) const override { return IsEqualIID(asked, id); }

    const IID id;
    const Titems items;
    std::size_t at;
};

using TsinkEnumerator = Tenumerator<IEnumConnections, TsinkItem, CONNECTDATA>;
using TpointEnumerator = Tenumerator<IEnumConnectionPoints, TpointItem, IConnectionPoint*>;

// An object of this server: IUnknown and IDispatch over a table of members,
// and a connection point for each event interface it has (most have none).
class Tservant : public TuntypedDispatch, public IConnectionPointContainer {
public:
    Tservant() { ++liveObjects; }
    ~Tservant() override { --liveObjects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        // Only objects that raise events answer the container interface. For the rest, the base
        // answers E_NOINTERFACE.
        if (object != nullptr && IsEqualIID(id, IID_IConnectionPointContainer) && raisesEvents()) {
            *object = static_cast<IConnectionPointContainer*>(this);
            AddRef();
            return S_OK;
        }
        return TuntypedDispatch::QueryInterface(id, object);
    }
    // Both bases derive from IUnknown. These overrides route both vtables to the one count in
    // Tunknown.
    ULONG STDMETHODCALLTYPE AddRef() override { return TuntypedDispatch::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return TuntypedDispatch::Release(); }
    // names[0] is the member. Its DISPID is its table index plus one, so no member gets
    // DISPID_VALUE. The other names are parameters and get their index. An unknown parameter name
    // keeps DISPID_UNKNOWN and makes the call return DISP_E_UNKNOWNNAME, while the known ones are
    // still filled in. Example: "Range" and "End" on a document give 3 and 1.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (count == 0) return S_OK;
        if (names == nullptr || ids == nullptr) return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        const auto member = findMember(names[0]);
        if (!member) return DISP_E_UNKNOWNNAME;
        ids[0] = static_cast<DISPID>(*member + 1);
        HRESULT result = S_OK;
        const auto parameters = parameterNames(*member);
        for (UINT i = 1; i < count; ++i) {
            for (std::size_t p = 0; p < parameters.size(); ++p) {
                if (sameName(parameters[p], names[i])) ids[i] = static_cast<DISPID>(p);
            }
            if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception,
                                     UINT* badArgument) override {
        if (id == DISPID_VALUE) {
            // DISPID_VALUE means the default member, which is Item for the types that have one.
            const auto item = findMember(L"Item");
            if (!item) return DISP_E_MEMBERNOTFOUND;
            id = static_cast<DISPID>(*item + 1);
        }
        // Valid DISPIDs run from 1 to memberCount.
        if (id < 1 || static_cast<std::size_t>(id) > memberCount()) return DISP_E_MEMBERNOTFOUND;
        const std::size_t member = static_cast<std::size_t>(id - 1);
        // When flags ask for several kinds, method wins over get and get over put. So Range.Text
        // called with METHOD|PROPERTYGET runs its get.
        const auto kind = kindOf(member, flags);
        if (!kind) return DISP_E_MEMBERNOTFOUND;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        try {
            const Tcall call(parameters != nullptr ? *parameters : none,
                             parameterNames(member).size(), *kind == DISPATCH_PROPERTYPUT);
            Tvariant answer = run(member, *kind, call);
            // Ownership passes to the caller. The VARIANT is copied and then the answer is
            // emptied, so the answer no longer holds it.
            if (result != nullptr) {
                VariantInit(result);
                *result = answer.get();
                VariantInit(&answer.get());
            }
            return S_OK;
        } catch (const EbadArgument& bad) {
            if (badArgument != nullptr) *badArgument = bad.place;
            return bad.result;
        } catch (const EwordCallRefused& refusal) {
            return fail(exception, refusedCallScode, reasonOf(refusal));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception& error) {
            return fail(exception, E_FAIL, decodeUtf8Replacing(error.what()));
        }
    }

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID id, IConnectionPoint** point) override;

    // What the connection point of events does for its sinks.
    HRESULT advise(const IID& events, IUnknown* sink, DWORD* cookie) {
        if (cookie != nullptr) *cookie = 0;
        if (sink == nullptr || cookie == nullptr) return E_POINTER;
        IDispatch* answering = nullptr;
        if (FAILED(sink->QueryInterface(events, reinterpret_cast<void**>(&answering))) ||
            answering == nullptr)
            return CONNECT_E_CANNOTCONNECT;
        try {
            auto connection = std::make_shared<Tconnection>(events, nextCookie,
                                                            TcomRef<IDispatch>::adopt(answering));
            // The lambda holds the connection only weakly. After unadvise, a late event finds
            // nothing and is dropped.
            std::weak_ptr<Tconnection> to = connection;
            connection->subscription = subscribeEvents(
                events, [to](DISPID event, Targuments arguments) { send(to, event, arguments); });
            // A null subscription means that this object has no such events.
            if (!connection->subscription) return CONNECT_E_CANNOTCONNECT;
            connections.push_back(std::move(connection));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception&) {
            return CONNECT_E_CANNOTCONNECT;
        }
        *cookie = nextCookie++;
        return S_OK;
    }
    HRESULT unadvise(const IID& events, DWORD cookie) {
        const auto found = std::find_if(connections.begin(), connections.end(), [&](const auto& c) {
            // A cookie matches only together with the interface it was advised on.
            return c->cookie == cookie && IsEqualIID(c->events, events);
        });
        if (found == connections.end()) return CONNECT_E_NOCONNECTION;
        // Dropped after the list is whole again: the sink's release may call back.
        const auto gone = std::move(*found);
        connections.erase(found);
        return S_OK;
    }
    // A snapshot with a reference to each sink. Advising or unadvising later does not change it.
    std::vector<TsinkItem> sinksOf(const IID& events) const {
        std::vector<TsinkItem> sinks;
        for (const auto& c : connections) {
            if (IsEqualIID(c->events, events))
                sinks.push_back({TcomRef<IUnknown>::share(c->sink.get()), c->cookie});
        }
        return sinks;
    }

protected:
    virtual bool raisesEvents() const { return false; }
    // The event interfaces that the object has connection points for now.
    virtual std::vector<IID> eventInterfaces() const { return {}; }
    // The model's subscription that sends the events of events through send.
    virtual TWordSubscription subscribeEvents(const IID&, Tsend) { return nullptr; }

    // The member table, as TmodelServant reads it from membersOf.
    virtual std::size_t memberCount() const = 0;
    virtual std::u16string_view memberName(std::size_t member) const = 0;
    virtual const std::vector<std::u16string_view>& parameterNames(std::size_t member) const = 0;
    // The kind of handler that flags ask for, when the member has it.
    virtual std::optional<WORD> kindOf(std::size_t member, WORD flags) const = 0;
    // Called only after kindOf has found a handler of that kind.
    virtual Tvariant run(std::size_t member, WORD kind, const Tcall& call) = 0;

private:
    // A linear search that returns the first name matching without regard to case. A null name
    // finds nothing.
    std::optional<std::size_t> findMember(const OLECHAR* name) const {
        if (name == nullptr) return std::nullopt;
        for (std::size_t i = 0; i < memberCount(); ++i) {
            if (sameName(memberName(i), name)) return i;
        }
        return std::nullopt;
    }
    // The refusal's reason without the "Word refused <member>: " in front.
    static std::u16string reasonOf(const EwordCallRefused& refusal) {
        std::string text = refusal.what();
        const std::string front = "Word refused " + refusal.member() + ": ";
        // If the text does not start with the prefix, the whole text is kept as the reason.
        if (text.starts_with(front)) text.erase(0, front.size());
        return decodeUtf8Replacing(text);
    }
    // Fills a fresh EXCEPINFO whose strings the caller must free. It returns DISP_E_EXCEPTION even
    // when there is no EXCEPINFO to fill.
    static HRESULT fail(EXCEPINFO* exception, HRESULT scode, const std::u16string& description) {
        if (exception != nullptr) {
            *exception = EXCEPINFO{};
            exception->bstrSource = SysAllocString(L"stand-in Word");
            exception->bstrDescription =
                SysAllocStringLen(reinterpret_cast<const OLECHAR*>(description.data()),
                                  static_cast<UINT>(description.size()));
            exception->scode = scode;
        }
        return DISP_E_EXCEPTION;
    }

    bool answers(REFIID id) const override {
        // Answering servantInterface is how modelBehind recognises an object of this server.
        return TuntypedDispatch::answers(id) || IsEqualIID(id, servantInterface);
    }

    // Shared pointers, so that send can hold a connection for the length of a call while unadvise
    // erases it.
    std::vector<std::shared_ptr<Tconnection>> connections;
    DWORD nextCookie = 1;
};

// The connection point of one event interface of a servant.
class TconnectionPoint final : public Tunknown<IConnectionPoint> {
public:
    // Holds a reference to its servant, so the container outlives every point taken from it.
    TconnectionPoint(Tservant& container, const IID& events)
        : container(TcomRef<Tservant>::share(&container)), events(events) {
        ++liveObjects;
    }
    ~TconnectionPoint() override { --liveObjects; }

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* id) override {
        if (id == nullptr) return E_POINTER;
        *id = events;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    GetConnectionPointContainer(IConnectionPointContainer** out) override {
        if (out == nullptr) return E_POINTER;
        *out = container.get();
        // This reference belongs to the caller.
        container->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        return container->advise(events, sink, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        return container->unadvise(events, cookie);
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // The enumerator works on a snapshot of the sinks advised at this moment.
        try {
            *out = new TsinkEnumerator(
                IID_IEnumConnections,
                std::make_shared<const std::vector<TsinkItem>>(container->sinksOf(events)));
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

private:
    bool answers(REFIID id) const override { return IsEqualIID(id, IID_IConnectionPoint); }

    const TcomRef<Tservant> container;
    const IID events;
};

// Makes a new point object on each call. All points for the same interface act on the servant's
// one connection list, so a cookie from one can be unadvised through another.
HRESULT STDMETHODCALLTYPE Tservant::FindConnectionPoint(REFIID id, IConnectionPoint** point) {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    try {
        for (const IID& events : eventInterfaces()) {
            if (IsEqualIID(events, id)) {
                *point = new TconnectionPoint(*this, events);
                return S_OK;
            }
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return CONNECT_E_NOCONNECTION;
}

// Makes one new point per event interface. The list holds a reference to each, and Next hands out
// one more per point.
HRESULT STDMETHODCALLTYPE Tservant::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points == nullptr) return E_POINTER;
    *points = nullptr;
    try {
        auto items = std::make_shared<std::vector<TpointItem>>();
        for (const IID& events : eventInterfaces())
            items->push_back(
                {TcomRef<IConnectionPoint>::adopt(new TconnectionPoint(*this, events))});
        *points = new TpointEnumerator(IID_IEnumConnectionPoints, std::move(items));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

template <typename Tmodel>
using Thandler = Tvariant (*)(const std::shared_ptr<Tmodel>& model, const Tcall& call);

// The initialisers follow the fields' order: name, parameters, get, put, method. A null handler
// means the member has no call of that kind, and Invoke answers DISP_E_MEMBERNOTFOUND.
template <typename Tmodel> struct Tmember {
    std::u16string_view name;
    std::vector<std::u16string_view> parameters;
    Thandler<Tmodel> get = nullptr;
    Thandler<Tmodel> put = nullptr;
    Thandler<Tmodel> method = nullptr;
};

// Declared here and specialised below for each model type that can be served.
template <typename Tmodel> const std::vector<Tmember<Tmodel>>& membersOf();

// The objects of the model that raise events: Word's application and the
// controls of its command bars.
template <typename Tmodel> inline constexpr bool raisesEventsOf = false;
// Only these two types get a connection point container.
template <> inline constexpr bool raisesEventsOf<TWordApplication> = true;
template <> inline constexpr bool raisesEventsOf<TWordCommandBarControl> = true;

std::vector<IID> eventInterfacesOf(TWordApplication& application);
std::vector<IID> eventInterfacesOf(TWordCommandBarControl& control);
TWordSubscription subscribeEventsOf(const std::shared_ptr<TWordApplication>& application,
                                    const IID& events, Tsend send);
TWordSubscription subscribeEventsOf(const std::shared_ptr<TWordCommandBarControl>& control,
                                    const IID& events, Tsend send);

// An object of the model behind IDispatch.
template <typename Tmodel> class TmodelServant final : public Tservant {
public:
    // Each servantOf call makes a new servant, so one model object may be behind several
    // automation objects.
    explicit TmodelServant(std::shared_ptr<Tmodel> model) : model(std::move(model)) {}
    const std::shared_ptr<Tmodel>& object() const { return model; }

private:
    bool raisesEvents() const override { return raisesEventsOf<Tmodel>; }
    std::vector<IID> eventInterfaces() const override {
        // The if constexpr keeps the event functions, which exist only for the two types that
        // raise events, out of the other instantiations.
        if constexpr (raisesEventsOf<Tmodel>) {
            return eventInterfacesOf(*model);
        } else {
            return {};
        }
    }
    TWordSubscription subscribeEvents(const IID& events, Tsend send) override {
        if constexpr (raisesEventsOf<Tmodel>) {
            return subscribeEventsOf(model, events, std::move(send));
        } else {
            return nullptr;
        }
    }

    std::size_t memberCount() const override { return membersOf<Tmodel>().size(); }
    std::u16string_view memberName(std::size_t member) const override {
        return membersOf<Tmodel>()[member].name;
    }
    const std::vector<std::u16string_view>& parameterNames(std::size_t member) const override {
        return membersOf<Tmodel>()[member].parameters;
    }
    std::optional<WORD> kindOf(std::size_t member, WORD flags) const override {
        const auto& entry = membersOf<Tmodel>()[member];
        // Method is checked before get, and get before put, which gives Invoke its precedence when
        // flags combine kinds.
        if ((flags & DISPATCH_METHOD) && entry.method) return DISPATCH_METHOD;
        if ((flags & DISPATCH_PROPERTYGET) && entry.get) return DISPATCH_PROPERTYGET;
        if ((flags & DISPATCH_PROPERTYPUT) && entry.put) return DISPATCH_PROPERTYPUT;
        return std::nullopt;
    }
    Tvariant run(std::size_t member, WORD kind, const Tcall& call) override {
        const auto& entry = membersOf<Tmodel>()[member];
        const auto handler = kind == DISPATCH_METHOD        ? entry.method
                             : kind == DISPATCH_PROPERTYGET ? entry.get
                                                            : entry.put;
        // kindOf has already made sure that this handler is not null.
        return handler(model, call);
    }

    std::shared_ptr<Tmodel> model;
};

// A model object as a new automation object; null stays null.
template <typename Tmodel> Tvariant servantOf(std::shared_ptr<Tmodel> model) {
    Tvariant result;
    result.get().vt = VT_DISPATCH;
    // A servant starts with one reference, which the Tvariant now holds.
    result.get().pdispVal =
        model == nullptr ? nullptr : new TmodelServant<Tmodel>(std::move(model));
    return result;
}

// The interface id of the object that an argument holds.
template <typename Tinterface>
TcomRef<Tinterface> interfaceBehind(const VARIANT& value, REFIID id) {
    Tvariant object;
    // The value is coerced to VT_DISPATCH first. A null object, or one that lacks the interface,
    // is a type mismatch reported at place 0.
    if (FAILED(VariantChangeType(&object.get(), const_cast<VARIANT*>(&value), 0, VT_DISPATCH)) ||
        object.get().pdispVal == nullptr)
        throw EbadArgument{DISP_E_TYPEMISMATCH, 0};
    Tinterface* found = nullptr;
    if (FAILED(object.get().pdispVal->QueryInterface(id, reinterpret_cast<void**>(&found))))
        throw EbadArgument{DISP_E_TYPEMISMATCH, 0};
    return TcomRef<Tinterface>::adopt(found);
}

// The model object behind an automation object of this server.
template <typename Tmodel> std::shared_ptr<Tmodel> modelBehind(const VARIANT& value) {
    const auto servant = interfaceBehind<IDispatch>(value, servantInterface);
    // servantInterface is answered with the servant's IDispatch base, so the cast down to Tservant
    // holds. The dynamic_cast then checks the model type, so a document passed where a range is
    // wanted is refused.
    const auto* typed =
        dynamic_cast<const TmodelServant<Tmodel>*>(static_cast<Tservant*>(servant.get()));
    if (typed == nullptr) throw EbadArgument{DISP_E_TYPEMISMATCH, 0};
    return typed->object();
}

// The pixels of a 32-bit bitmap picture, 0xAARRGGBB from the top row down.
void setPictureOf(TWordCommandBarControl& control, const VARIANT& value) {
    const auto picture = interfaceBehind<IPicture>(value, IID_IPicture);
    SHORT type = PICTYPE_NONE;
    OLE_HANDLE handle = 0;
    DIBSECTION bitmap{};
    // GetObjectW fills a whole DIBSECTION only for a device-independent bitmap, so a plain bitmap
    // fails the size check as well.
    if (FAILED(picture->get_Type(&type)) || type != PICTYPE_BITMAP ||
        FAILED(picture->get_Handle(&handle)) ||
        GetObjectW(reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(handle)), sizeof bitmap,
                   &bitmap) != sizeof bitmap ||
        bitmap.dsBm.bmBitsPixel != 32 || bitmap.dsBm.bmBits == nullptr)
        throw EwordCallRefused("CommandBarButton.setPicture",
                               "the picture is no 32-bit device-independent bitmap");
    // Read as a top-down bitmap, whichever way the picture holds its rows.
    const int width = bitmap.dsBm.bmWidth;
    const int height = bitmap.dsBm.bmHeight;
    BITMAPINFO format = dispatch::pictureFormat(width, height);
    // width times height is computed in size_t, not in int.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    HDC context = CreateCompatibleDC(nullptr);
    const int rows =
        GetDIBits(context, reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(handle)), 0,
                  static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    DeleteDC(context);
    // GetDIBits returns the number of rows copied. Anything short of the full height is refused.
    if (rows != height)
        throw EwordCallRefused("CommandBarButton.setPicture",
                               "the picture's pixels cannot be read");
    control.setPicture(width, height, pixels);
}

// The empty answer of a member that returns nothing.
Tvariant nothing() {
    return Tvariant();
}

// answerOf picks the VARIANT type from the C++ type that a model member returns. reader relies on
// this set of overloads, and a float becomes a single.
Tvariant answerOf(int number) {
    return Tvariant::integer(number);
}
Tvariant answerOf(bool flag) {
    return Tvariant::boolean(flag);
}
Tvariant answerOf(float number) {
    return Tvariant::single(number);
}
Tvariant answerOf(const std::u16string& text) {
    return Tvariant::text(text);
}
template <typename Tmodel> Tvariant answerOf(std::shared_ptr<Tmodel> object) {
    return servantOf(std::move(object));
}

// Only non-const member function pointers match this pattern. A const one leaves TmemberOf
// undefined.
template <typename> struct TmemberOf;
template <typename Tclass, typename Tresult, typename... Targuments>
struct TmemberOf<Tresult (Tclass::*)(Targuments...)> {
    using Class = Tclass;
};
template <auto member> using TclassOf = typename TmemberOf<decltype(member)>::Class;

// Defined only for int, bool and u16string, which are the only setter value types that writer can
// use.
template <typename T> T putValueAs(const Tcall& call);
template <> int putValueAs(const Tcall& call) {
    return call.integerValue();
}
template <> bool putValueAs(const Tcall& call) {
    return call.booleanValue();
}
template <> std::u16string putValueAs(const Tcall& call) {
    return call.textValue();
}

// A property read, a property written and a method without arguments, each
// straight to the model member of that name.
template <auto read> Tvariant reader(const std::shared_ptr<TclassOf<read>>& model, const Tcall&) {
    return answerOf(((*model).*read)());
}
template <typename Tclass, typename Tvalue>
void writeTo(Tclass& model, void (Tclass::*write)(Tvalue), const Tcall& call) {
    (model.*write)(putValueAs<std::remove_cvref_t<Tvalue>>(call));
}
template <auto write>
Tvariant writer(const std::shared_ptr<TclassOf<write>>& model, const Tcall& call) {
    writeTo(*model, write, call);
    return nothing();
}
template <auto act> Tvariant action(const std::shared_ptr<TclassOf<act>>& model, const Tcall&) {
    ((*model).*act)();
    return nothing();
}

// The controls of a bar, which the model reaches through the bar itself.
struct TbarControls {
    std::shared_ptr<TWordCommandBar> bar;
};

template <> const std::vector<Tmember<TWordApplication>>& membersOf() {
    using T = TWordApplication;
    // A member's position here becomes its DISPID, as index plus one. StatusBar can only be
    // written.
    static const std::vector<Tmember<T>> members{
        {u"Selection", {}, reader<&T::Selection>},
        {u"ActiveDocument", {}, reader<&T::ActiveDocument>},
        {u"Documents", {}, reader<&T::Documents>},
        {u"System", {}, reader<&T::System>},
        {u"FontNames", {}, reader<&T::FontNames>},
        {u"StatusBar", {}, nullptr, writer<&T::setStatusBar>},
        {u"Version", {}, reader<&T::Version>},
        {u"CommandBars", {}, reader<&T::CommandBars>},
    };
    return members;
}

template <> const std::vector<Tmember<TWordSystem>>& membersOf() {
    using T = TWordSystem;
    static const std::vector<Tmember<T>> members{{u"Cursor", {}, nullptr, writer<&T::setCursor>}};
    return members;
}

template <> const std::vector<Tmember<TWordFontNames>>& membersOf() {
    using T = TWordFontNames;
    static const std::vector<Tmember<T>> members{
        {u"Count", {}, reader<&T::Count>},
        {u"Item", {u"Index"}, nullptr, nullptr, [](const std::shared_ptr<T>& m, const Tcall& c) {
             return Tvariant::text(m->Item(c.integer(0)));
         }}};
    return members;
}

template <> const std::vector<Tmember<TWordDocuments>>& membersOf() {
    using T = TWordDocuments;
    static const std::vector<Tmember<T>> members{
        {u"Add",
         {u"Template", u"NewTemplate", u"DocumentType", u"Visible"},
         nullptr,
         nullptr,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             return servantOf(m->Add(c.optionalText(0), c.optionalBoolean(1), c.optionalInteger(2),
                                     c.optionalBoolean(3)));
         }}};
    return members;
}

template <> const std::vector<Tmember<TWordDocument>>& membersOf() {
    using T = TWordDocument;
    static const std::vector<Tmember<T>> members{
        {u"FullName", {}, reader<&T::FullName>},
        {u"SaveFormat", {}, reader<&T::SaveFormat>},
        {u"Range",
         {u"Start", u"End"},
         nullptr,
         nullptr,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             return servantOf(m->Range(c.integer(0), c.integer(1)));
         }},
        {u"SaveAs",
         {u"FileName", u"FileFormat", u"LockComments", u"Password", u"AddToRecentFiles",
          u"WritePassword", u"ReadOnlyRecommended", u"EmbedTrueTypeFonts",
          u"SaveNativePictureFormat", u"SaveFormsData", u"SaveAsAOCELetter"},
         nullptr,
         nullptr,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             // Arguments are read by position, and each one left out reaches the model as nullopt.
             m->SaveAs(c.optionalText(0), c.optionalInteger(1), c.optionalBoolean(2),
                       c.optionalText(3), c.optionalBoolean(4), c.optionalText(5),
                       c.optionalBoolean(6), c.optionalBoolean(7), c.optionalBoolean(8),
                       c.optionalBoolean(9), c.optionalBoolean(10));
             return nothing();
         }},
        {u"SendMail", {}, nullptr, nullptr, action<&T::SendMail>},
        {u"Close",
         {u"SaveChanges", u"OriginalFormat", u"RouteDocument"},
         nullptr,
         nullptr,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             m->Close(c.optionalInteger(0), c.optionalInteger(1), c.optionalBoolean(2));
             return nothing();
         }},
    };
    return members;
}

template <> const std::vector<Tmember<TWordSelection>>& membersOf() {
    using T = TWordSelection;
    static const std::vector<Tmember<T>> members{
        {u"Text", {}, nullptr, writer<&T::setText>},
        {u"Start", {}, reader<&T::Start>, writer<&T::setStart>},
        {u"End", {}, reader<&T::End>, writer<&T::setEnd>},
        {u"Range", {}, reader<&T::Range>},
        {u"Document", {}, reader<&T::Document>},
        {u"StoryType", {}, reader<&T::StoryType>},
        {u"SetRange",
         {u"Start", u"End"},
         nullptr,
         nullptr,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             m->SetRange(c.integer(0), c.integer(1));
             return nothing();
         }},
        {u"Collapse",
         {u"Direction"},
         nullptr,
         nullptr,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             // Collapse defaults to wdCollapseStart, and Expand below defaults to wdWord.
             m->Collapse(c.optionalInteger(0).value_or(wdCollapseStart));
             return nothing();
         }},
        {u"Expand",
         {u"Unit"},
         nullptr,
         nullptr,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             return Tvariant::integer(m->Expand(c.optionalInteger(0).value_or(wdWord)));
         }},
        {u"RtlRun", {}, nullptr, nullptr, action<&T::RtlRun>},
        {u"LtrRun", {}, nullptr, nullptr, action<&T::LtrRun>},
        {u"RtlPara", {}, nullptr, nullptr, action<&T::RtlPara>},
        {u"LtrPara", {}, nullptr, nullptr, action<&T::LtrPara>},
    };
    return members;
}

template <> const std::vector<Tmember<TWordRange>>& membersOf() {
    using T = TWordRange;
    static const std::vector<Tmember<T>> members{
        {u"Text", {}, reader<&T::Text>, writer<&T::setText>},
        {u"Start", {}, reader<&T::Start>, writer<&T::setStart>},
        {u"End", {}, reader<&T::End>, writer<&T::setEnd>},
        {u"Expand",
         {u"Unit"},
         nullptr,
         nullptr,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             return Tvariant::integer(m->Expand(c.optionalInteger(0).value_or(wdWord)));
         }},
        {u"Select", {}, nullptr, nullptr, action<&T::Select>},
        {u"Words", {}, reader<&T::Words>},
        {u"Font", {}, reader<&T::Font>},
        {u"FormattedText",
         {},
         reader<&T::FormattedText>,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             // The value must be a range object of this server, and modelBehind finds the model
             // range behind it.
             m->setFormattedText(modelBehind<TWordRange>(c.value()));
             return nothing();
         }},
    };
    return members;
}

template <> const std::vector<Tmember<TWordWords>>& membersOf() {
    using T = TWordWords;
    static const std::vector<Tmember<T>> members{
        {u"Count", {}, reader<&T::Count>},
        {u"Item", {u"Index"}, nullptr, nullptr, [](const std::shared_ptr<T>& m, const Tcall& c) {
             return servantOf(m->Item(c.integer(0)));
         }}};
    return members;
}

template <> const std::vector<Tmember<TWordFont>>& membersOf() {
    using T = TWordFont;
    static const std::vector<Tmember<T>> members{
        {u"Name", {}, reader<&T::Name>, writer<&T::setName>},
        {u"Size", {}, reader<&T::Size>},
        {u"Grow", {}, nullptr, nullptr, action<&T::Grow>},
    };
    return members;
}

template <> const std::vector<Tmember<TWordCommandBars>>& membersOf() {
    using T = TWordCommandBars;
    static const std::vector<Tmember<T>> members{
        {u"Item",
         {u"Index"},
         [](const std::shared_ptr<T>& m, const Tcall& c) { return servantOf(m->Item(c.text(0))); }},
        {u"Add",
         {u"Name", u"Position", u"MenuBar", u"Temporary"},
         nullptr,
         nullptr,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             // Position defaults to msoBarFloating and Temporary to false. MenuBar, at index 2, is
             // not read.
             return servantOf(m->Add(c.text(0), c.optionalInteger(1).value_or(msoBarFloating),
                                     c.optionalBoolean(3).value_or(false)));
         }}};
    return members;
}

template <> const std::vector<Tmember<TWordCommandBar>>& membersOf() {
    using T = TWordCommandBar;
    static const std::vector<Tmember<T>> members{
        {u"Name", {}, reader<&T::Name>},
        {u"BuiltIn", {}, reader<&T::BuiltIn>},
        {u"Protection", {}, reader<&T::Protection>, writer<&T::setProtection>},
        {u"Visible", {}, reader<&T::Visible>, writer<&T::setVisible>},
        {u"Controls",
         {},
         [](const std::shared_ptr<T>& m, const Tcall&) {
             // Each read of Controls makes a new TbarControls over the same bar.
             return servantOf(std::make_shared<TbarControls>(TbarControls{m}));
         }},
        {u"FindControl",
         {u"Type", u"Id", u"Tag", u"Visible", u"Recursive"},
         nullptr,
         nullptr,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             // Only Tag, at index 2, is read, and it is required. The other parameters are
             // accepted but not read.
             return servantOf(m->FindControl(c.text(2)));
         }},
    };
    return members;
}

template <> const std::vector<Tmember<TbarControls>>& membersOf() {
    using T = TbarControls;
    static const std::vector<Tmember<T>> members{
        {u"Count",
         {},
         [](const std::shared_ptr<T>& m, const Tcall&) {
             return Tvariant::integer(m->bar->ControlCount());
         }},
        {u"Item",
         {u"Index"},
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             return servantOf(m->bar->Control(c.integer(0)));
         }},
        {u"Add",
         {u"Type", u"Id", u"Parameter", u"Before", u"Temporary"},
         nullptr,
         nullptr,
         [](const std::shared_ptr<T>& m, const Tcall& c) {
             // Any Id passed is refused. Otherwise Type defaults to a button, Before at index 3 to
             // 0 and Temporary at index 4 to false.
             if (c.optionalInteger(1))
                 throw EwordCallRefused("CommandBar.AddControl",
                                        "the stand-in adds none of Word's own controls");
             return servantOf(m->bar->AddControl(c.optionalInteger(0).value_or(msoControlButton),
                                                 c.optionalInteger(3).value_or(0),
                                                 c.optionalBoolean(4).value_or(false)));
         }},
    };
    return members;
}

template <> const std::vector<Tmember<TWordCommandBarControl>>& membersOf() {
    using T = TWordCommandBarControl;
    using P = const std::shared_ptr<T>&;
    static const std::vector<Tmember<T>> members{
        {u"Type", {}, reader<&T::Type>},
        {u"Caption", {}, reader<&T::Caption>, writer<&T::setCaption>},
        {u"TooltipText", {}, reader<&T::TooltipText>, writer<&T::setTooltipText>},
        {u"Tag", {}, reader<&T::Tag>, writer<&T::setTag>},
        {u"Style", {}, reader<&T::Style>, writer<&T::setStyle>},
        {u"Picture",
         {},
         nullptr,
         [](P m, const Tcall& c) {
             // Picture can only be written, from a 32-bit device-independent bitmap picture.
             setPictureOf(*m, c.value());
             return nothing();
         }},
        {u"Enabled", {}, reader<&T::Enabled>, writer<&T::setEnabled>},
        {u"ListCount", {}, reader<&T::ListCount>},
        {u"List",
         {u"Index"},
         [](P m, const Tcall& c) { return Tvariant::text(m->List(c.integer(0))); }},
        {u"AddItem",
         {u"Text", u"Index"},
         nullptr,
         nullptr,
         [](P m, const Tcall& c) {
             m->AddItem(c.text(0), c.optionalInteger(1).value_or(0));
             return nothing();
         }},
        {u"Clear", {}, nullptr, nullptr, action<&T::Clear>},
        {u"ListIndex", {}, reader<&T::ListIndex>, writer<&T::setListIndex>},
        {u"Text", {}, reader<&T::Text>},
        {u"Delete", {u"Temporary"}, nullptr, nullptr, action<&T::Delete>},
    };
    return members;
}

std::vector<IID> eventInterfacesOf(TWordApplication&) {
    // All three application event interfaces share the one WindowSelectionChange subscription.
    return {dispatch::applicationEvents2Id, dispatch::applicationEvents3Id,
            dispatch::applicationEvents4Id};
}

// A button has the button's events, a drop-down list the combo box's; a
// control that is gone has none.
std::vector<IID> eventInterfacesOf(TWordCommandBarControl& control) {
    try {
        // Type is refused for a deleted control. That refusal leaves the control with no event
        // interfaces.
        switch (control.Type()) {
        case msoControlButton: return {dispatch::commandBarButtonEventsId};
        case msoControlDropdown: return {dispatch::commandBarComboBoxEventsId};
        default: return {};
        }
    } catch (const EwordCallRefused&) {
        return {};
    }
}

TWordSubscription subscribeEventsOf(const std::shared_ptr<TWordApplication>& application,
                                    const IID&, Tsend send) {
    return application->subscribeWindowSelectionChange(
        [send = std::move(send)](const std::shared_ptr<TWordSelection>& selection) {
            // Each selection change sends a new servant over the selection as the only argument.
            send(dispatch::windowSelectionChangeId, argumentsOf(servantOf(selection)));
        });
}

TWordSubscription subscribeEventsOf(const std::shared_ptr<TWordCommandBarControl>& control,
                                    const IID& events, Tsend send) {
    // The control passed as Ctrl; held weakly, as the model holds the handler.
    std::weak_ptr<TWordCommandBarControl> sender = control;
    if (IsEqualIID(events, dispatch::commandBarButtonEventsId)) {
        // Click sends the control and a CancelDefault passed by reference, which the sink may
        // write.
        return control->subscribeClick([send = std::move(send), sender] {
            VARIANT_BOOL cancelDefault = VARIANT_FALSE;
            Tvariant cancel;
            cancel.get().vt = VT_BYREF | VT_BOOL;
            cancel.get().pboolVal = &cancelDefault;
            send(dispatch::commandBarClickId,
                 argumentsOf(servantOf(sender.lock()), std::move(cancel)));
        });
    }
    // Any other interface gets the change event. Only the combo box interface reaches here, since
    // advise asks only for listed interfaces.
    return control->subscribeChange([send = std::move(send), sender] {
        // If the control is gone, lock gives null and the sink receives a null object.
        send(dispatch::commandBarChangeId, argumentsOf(servantOf(sender.lock())));
    });
}

} // namespace

dispatch::TcomRef<IDispatch> dispatchOfWord(std::shared_ptr<TWordApplication> word) {
    // adopt takes over the servant's initial reference.
    return TcomRef<IDispatch>::adopt(new TmodelServant<TWordApplication>(std::move(word)));
}

int liveDispatchObjects() {
    // Zero once every servant, connection point and enumerator has been released.
    return liveObjects.load();
}

int advisedSinks() {
    // Zero once every advised sink has been unadvised.
    return advisedSinkCount.load();
}

} // namespace tolvirak::wordsim
