/*
 * Puts the add-in in front of Office in three ways: the IDTExtensibility2 connection,
 * IRibbonExtensibility's GetCustomUI, and the ribbon's named callbacks reached through IDispatch.
 * OnConnection builds a Tconnected holding the event loop and toolkit and hands them to TadxAddin.
 * It then sends control changes to the ribbon's InvalidateControl and hooks the keyboard for
 * Word's document windows. GetIDsOfNames maps the ribbon callback names to dispids, and Invoke
 * checks their arguments with TcallbackCall, finds the control by its Id and reads it or acts on
 * it. Names and dispids that are not callbacks go on to TadxAddin. disconnectFromOffice undoes a
 * connection; it runs on disconnection, after a failed connection and in the destructor.
 */
#include "addinFramework/windows/officeAddinU.h"

#include "addinFramework/windows/keyboardHookU.h"
#include "platform/com/windows/dispatchU.h"
#include "platform/events/windows/win32EventLoopU.h"
#include "platform/forms/controlsU.h"
#include "platform/forms/windows/win32ToolkitU.h"
#include "platform/text/textU.h"
#include "word/com/wordDispatchU.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tolvirak {

using dispatch::TcomRef;
using dispatch::Tvariant;

// Exists only while connected; the callbacks and the control-change handler test for it.
struct TadxOfficeAddin::Tconnected {
    Twin32EventLoop loop;
    Twin32Toolkit toolkit;
    // Kept from the ribbon's onLoad: told of each control that changes.
    TcomRef<IRibbonUI> ribbon;
    // Freed first on disconnection, so no key reaches keyDown while the module is going.
    std::unique_ptr<TkeyboardHook> hook;
};

namespace {

// Fails with code and puts the message into the thread's error information.
HRESULT failWith(HRESULT code, REFIID interfaceId, const std::u16string& source,
                 const std::string& message) {
    dispatch::setErrorInfo(interfaceId, source, message);
    return code;
}

// Dispatch names compare without regard to case.
bool sameName(const wchar_t* name, std::u16string_view wanted) {
    // Only ASCII letters are folded to lower case; every other unit must match exactly.
    const auto lower = [](char16_t unit) {
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
    };
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i == wanted.size() || lower(static_cast<char16_t>(name[i])) != lower(wanted[i]))
            return false;
    }
    // Fails when name is shorter than wanted; the loop already failed on a longer or different
    // name. So "OnAction" matches "onaction", and "onAct" does not.
    return i == wanted.size();
}

// The positional arguments of a callback as Office passes them (the last
// one first in rgvarg), and where a getter's value goes: a last argument by
// reference when Office passes one, else the call's result.
class TcallbackCall {
public:
    // Office passes arguments in reverse order. A getter's value may come back through an extra
    // last argument passed by VARIANT reference, which sits at rgvarg[0]. For getLabel, with shape
    // {1, true}, two arguments mean the control plus that reference, and one argument means the
    // value goes to result. Any other count fails with DISP_E_BADPARAMCOUNT.
    TcallbackCall(DISPPARAMS& parameters, VARIANT* result, UINT inputs, bool answers)
        : parameters(parameters), result(result) {
        if (parameters.cNamedArgs != 0) throw EbadArgument{DISP_E_NONAMEDARGS, 0};
        const UINT count = parameters.cArgs;
        if (count == inputs + 1 && answers) {
            const VARIANT& last = parameters.rgvarg[0];
            if (V_VT(&last) != (VT_VARIANT | VT_BYREF) || V_VARIANTREF(&last) == nullptr)
                throw EbadArgument{DISP_E_TYPEMISMATCH, 0};
            byReference = V_VARIANTREF(&last);
        } else if (count != inputs) {
            throw EbadArgument{DISP_E_BADPARAMCOUNT, 0};
        }
    }

