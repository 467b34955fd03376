/*
 * Connects sinks of ours to Word's automation objects and passes each event to a handler by its
 * DISPID. adviseSink finds the first listed event interface that Word offers a connection point
 * for, advises a new sink to it, and returns the pair as the subscription. Releasing that
 * subscription's last reference cuts the handler off and unadvises. eventArgument reads an event's
 * arguments in declared order.
 */
#include "word/com/wordEventsU.h"

#include "platform/com/comU.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace tolvirak::dispatch {

namespace {

// Raised in each sink's constructor and lowered in its destructor, so liveEventSinks counts sinks
// that still exist, including ones still referenced after unadvising.
std::atomic<int> liveSinks{0};

// A sink of ours: IDispatch that answers the event interface's IID as well,
// and hands each Invoke to its handler by DISPID.
class TeventSink final : public TuntypedDispatch {
public:
    TeventSink(const IID& events, TeventHandler handler)
        : events(events), handler(std::make_shared<const TeventHandler>(std::move(handler))) {
        ++liveSinks;
    }
    ~TeventSink() override { --liveSinks; }

    // No event reaches the handler after this.
    void disconnect() noexcept { handler.reset(); }

    // Events come by DISPID only, so no name is ever resolved.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        // The result is cleared before any return, so Word always sees an empty value.
        if (result != nullptr) VariantInit(result);
        // Held for the call: the handler may drop its own subscription.
        const auto held = handler;
        if (!held) return S_OK;
        // Keeps the sink alive if the handler drops the last reference to it, for example by
        // releasing its own subscription.
        const auto self = TcomRef<IDispatch>::share(this);
        // Handed to the handler when Word passes no parameters.
        const DISPPARAMS none{nullptr, nullptr, 0, 0};
        try {
            (*held)(id, parameters != nullptr ? *parameters : none);
            return S_OK;
        } catch (...) {
            // An exception from the handler is reported to Word as a failed Invoke and is not let
            // through the COM call.
            return failedInvoke(exception, argumentError, u"");
        }
    }

private:
    void* findInterface(REFIID id) override {
        // Advise queries the sink for the outgoing interface, so answering its IID is what lets
        // Word accept and call the sink.
        if (IsEqualIID(id, events)) return static_cast<IDispatch*>(this);
        return TuntypedDispatch::findInterface(id);
    }

    const IID events;
    std::shared_ptr<const TeventHandler> handler;
};

// A sink advised to a connection point, unadvised with its subscription.
class Tadvised {
public:
    Tadvised(TcomRef<IConnectionPoint> point, TcomRef<TeventSink> sink)
        : point(std::move(point)), sink(std::move(sink)) {}
    ~Tadvised() {
        // Cut first, so an event that arrives during or after Unadvise reaches no handler.
        sink->disconnect();
        if (connected) point->Unadvise(cookie);
    }
    Tadvised(const Tadvised&) = delete;
    Tadvised& operator=(const Tadvised&) = delete;

    HRESULT advise() {
        const HRESULT result = point->Advise(sink.get(), &cookie);
        // Set only on success, so the destructor never unadvises a cookie that Word did not issue.
        connected = SUCCEEDED(result);
        return result;
    }

private:
    TcomRef<IConnectionPoint> point;
    TcomRef<TeventSink> sink;
    DWORD cookie = 0;
    bool connected = false;
};

} // namespace

TWordSubscription adviseSink(IDispatch& source, std::span<const IID> interfaces, const char* member,
                             TeventHandler handler) {
    IConnectionPointContainer* rawContainer = nullptr;
    HRESULT result = source.QueryInterface(IID_IConnectionPointContainer,
                                           reinterpret_cast<void**>(&rawContainer));
    if (FAILED(result) || rawContainer == nullptr) {
        throw EwordCallRefused(member, "Word's object has no connection points (HRESULT " +
                                           hresultText(result) + ")");
    }
    const auto container = TcomRef<IConnectionPointContainer>::adopt(rawContainer);
    TcomRef<IConnectionPoint> point;
    const IID* events = nullptr;
    // The first interface that Word offers wins, and on total failure result keeps the last
    // HRESULT for the error text.
    for (const IID& candidate : interfaces) {
        IConnectionPoint* raw = nullptr;
        result = container->FindConnectionPoint(candidate, &raw);
        if (SUCCEEDED(result) && raw != nullptr) {
            point = TcomRef<IConnectionPoint>::adopt(raw);
            events = &candidate;
            break;
        }
    }
    if (!point) {
        throw EwordCallRefused(member, "Word has no connection point for its event interface "
                                       "(HRESULT " +
                                           hresultText(result) + ")");
    }
    auto advised = std::make_shared<Tadvised>(
        std::move(point), TcomRef<TeventSink>::share(new TeventSink(*events, std::move(handler))));
    result = advised->advise();
    if (FAILED(result)) {
        throw EwordCallRefused(member, "Word refused the add-in's event sink (HRESULT " +
                                           hresultText(result) + ")");
    }
    return advised;
}

const VARIANT* eventArgument(const DISPPARAMS& arguments, UINT i) noexcept {
    if (arguments.rgvarg == nullptr || i >= arguments.cArgs) return nullptr;
    // Word passes arguments in reverse order: with cArgs 3, argument 0 is rgvarg[2] and argument 2
    // is rgvarg[0].
    const VARIANT* value = &arguments.rgvarg[arguments.cArgs - 1 - i];
    // A by-reference variant is followed one level, so handlers read the value itself.
    if (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal != nullptr) value = value->pvarVal;
    return value;
}

int liveEventSinks() {
    return liveSinks.load();
}

} // namespace tolvirak::dispatch
