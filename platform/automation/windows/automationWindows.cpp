/*
 * Implements the automation layer on Windows COM: program identifiers become CLSIDs, instances
 * come from the running-object table or from CoCreateInstance, and each one is wrapped by its
 * IDispatch. A call by name goes through GetIDsOfNames and then Invoke, converting values between
 * TautomationValue and VARIANT. Every wrapper shares a Tapartment holder with the objects it hands
 * out, so COM stays initialised on the thread while any of them lives. Failures are thrown as
 * EautomationError, sorted as notInstalled, notRunning or refused.
 */
#include "platform/automation/automationU.h"
#include "platform/com/comU.h"
#include "platform/com/windows/dispatchU.h"
#include "platform/text/textU.h"

#include <cstdio>
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

namespace tolvirak {
namespace {

// COM initialised on this thread while a holder lives.
class Tapartment {
public:
    // CoInitializeEx also succeeds with S_FALSE when the thread is already initialised, and that
    // still needs its own CoUninitialize; a thread initialised in another mode fails here and is
    // left alone.
    Tapartment() : initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~Tapartment() {
        if (initialised) CoUninitialize();
    }
    Tapartment(const Tapartment&) = delete;
    Tapartment& operator=(const Tapartment&) = delete;

private:
    bool initialised;
};

using dispatch::TcomRef;
using dispatch::TexceptionInfo;
using dispatch::Tvariant;

// Every call, read and write on this object goes through invoke on the one adopted IDispatch
// reference.
class TdispatchObject : public TautomationObject {
public:
    // Takes over the reference of dispatch.
    TdispatchObject(std::shared_ptr<Tapartment> apartment, IDispatch* dispatch)
        : apartment(std::move(apartment)), dispatch(TcomRef<IDispatch>::adopt(dispatch)) {}
    TdispatchObject(const TdispatchObject&) = delete;
    TdispatchObject& operator=(const TdispatchObject&) = delete;

    TautomationValue callMethod(const std::u16string& name,
                                const std::vector<TautomationValue>& arguments) override {
        return invoke(name, DISPATCH_METHOD, arguments);
    }
    TautomationValue getProperty(const std::u16string& name) override {
        return invoke(name, DISPATCH_PROPERTYGET, {});
    }
    void setProperty(const std::u16string& name, const TautomationValue& value) override {
        invoke(name, DISPATCH_PROPERTYPUT, {value});
    }

private:
    [[noreturn]] static void refuse(const std::u16string& name, const std::string& why) {
        throw EautomationError(TautomationFailure::refused,
                               "the call " + encodeUtf8(name) + " was refused: " + why);
    }

    // Writes one argument into out; a value of none of these four kinds leaves out as it was.
    void toVariant(const std::u16string& name, const TautomationValue& value, VARIANT& out) {
        if (const auto* flag = std::get_if<bool>(&value)) {
            out.vt = VT_BOOL;
            out.boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
        } else if (const auto* number = std::get_if<int>(&value)) {
            out.vt = VT_I4;
            out.lVal = *number;
        } else if (const auto* text = std::get_if<std::u16string>(&value)) {
            out.vt = VT_BSTR;
            // The string is made from the length, so text with embedded null characters is passed
            // whole.
            out.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text->data()),
                                            static_cast<UINT>(text->size()));
            if (out.bstrVal == nullptr) refuse(name, "out of memory for a string argument");
        } else if (const auto* object = std::get_if<std::shared_ptr<TautomationObject>>(&value)) {
            // Only objects from this layer can be passed on, because COM needs their IDispatch.
            const auto* com = dynamic_cast<const TdispatchObject*>(object->get());
            if (com == nullptr) refuse(name, "an object argument that is not a COM object");
            out.vt = VT_DISPATCH;
            out.pdispVal = com->dispatch.get();
            // The variant takes a reference of its own, so the TdispatchObject keeps its one.
            out.pdispVal->AddRef();
        }
    }

    TautomationValue fromVariant(const std::u16string& name, VARIANT& value) {
        switch (value.vt) {
        case VT_EMPTY:
        case VT_NULL: return {};
        // Any value other than VARIANT_FALSE counts as true, not only VARIANT_TRUE.
        case VT_BOOL: return value.boolVal != VARIANT_FALSE;
        case VT_BSTR:
            return std::u16string(reinterpret_cast<const char16_t*>(value.bstrVal),
                                  SysStringLen(value.bstrVal));
        case VT_DISPATCH:
        // punkVal and pdispVal share the variant's storage, so one read serves both types; a null
        // object becomes the empty value.
        case VT_UNKNOWN: {
            if (value.punkVal == nullptr) return {};
            // QueryInterface adds the reference that the new wrapper adopts; the variant's own
            // reference stays with result.
            IDispatch* object = nullptr;
            if (FAILED(value.punkVal->QueryInterface(IID_IDispatch,
                                                     reinterpret_cast<void**>(&object)))) {
                refuse(name, "it returned an object without IDispatch");
            }
            // The child object shares this object's apartment holder.
            return std::shared_ptr<TautomationObject>(
                std::make_shared<TdispatchObject>(apartment, object));
        }
        default:
            // Other types are converted in place to a 32-bit integer, so a VT_I2 or VT_UI1 count,
            // for example, comes back as an int; a type that will not convert is refused with its
            // type number.
            if (FAILED(VariantChangeType(&value, &value, 0, VT_I4))) {
                refuse(name, "it returned a value of variant type " + std::to_string(value.vt));
            }
            return static_cast<int>(value.lVal);
        }
    }