    // Argument index from 0, converted to type.
    Tvariant argument(UINT index, VARTYPE type) const {
        // Turns the index back into a position in rgvarg: with three arguments, index 0 is at
        // position 2.
        const UINT position = parameters.cArgs - 1 - index;
        const VARIANT* given = &parameters.rgvarg[position];
        // Unwraps one level of VARIANT by reference, the way Office may pass arguments.
        if (V_VT(given) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(given) != nullptr)
            given = V_VARIANTREF(given);
        Tvariant converted;
        // Any value that cannot be converted reports its rgvarg position as the failing argument.
        if (FAILED(VariantChangeType(converted.out(), const_cast<VARIANT*>(given), 0, type)))
            throw EbadArgument{DISP_E_TYPEMISMATCH, position};
        return converted;
    }
    std::u16string text(UINT index) const {
        // The temporary Tvariant lives until the end of the full expression, so the BSTR is copied
        // before it is freed.
        return dispatch::textOf(V_BSTR(&argument(index, VT_BSTR).get()));
    }
    int integer(UINT index) const { return V_I4(&argument(index, VT_I4).get()); }
    bool boolean(UINT index) const {
        return V_BOOL(&argument(index, VT_BOOL).get()) != VARIANT_FALSE;
    }
    // Converts to IUnknown and asks for riid. A null object or a missing interface fails as a type
    // mismatch at the argument's position.
    template <typename Tinterface> TcomRef<Tinterface> object(UINT index, REFIID riid) const {
        const Tvariant given = argument(index, VT_UNKNOWN);
        Tinterface* found = nullptr;
        if (V_UNKNOWN(&given.get()) == nullptr ||
            FAILED(V_UNKNOWN(&given.get())->QueryInterface(riid, reinterpret_cast<void**>(&found))))
            throw EbadArgument{DISP_E_TYPEMISMATCH, parameters.cArgs - 1 - index};
        return TcomRef<Tinterface>::adopt(found);
    }

    // Writes to the by-reference argument when there is one, else to result. When neither exists
    // the value is dropped.
    void answer(Tvariant value) {
        VARIANT* target = byReference ? byReference : result;
        if (target == nullptr) return;
        // Clears what the target held, then moves the VARIANT in. VariantInit empties the source
        // so that its destructor does not free what the target now owns.
        VariantClear(target);
        *target = value.get();
        VariantInit(&value.get());
    }

private:
    DISPPARAMS& parameters;
    VARIANT* result;
    VARIANT* byReference = nullptr;
};

// How many arguments a callback takes before its value, and whether it
// gives a value.
struct Tshape {
    UINT inputs;
    bool answers;
};

// The inputs count the control too. onSelect takes the control, the chosen item's Id and its
// index, and getItemId and getItemLabel take the control and an index. Every other callback takes
// only the control and gives a value.
Tshape shapeOf(TribbonCallback callback) {
    switch (callback) {
    case TribbonCallback::onLoad: return {1, false};
    case TribbonCallback::onAction: return {1, false};
    case TribbonCallback::onCheck: return {2, false};
    case TribbonCallback::onChange: return {2, false};
    case TribbonCallback::onSelect: return {3, false};
    case TribbonCallback::getItemId:
    case TribbonCallback::getItemLabel: return {2, true};
    default: return {1, true};
    }
}

// A control of the wrong kind throws std::invalid_argument naming its Id, and Invoke turns that
// into a failed call.
template <typename Tcontrol> Tcontrol& controlAs(TadxRibbonControl& control, const char* what) {
    auto* typed = dynamic_cast<Tcontrol*>(&control);
    if (typed == nullptr) {
        throw std::invalid_argument("The ribbon control \"" + encodeUtf8(control.Id()) +
                                    "\" is no " + what);
    }
    return *typed;
}

// A picture that Office can show.
Tvariant pictureOf(const TPicture& picture) {
    const auto made = dispatch::pictureOf(picture.Width, picture.Height, picture.pixels);
    return Tvariant::object(made.get());
}

// The control's own picture, else the one of its tab's list.
const TPicture& pictureOfControl(const TadxCOMAddInModule& module,
                                 const TadxRibbonControl& control) {
    // A positive width counts as the control having its own picture.
    if (control.Glyph().Width > 0) return control.Glyph();
    // The first component that is a tab with an image list gives the picture at the control's
    // ImageIndex, when that index is not negative.
    for (int i = 0; i < module.ComponentCount(); ++i) {
        const auto* tab = dynamic_cast<const TadxRibbonTab*>(module.Components(i));
        if (tab && tab->Images() && control.ImageIndex() >= 0)
            return tab->Images()->Picture(control.ImageIndex());
    }
    throw std::invalid_argument("The ribbon control \"" + encodeUtf8(control.Id()) +
                                "\" has no picture");
}

} // namespace

TadxOfficeAddin::TadxOfficeAddin(const TadxFactory& factory) : TadxAddin(factory) {}

