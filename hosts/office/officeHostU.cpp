/*
 * Plays Office's side for a COM add-in named by program id. TofficeHost creates the add-in in
 * process, drives its IDTExtensibility2 connect and shutdown calls, fetches its ribbon XML and
 * calls its ribbon callbacks by name through IDispatch. Each callback gets a TribbonControl that
 * carries only a control id, and the callback given to loadRibbon gets a TribbonUI that records
 * invalidations for invalidated() to report. TformCatcher polls the calling thread's windows on a
 * timer, records the text of each visible TolvirakForm window and its children, and closes it;
 * runRegsvr32 registers or unregisters a library.
 */
#include "hosts/office/officeHostU.h"

#include "platform/com/comU.h"
#include "platform/text/textU.h"
#include "platform/text/windows/wideTextU.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <windows.h>

namespace tolvirak::office {

using dispatch::TcomRef;
using dispatch::Tvariant;

namespace {

// errorInfoText takes the thread's pending error object, so the message carries the description
// the failing call left behind, or nothing when it left none.
std::runtime_error failure(const std::string& what, HRESULT result) {
    return std::runtime_error(what + " failed with " + hresultText(result) + ": " +
                              encodeUtf8(TofficeHost::errorInfoText()));
}

// What every object of Office's side has: a count and no type information.
template <typename Tinterface> class TofficeObject : public Tinterface {
public:
    // own is held by reference, so the IID passed must outlive the object; the callers here pass
    // the global IID constants.
    explicit TofficeObject(const IID& own) : own(own) {}
    virtual ~TofficeObject() = default;
    // IUnknown, IDispatch and own all get the same pointer with a reference added; any other
    // interface gets null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == own) {
            *object = static_cast<Tinterface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 1, so the creator's adopt takes over that first reference without an
    // AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        // left comes from the atomic decrement, so no member is read after delete.
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }
    // With no type information and every name and DISPID refused below, callers can reach these
    // objects only through their vtables.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
        return DISP_E_BADINDEX;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    const IID& own;
    std::atomic<ULONG> references{1};
};

class TribbonControl final : public TofficeObject<IRibbonControl> {
public:
    explicit TribbonControl(std::u16string id)
        : TofficeObject(IID_IRibbonControl), id(std::move(id)) {}
    // The caller owns the returned BSTR; get_Tag likewise hands over an empty BSTR rather than
    // null.
    HRESULT STDMETHODCALLTYPE get_Id(BSTR* value) override {
        *value = dispatch::Tbstr(id).release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Context(IDispatch** context) override {
        *context = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Tag(BSTR* tag) override {
        *tag = dispatch::Tbstr(u"").release();
        return S_OK;
    }

private:
    std::u16string id;
};

} // namespace

class TribbonUI final : public TofficeObject<IRibbonUI> {
public:
    TribbonUI() : TofficeObject(IID_IRibbonUI) {}
    // "*" stands for the whole ribbon, set apart from the ids that InvalidateControl records.
    HRESULT STDMETHODCALLTYPE Invalidate() override {
        invalidated.push_back(u"*");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InvalidateControl(BSTR id) override {
        invalidated.push_back(dispatch::textOf(id));
        return S_OK;
    }
    std::vector<std::u16string> invalidated;
};

// /s keeps regsvr32 from showing dialogs, /u unregisters, and the quotes keep a path with spaces
// whole. CreateProcessW needs a writable command line, hence data(). After 60 s of waiting the
// exit code is read anyway, and a process still running then reports STILL_ACTIVE.
unsigned long runRegsvr32(const std::filesystem::path& library, bool unregister) {
    std::wstring command = L"regsvr32.exe /s ";
    if (unregister) command += L"/u ";
    command += L"\"" + library.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        throw std::runtime_error("regsvr32 could not be started (error " +
                                 std::to_string(GetLastError()) + ")");
    }
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// adopt takes the initial reference, so the returned TcomRef is the only owner.
TcomRef<IRibbonControl> ribbonControl(std::u16string id) {
    return TcomRef<IRibbonControl>::adopt(new TribbonControl(std::move(id)));
}

namespace {

// seen keeps a window from being caught twice: WM_CLOSE is only posted, so the window can still be
// enumerated on the next tick.
struct TcatcherState {
    UINT_PTR timer = 0;
    std::vector<std::u16string> forms;
    std::set<HWND> seen;
};
// Per thread, because a timer set without a window fires through the thread that set it, and its
// callback has no context argument.
thread_local TcatcherState* catcher = nullptr;

std::u16string windowText(HWND window) {
    // One extra unit for the terminator; the string is then cut to the count actually copied.
    // wchar_t and char16_t are both 16-bit on Windows, so units carry over one to one.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return std::u16string(text.begin(), text.end());
}

BOOL CALLBACK readChild(HWND child, LPARAM into) {
    const auto text = windowText(child);
    // Each non-empty child text is appended after a line break; EnumChildWindows visits
    // grandchildren too.
    if (!text.empty()) *reinterpret_cast<std::u16string*>(into) += u"\n" + text;
    return TRUE;
}

BOOL CALLBACK catchForm(HWND window, LPARAM) {
    wchar_t className[64] = {};
    // Class names longer than 63 units are cut off and so never match.
    GetClassNameW(window, className, 64);
    if (std::wstring(className) != L"TolvirakForm" || !IsWindowVisible(window) ||
        !catcher->seen.insert(window).second)
        return TRUE;
    std::u16string read = windowText(window);
    EnumChildWindows(window, readChild, reinterpret_cast<LPARAM>(&read));
    catcher->forms.push_back(read);
    PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

void CALLBACK lookForForms(HWND, UINT, UINT_PTR, DWORD) {
    // Only top-level windows of this thread are scanned, and timer callbacks run only while the
    // thread pumps messages.
    if (catcher) EnumThreadWindows(GetCurrentThreadId(), catchForm, 0);
}

} // namespace

TformCatcher::TformCatcher() {
    // A second catcher on one thread would overwrite the shared state, so it is refused.
    if (catcher) throw std::logic_error("One form catcher per thread");
    catcher = new TcatcherState;
    catcher->timer = SetTimer(nullptr, 0, 30, lookForForms);
}

TformCatcher::~TformCatcher() {
    // The timer is killed before the state is freed.
    KillTimer(nullptr, catcher->timer);
    delete catcher;
    catcher = nullptr;
}

// The reference is valid only while this catcher lives.
const std::vector<std::u16string>& TformCatcher::forms() const {
    return catcher->forms;
}

TofficeHost::TofficeHost(const std::u16string& programId) {
    CLSID classId{};
    const auto name = wideOf(programId);
    HRESULT result = CLSIDFromProgID(name.c_str(), &classId);
    if (FAILED(result)) throw failure("CLSIDFromProgID", result);
    IDTExtensibility2* made = nullptr;
    // In process, so the add-in's code runs on this host's threads.
    result = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDTExtensibility2,
                              reinterpret_cast<void**>(&made));
    if (FAILED(result)) throw failure("CoCreateInstance", result);
    // Adopted before the next call, so the object is released if QueryInterface then throws.
    extensibility = TcomRef<IDTExtensibility2>::adopt(made);
    IDispatch* asked = nullptr;
    result = made->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&asked));
    if (FAILED(result)) throw failure("QueryInterface(IDispatch)", result);
    dispatcher = TcomRef<IDispatch>::adopt(asked);
}

TofficeHost::~TofficeHost() = default;

std::u16string TofficeHost::errorInfoText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return {};
    BSTR description = nullptr;
    info->GetDescription(&description);
    info->Release();
    auto text = dispatch::textOf(description);
    SysFreeString(description);
    return text;
}