    TautomationValue invoke(const std::u16string& name, WORD kind,
                            const std::vector<TautomationValue>& arguments) {
        // The name is copied because GetIDsOfNames takes non-const name strings.
        std::u16string memberName = name;
        LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(memberName.data())};
        DISPID member = DISPID_UNKNOWN;
        // A failed lookup, such as an unknown member, is refused before any argument is converted.
        const HRESULT found =
            dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member);
        if (FAILED(found))
            refuse(name, "the object has no member of that name (" + hresultText(found) + ")");

        // Arguments go in reverse order.
        std::vector<Tvariant> values(arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            // With two arguments, key and item, the key lands in values[1] and the item in
            // values[0].
            toVariant(name, arguments[i], values[arguments.size() - 1 - i].get());
        }
        std::vector<VARIANT> raw;
        raw.reserve(values.size());
        for (auto& value : values)
            raw.push_back(value.get()); // shallow: values keep ownership
        // A property put must name its single argument as DISPID_PROPERTYPUT; putName has to live
        // until Invoke returns because parameters points at it.
        DISPID putName = DISPID_PROPERTYPUT;
        DISPPARAMS parameters{raw.data(), nullptr, static_cast<UINT>(raw.size()), 0};
        if (kind == DISPATCH_PROPERTYPUT) {
            parameters.rgdispidNamedArgs = &putName;
            parameters.cNamedArgs = 1;
        }
        Tvariant result;
        TexceptionInfo exception;
        EXCEPINFO& info = exception.info;
        UINT badArgument = 0;
        // A put asks for no result, so its return value stays empty.
        const HRESULT called = dispatch->Invoke(
            member, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
            kind == DISPATCH_PROPERTYPUT ? nullptr : result.out(), &info, &badArgument);
        if (FAILED(called)) {
            std::string why = hresultText(called);
            if (called == DISP_E_EXCEPTION) {
                // A server may leave the description to this deferred callback, so the callback is
                // run before bstrDescription is read.
                if (info.pfnDeferredFillIn != nullptr) info.pfnDeferredFillIn(&info);
                if (info.bstrDescription != nullptr) {
                    // When the server gives a description, it and the server's scode replace the
                    // bare DISP_E_EXCEPTION text.
                    why = encodeUtf8(tolvirak::dispatch::textOf(info.bstrDescription)) + " (" +
                          hresultText(info.scode) + ")";
                }
            }
            refuse(name, why);
        }
        return fromVariant(name, result.get());
    }

    // The holder keeps COM initialised while this object lives, whatever order the wrappers are
    // destroyed in.
    std::shared_ptr<Tapartment> apartment;
    TcomRef<IDispatch> dispatch;
};

class TcomAutomation : public Tautomation {
public:
    std::shared_ptr<TautomationObject> activeObject(const std::u16string& programId) override {
        // Each call takes its own holder; on a thread that is already initialised it only adds to
        // the count, which its destructor takes back.
        const auto apartment = std::make_shared<Tapartment>();
        // An unknown program identifier fails here as notInstalled, before any lookup.
        const CLSID id = classOf(programId);
        IUnknown* running = nullptr;
        const HRESULT result = GetActiveObject(id, nullptr, &running);
        // Any failed lookup in the table, or an empty answer, counts as notRunning.
        if (FAILED(result) || running == nullptr) {
            throw EautomationError(TautomationFailure::notRunning, "\"" + encodeUtf8(programId) +
                                                                       "\" is not running (" +
                                                                       hresultText(result) + ")");
        }
        return wrap(apartment, programId, running);
    }

    std::shared_ptr<TautomationObject> newObject(const std::u16string& programId) override {
        const auto apartment = std::make_shared<Tapartment>();
        const CLSID id = classOf(programId);
        IUnknown* created = nullptr;
        // CLSCTX_SERVER lets in-process, local and remote servers all answer.
        const HRESULT result = CoCreateInstance(id, nullptr, CLSCTX_SERVER, IID_IUnknown,
                                                reinterpret_cast<void**>(&created));
        if (FAILED(result) || created == nullptr) {
            // Only an unregistered class counts as notInstalled; any other failure to start is
            // refused.
            throw EautomationError(result == REGDB_E_CLASSNOTREG ? TautomationFailure::notInstalled
                                                                 : TautomationFailure::refused,
                                   "\"" + encodeUtf8(programId) + "\" could not be started (" +
                                       hresultText(result) + ")");
        }
        return wrap(apartment, programId, created);
    }

private:
    // Maps a program identifier to its CLSID through the registry; if the lookup fails, nothing is
    // registered under that name.
    static CLSID classOf(const std::u16string& programId) {
        CLSID id{};
        const HRESULT result = CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(programId.c_str()), &id);
        if (FAILED(result)) {
            throw EautomationError(TautomationFailure::notInstalled,
                                   "\"" + encodeUtf8(programId) +
                                       "\" is not installed: no class is registered under that "
                                       "program identifier (" +
                                       hresultText(result) + ")");
        }
        return id;
    }

    static std::shared_ptr<TautomationObject> wrap(const std::shared_ptr<Tapartment>& apartment,
                                                   const std::u16string& programId,
                                                   IUnknown* object) {
        IDispatch* dispatch = nullptr;
        const HRESULT result =
            object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        // The IUnknown reference is given up whether or not IDispatch was found; on success the
        // wrapper adopts the reference that QueryInterface added.
        object->Release();
        if (FAILED(result)) {
            throw EautomationError(TautomationFailure::refused, "\"" + encodeUtf8(programId) +
                                                                    "\" offers no automation (" +
                                                                    hresultText(result) + ")");
        }
        return std::make_shared<TdispatchObject>(apartment, dispatch);
    }
};

} // namespace

// Each call makes a fresh TcomAutomation; it keeps no state of its own, and every bind makes its
// own apartment holder.
std::unique_ptr<Tautomation> makePlatformAutomation() {
    return std::make_unique<TcomAutomation>();
}

} // namespace tolvirak