TadxOfficeAddin::~TadxOfficeAddin() {
    // Disconnects if still connected; when not connected the call does nothing.
    disconnectFromOffice();
}

void* TadxOfficeAddin::findInterface(REFIID riid) {
    if (riid == IID_IDTExtensibility2) return static_cast<IDTExtensibility2*>(this);
    if (riid == IID_IRibbonExtensibility) return static_cast<IRibbonExtensibility*>(this);
    if (riid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    // The callbacks answer also without the type library.
    if (riid == IID_IDispatch) return static_cast<IDispatch*>(static_cast<TadxAddin*>(this));
    return TadxAddin::findInterface(riid);
}

HRESULT TadxOfficeAddin::InterfaceSupportsErrorInfo(REFIID riid) {
    // Error information is promised only for these two interfaces.
    return riid == IID_IDTExtensibility2 || riid == IID_IRibbonExtensibility ? S_OK : S_FALSE;
}

HRESULT TadxOfficeAddin::GetTypeInfoCount(UINT* count) {
    return TadxAddin::GetTypeInfoCount(count);
}

HRESULT TadxOfficeAddin::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) {
    return TadxAddin::GetTypeInfo(index, locale, info);
}

HRESULT TadxOfficeAddin::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                       DISPID* ids) {
    // IDispatch requires IID_NULL here.
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
    // Ribbon callback names are tried first, without regard to case, and only names[0] is looked
    // up.
    for (const auto& entry : ribbonCallbackNames) {
        if (names[0] == nullptr || !sameName(names[0], entry.name)) continue;
        ids[0] = ribbonCallbackDispid(entry.callback);
        // The callbacks take no named arguments.
        std::fill(ids + 1, ids + count, DISPID_UNKNOWN);
        // With more than one name, ids[0] is still set, the rest are DISPID_UNKNOWN and the call
        // answers DISP_E_UNKNOWNNAME.
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    const HRESULT found = TadxAddin::GetIDsOfNames(riid, names, count, locale, ids);
    // From the base, E_UNEXPECTED means the name is unknown, so every id becomes DISPID_UNKNOWN.
    if (found != E_UNEXPECTED) return found;
    std::fill(ids, ids + count, DISPID_UNKNOWN);
    return DISP_E_UNKNOWNNAME;
}

HRESULT TadxOfficeAddin::Invoke(DISPID member, REFIID riid, LCID locale, WORD flags,
                                DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                UINT* argumentError) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const auto callback = std::find_if(
        std::begin(ribbonCallbackNames), std::end(ribbonCallbackNames),
        [member](const auto& entry) { return ribbonCallbackDispid(entry.callback) == member; });
    if (callback == std::end(ribbonCallbackNames)) {
        const HRESULT done = TadxAddin::Invoke(member, riid, locale, flags, parameters, result,
                                               exception, argumentError);
        // A member that neither side knows gives DISP_E_MEMBERNOTFOUND.
        return done == E_UNEXPECTED ? DISP_E_MEMBERNOTFOUND : done;
    }
    // Callbacks are called only as methods; property gets and puts are refused.
    if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
    if (parameters == nullptr) return E_INVALIDARG;
    // Starts result empty, so the VariantClear in answer finds nothing to free.
    if (result) VariantInit(result);
    const auto source = classFactory().identity().programId;
    try {
        return invokeCallback(callback->callback, *parameters, result);
    } catch (...) {
        // Any exception, bad arguments included, becomes a failed HRESULT through
        // dispatch::failedInvoke, with the program id as source.
        return dispatch::failedInvoke(exception, argumentError, source, &IID_IDispatch);
    }
}