HRESULT TofficeHost::connect(IDispatch* application) {
    SAFEARRAY* custom = SafeArrayCreateVector(VT_VARIANT, 0, 0);
    const HRESULT result =
        extensibility->OnConnection(application, ext_cm_Startup, nullptr, &custom);
    SafeArrayDestroy(custom);
    // OnStartupComplete follows only a successful connection, and its own result is not returned.
    if (SUCCEEDED(result)) {
        extensibility->OnStartupComplete(&custom);
    }
    return result;
}

HRESULT TofficeHost::disconnect() {
    SAFEARRAY* custom = SafeArrayCreateVector(VT_VARIANT, 0, 0);
    // Shutdown is announced before disconnecting. The ribbon is released afterwards, and
    // invalidated() is empty from then on.
    extensibility->OnBeginShutdown(&custom);
    const HRESULT result = extensibility->OnDisconnection(ext_dm_HostShutdown, &custom);
    SafeArrayDestroy(custom);
    ribbon = {};
    ribbonObject = nullptr;
    return result;
}

std::u16string TofficeHost::customUI(const std::u16string& ribbonId) {
    IRibbonExtensibility* extension = nullptr;
    // Throws when the add-in offers no ribbon.
    HRESULT result = extensibility->QueryInterface(IID_IRibbonExtensibility,
                                                   reinterpret_cast<void**>(&extension));
    if (FAILED(result)) throw failure("QueryInterface(IRibbonExtensibility)", result);
    const auto asked = TcomRef<IRibbonExtensibility>::adopt(extension);
    dispatch::Tbstr id(ribbonId);
    BSTR xml = nullptr;
    result = asked->GetCustomUI(id.get(), &xml);
    if (FAILED(result)) throw failure("GetCustomUI", result);
    auto text = dispatch::textOf(xml);
    SysFreeString(xml);
    return text;
}

HRESULT TofficeHost::invoke(const std::u16string& name, DISPPARAMS& parameters, VARIANT* result) {
    auto text = wideOf(name);
    LPOLESTR names[] = {text.data()};
    DISPID member = DISPID_UNKNOWN;
    // The DISPID is looked up by name on every call.
    const HRESULT found =
        dispatcher->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member);
    if (FAILED(found)) return found;
    EXCEPINFO exception{};
    UINT argumentError = 0;
    const HRESULT done = dispatcher->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                            &parameters, result, &exception, &argumentError);
    // The callee may fill these strings; they are freed unread, so a DISP_E_EXCEPTION result
    // carries no text to the caller.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return done;
}

HRESULT TofficeHost::loadRibbon(const std::u16string& callback) {
    // ribbonObject is a raw view kept valid by ribbon, which owns the reference.
    ribbonObject = new TribbonUI;
    ribbon = TcomRef<IRibbonUI>::adopt(ribbonObject);
    Tvariant argument = Tvariant::object(ribbon.get());
    DISPPARAMS parameters{&argument.get(), nullptr, 1, 0};
    return invoke(callback, parameters, nullptr);
}

std::vector<std::u16string> TofficeHost::invalidated() const {
    return ribbonObject ? ribbonObject->invalidated : std::vector<std::u16string>{};
}

Tvariant TofficeHost::call(const std::u16string& callback, const std::u16string& control,
                           std::vector<Tvariant> arguments, Tanswer answer, bool getter) {
    // rgvarg holds the last argument first.
    std::vector<VARIANT> given;
    // Receives the answer when a getter returns it through a by-reference last parameter.
    Tvariant byReference;
    if (getter && answer == Tanswer::byReference) {
        VARIANT reference;
        VariantInit(&reference);
        V_VT(&reference) = VT_VARIANT | VT_BYREF;
        V_VARIANTREF(&reference) = &byReference.get();
        given.push_back(reference);
    }
    // The callee's parameters are reversed in rgvarg. For arguments {a, b} with a by-reference
    // answer, given is {ref, b, a, control}, and the callback sees (control, a, b, ref). given
    // holds VARIANT structs that own nothing; the Tvariants they came from stay alive until invoke
    // returns.
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument)
        given.push_back(argument->get());
    const auto controlObject = ribbonControl(control);
    Tvariant controlArgument = Tvariant::object(controlObject.get());
    given.push_back(controlArgument.get());
    DISPPARAMS parameters{given.data(), nullptr, static_cast<UINT>(given.size()), 0};
    Tvariant result;
    const HRESULT done = invoke(callback, parameters, result.out());
    if (FAILED(done)) {
        throw failure(encodeUtf8(callback) + " of " + encodeUtf8(control), done);
    }
    // A by-reference answer was written through ref into byReference; otherwise the return value
    // is the answer.
    return getter && answer == Tanswer::byReference ? std::move(byReference) : std::move(result);
}

std::u16string TofficeHost::getText(const std::u16string& callback, const std::u16string& control,
                                    Tanswer answer, std::vector<Tvariant> arguments) {
    Tvariant value = call(callback, control, std::move(arguments), answer, true);
    // Any answer other than a BSTR, including an empty VARIANT, is an error.
    if (V_VT(&value.get()) != VT_BSTR)
        throw std::runtime_error(encodeUtf8(callback) + " gave no text");
    return dispatch::textOf(V_BSTR(&value.get()));
}

} // namespace tolvirak::office