HRESULT TadxOfficeAddin::invokeCallback(TribbonCallback callback, DISPPARAMS& parameters,
                                        VARIANT* result) {
    const Tshape shape = shapeOf(callback);
    // The arguments are checked before the connection, so a wrong count fails the same way whether
    // or not the add-in is connected.
    TcallbackCall call(parameters, result, shape.inputs, shape.answers);
    if (!connected) throw std::logic_error("The add-in is not connected");
    if (callback == TribbonCallback::onLoad) {
        // Keeps IRibbonUI for later invalidation. onLoad returns here because its argument is the
        // ribbon, not a control.
        connected->ribbon = call.object<IRibbonUI>(0, IID_IRibbonUI);
        return S_OK;
    }
    TadxCOMAddInModule& current = *module();
    BSTR id = nullptr;
    const auto control = call.object<IRibbonControl>(0, IID_IRibbonControl);
    const HRESULT named = control->get_Id(&id);
    const std::u16string controlId = dispatch::textOf(id);
    // The BSTR is freed right after the copy, whether or not get_Id succeeded.
    SysFreeString(id);
    if (FAILED(named)) throw std::runtime_error("The ribbon control gives no Id");
    // The control is found by the Id that Office passes; an unknown Id throws.
    TadxRibbonControl* found = current.FindRibbonControl(controlId);
    if (found == nullptr) {
        throw std::invalid_argument("The add-in has no ribbon control \"" +
                                    encodeUtf8(controlId) + "\"");
    }
    switch (callback) {
    // Already answered above; listed so that the switch names every callback.
    case TribbonCallback::onLoad: break;
    case TribbonCallback::getLabel: call.answer(Tvariant::text(found->Caption())); break;
    case TribbonCallback::getEnabled: call.answer(Tvariant::boolean(found->Enabled())); break;
    case TribbonCallback::getVisible: call.answer(Tvariant::boolean(found->Visible())); break;
    case TribbonCallback::getImage:
        call.answer(pictureOf(pictureOfControl(current, *found)));
        break;
    case TribbonCallback::getPressed:
        call.answer(
            Tvariant::boolean(controlAs<TadxRibbonCheckBox>(*found, "check box").Pressed()));
        break;
    case TribbonCallback::getText:
        call.answer(Tvariant::text(controlAs<TadxRibbonEditBox>(*found, "edit box").Text()));
        break;
    case TribbonCallback::getItemCount:
        call.answer(
            Tvariant::integer(controlAs<TadxRibbonDropDown>(*found, "list").Items().Count()));
        break;
    case TribbonCallback::getItemId:
    case TribbonCallback::getItemLabel: {
        // call.integer(1) is the item index that Office asks about.
        const auto& item = controlAs<TadxRibbonDropDown>(*found, "list").Items()[call.integer(1)];
        call.answer(
            Tvariant::text(callback == TribbonCallback::getItemId ? item.Id : item.Caption));
        break;
    }
    case TribbonCallback::getSelectedItemIndex:
        call.answer(
            Tvariant::integer(controlAs<TadxRibbonDropDown>(*found, "list").SelectedItemIndex()));
        break;
    case TribbonCallback::onAction:
        controlAs<TadxRibbonButton>(*found, "button").userClicks();
        break;
    case TribbonCallback::onCheck: {
        auto& box = controlAs<TadxRibbonCheckBox>(*found, "check box");
        const bool pressed = call.boolean(1);
        // The click turns the box to the state that Office passes.
        if (box.Pressed() == pressed) box.setPressed(!pressed);
        box.userClicks();
        break;
    }
    case TribbonCallback::onChange:
        // Hands the edit box the text that Office passes.
        controlAs<TadxRibbonEditBox>(*found, "edit box").userEntersText(call.text(1));
        break;
    case TribbonCallback::onSelect: {
        auto& list = controlAs<TadxRibbonDropDown>(*found, "list");
        const std::u16string chosenId = call.text(1);
        int index = call.integer(2);
        // The item's Id names it where the index does not.
        const auto& items = list.Items().all();
        const auto byId = std::find_if(items.begin(), items.end(), [&](const TadxRibbonItem& item) {
            return !chosenId.empty() && item.Id == chosenId;
        });
        // The index wins when it is in range. Otherwise the item whose Id matches is used: index
        // -1 with Id "b" at position 1 becomes 1. An empty Id never matches.
        if ((index < 0 || index >= list.Items().Count()) && byId != items.end())
            index = static_cast<int>(byId - items.begin());
        list.userPicks(index);
        break;
    }
    }
    return S_OK;
}

// Refuses a second connection and a null Application, putting the reason into the error
// information.
HRESULT TadxOfficeAddin::OnConnection(IDispatch* Application, ext_ConnectMode, IDispatch*,
                                      SAFEARRAY**) {
    const auto& source = classFactory().identity().programId;
    if (connected)
        return failWith(E_UNEXPECTED, IID_IDTExtensibility2, source,
                        "The add-in is connected already");
    if (Application == nullptr) {
        return failWith(E_INVALIDARG, IID_IDTExtensibility2, source,
                        "No Application object was given");
    }
    try {
        // The toolkit and loop stay at the same addresses when made moves into connected, so the
        // pointers in services stay valid.
        auto made = std::make_unique<Tconnected>();
        TadxHostServices services;
        services.toolkit = &made->toolkit;
        services.eventLoop = &made->loop;
        // Shows the error box through the connection's toolkit; any std::exception from the box is
        // swallowed.
        services.showErrorBox = [toolkit = &made->toolkit](const TadxCOMAddInModule& shower,
                                                           const std::u16string& text) {
            try {
                showMessageBox(*toolkit, text, shower.AddInName(), TmessageBoxIcon::error);
            } catch (const std::exception&) {
                // The box was recorded; nothing else can be told.
            }
        };
        const HRESULT done = TadxAddin::OnConnection(
            wordOverDispatch(TcomRef<IDispatch>::share(Application)), services);
        // On failure, made is destroyed and the add-in stays unconnected.
        if (FAILED(done)) return failWith(done, IID_IDTExtensibility2, source, connectionFailure());
        // Set before the hook and the change handler, so that the catch's disconnectFromOffice can
        // undo TadxAddin's connection when either of them throws.
        connected = std::move(made);
        // A changed control is invalidated on the ribbon once onLoad has given one; before onLoad
        // or after disconnection nothing happens.
        module()->OnRibbonControlChanged = [this](const TadxRibbonControl& control) {
            if (!connected || !connected->ribbon) return;
            const dispatch::Tbstr id(control.Id());
            connected->ribbon->InvalidateControl(id.get());
        };
        // Keys typed into the ribbon, a dialog or any other window of Word's
        // thread are not the document's.
        connected->hook = std::make_unique<TkeyboardHook>(
            [this](const TadxKeyDownEventArgs& args) { return keyDown(args); },
            std::u16string(wordDocumentWindowClass));
        return S_OK;
    } catch (...) {
        // Read first, while the caught exception is current, and before the cleanup runs.
        const HRESULT code = hresultFromCaughtException();
        const std::string message = caughtMessage();
        disconnectFromOffice();
        return failWith(code, IID_IDTExtensibility2, source,
                        "The add-in could not connect: " + message);
    }
}

// Undoes in order: the hook, so that no key arrives, then the control-change handler, then
// TadxAddin's connection, and last the loop, toolkit and ribbon. When not connected it does
// nothing and answers S_FALSE.
HRESULT TadxOfficeAddin::disconnectFromOffice() {
    if (!connected) return S_FALSE;
    connected->hook.reset();
    // module() may give null, so the handler is cleared only when there is a module.
    if (auto* current = module()) current->OnRibbonControlChanged = nullptr;
    TadxAddin::OnDisconnection();
    connected.reset();
    return S_OK;
}

HRESULT TadxOfficeAddin::OnDisconnection(ext_DisconnectMode, SAFEARRAY**) {
    return disconnectFromOffice();
}

// There is nothing to do when the list of add-ins changes.
HRESULT TadxOfficeAddin::OnAddInsUpdate(SAFEARRAY**) {
    return S_OK;
}

HRESULT TadxOfficeAddin::OnStartupComplete(SAFEARRAY**) {
    return S_OK;
}

HRESULT TadxOfficeAddin::OnBeginShutdown(SAFEARRAY**) {
    return S_OK;
}

// *RibbonXml is set to null first, so every failure leaves it null.
HRESULT TadxOfficeAddin::GetCustomUI(BSTR RibbonID, BSTR* RibbonXml) {
    if (RibbonXml == nullptr) return E_POINTER;
    *RibbonXml = nullptr;
    const auto& source = classFactory().identity().programId;
    auto* current = module();
    if (current == nullptr) {
        return failWith(E_UNEXPECTED, IID_IRibbonExtensibility, source,
                        "The add-in is not connected");
    }
    try {
        // Only Word's document ribbon gets the module's description; any other ribbon gets an
        // empty string.
        const std::u16string description = dispatch::textOf(RibbonID) == wordDocumentRibbonId
                                               ? current->ribbonDescription()
                                               : std::u16string();
        *RibbonXml = dispatch::Tbstr(description).release();
        return S_OK;
    } catch (...) {
        const HRESULT code = hresultFromCaughtException();
        return failWith(code, IID_IRibbonExtensibility, source, caughtMessage());
    }
}

} // namespace tolvirak
