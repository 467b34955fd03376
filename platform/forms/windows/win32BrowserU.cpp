/*
 * Hosts the browser control inside an existing window, one control per window. host() creates a
 * Twin32BrowserControl and has make() start OLE, create the control, give it a TbrowserSite as
 * client site and activate it in place over the client area. It then records the control as a
 * window property, which of() reads, and as the data of a window subclass. The subclass keeps the
 * control sized to the client area, closes it while the window is destroyed and deletes it on the
 * window's last message. close() releases in reverse order and can run twice, since each pointer
 * is nulled as it goes.
 */
#include "platform/forms/windows/win32BrowserU.h"

#include <commctrl.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <ole2.h>

namespace tolvirak {

namespace {

// The subclass of a view window that hosts the control, and the window's
// property that names the control.
constexpr UINT_PTR subclassId = 1;
// Set by host, read by of and removed on WM_NCDESTROY; a window that has it already hosts a
// control.
constexpr wchar_t controlProperty[] = L"TolvirakBrowserControl";

// Our side of the control: the site it is placed in, in a frame with no
// menus, tool space or status line, and a page without a border or the
// browser's context menu.
class TbrowserSite final : public IOleClientSite,
                           public IOleInPlaceSite,
                           public IOleInPlaceFrame,
                           public IDocHostUIHandler {
public:
    // The view window, which the site does not own; it is reported as the window of both the site
    // and the frame, and its client area sizes the control.
    explicit TbrowserSite(HWND window) : window(window) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        // IUnknown is answered with the IOleClientSite pointer, so every query for it returns the
        // same address; each base interface maps to the class that implements it for both roles.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
            *object = static_cast<IOleClientSite*>(this);
        } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite)) {
            *object = static_cast<IOleInPlaceSite*>(this);
        } else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow) ||
                   IsEqualIID(iid, IID_IOleInPlaceFrame)) {
            *object = static_cast<IOleInPlaceFrame*>(this);
        } else if (IsEqualIID(iid, IID_IDocHostUIHandler)) {
            *object = static_cast<IDocHostUIHandler*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // A successful query hands the caller a reference of its own.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) {
            // The destructor is private, so the last Release is the only way the site is
            // destroyed.
            delete this;
        }
        return left;
    }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        if (moniker != nullptr) {
            *moniker = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        if (container != nullptr) {
            *container = nullptr;
        }
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, of the site and of the frame
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* shown) override {
        if (shown == nullptr) {
            return E_POINTER;
        }
        *shown = window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // The caller receives a reference to the frame, hence the AddRef; doc stays null so the frame
    // also serves as the document window, and the control is placed and clipped to the view
    // window's whole client area.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                               LPRECT position, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO frameInfo) override {
        if (frame == nullptr || doc == nullptr || position == nullptr || clip == nullptr ||
            frameInfo == nullptr) {
            return E_POINTER;
        }
        *frame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        *doc = nullptr;
        GetClientRect(window, position);
        *clip = *position;
        frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
        frameInfo->fMDIApp = FALSE;
        frameInfo->hwndFrame = GetAncestor(window, GA_ROOT);
        frameInfo->haccel = nullptr;
        frameInfo->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
        return INPLACE_E_NOTOOLSPACE;
    }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override {
        return widths == nullptr ? S_OK : INPLACE_E_NOTOOLSPACE;
    }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
        return S_OK;
    }
    // Menus are not merged: inserting them is refused, while SetMenu and RemoveMenus succeed
    // without doing anything.
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    // Of the frame and of the page's host.
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE: the key is not an accelerator of the host, so the control handles it itself.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDocHostUIHandler
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
        if (info == nullptr) {
            return E_POINTER;
        }
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER;
        info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
        return S_OK;
    }
    // S_OK means the host shows the UI, so the browser shows none of its own.
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                     IOleInPlaceFrame*, IOleInPlaceUIWindow*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD) override {
        if (key != nullptr) {
            *key = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** replacement) override {
        if (replacement != nullptr) {
            *replacement = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override {
        if (external != nullptr) {
            *external = nullptr;
        }
        return E_NOTIMPL;
    }
    // S_FALSE with no translation leaves every URL as it was; FilterDataObject likewise keeps the
    // original data object.
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) override {
        if (translated != nullptr) {
            *translated = nullptr;
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** replacement) override {
        if (replacement != nullptr) {
            *replacement = nullptr;
        }
        return S_FALSE;
    }

private:
    ~TbrowserSite() = default;
    HWND window;
    // The reference of the creator: make keeps it in parts->site and close gives it up.
    ULONG references = 1;
};

// Nulling after the release lets close run again, from WM_DESTROY and then from the destructor,
// without releasing twice.
template <typename Tinterface> void release(Tinterface*& pointer) {
    if (pointer != nullptr) {
        pointer->Release();
        pointer = nullptr;
    }
}

} // namespace

// The COM pointers of one hosted control; active is set once DoVerb has activated it in place, and
// close and controlWindow consult it.
struct Twin32BrowserControl::Tparts {
    TbrowserSite* site = nullptr;
    IOleObject* object = nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    IWebBrowser2* browser = nullptr;
    bool active = false;
};

Twin32BrowserControl::Twin32BrowserControl(HWND window) : window(window), parts(new Tparts) {}

// If WM_DESTROY already closed the control, this close finds every pointer null and oleInitialised
// false.
Twin32BrowserControl::~Twin32BrowserControl() {
    close();
    delete parts;
}

Twin32BrowserControl* Twin32BrowserControl::host(HWND window) {
    // A null window gives null, and a window that hosts a control gives that control, so repeated
    // calls never create a second one.
    if (window == nullptr || of(window) != nullptr) {
        return of(window);
    }
    auto* control = new Twin32BrowserControl(window);
    // make runs before the property is set; on any failure the delete runs close, which undoes
    // whatever make got as far as.
    if (FAILED(control->make()) || !SetPropW(window, controlProperty, control)) {
        delete control;
        return nullptr;
    }
    // The subclass data is the control pointer itself, which subclassProcedure reads back; if this
    // fails, the property is taken away again so that of() does not return a deleted control.
    if (!SetWindowSubclass(window, &subclassProcedure, subclassId,
                           reinterpret_cast<DWORD_PTR>(control))) {
        RemovePropW(window, controlProperty);
        delete control;
        return nullptr;
    }
    // The window owns the control from here: it is deleted on WM_NCDESTROY.
    return control;
}

Twin32BrowserControl* Twin32BrowserControl::of(HWND window) {
    if (window == nullptr) {
        return nullptr;
    }
    return static_cast<Twin32BrowserControl*>(GetPropW(window, controlProperty));
}

HRESULT Twin32BrowserControl::make() {
    // A thread of the multithreaded apartment refuses (RPC_E_CHANGED_MODE):
    // the control lives in a single-threaded one.
    HRESULT result = OleInitialize(nullptr);
    // OleInitialize also succeeds with S_FALSE when the thread already has OLE; that too needs an
    // OleUninitialize, which close makes while oleInitialised is set.
    if (FAILED(result)) {
        return result;
    }
    oleInitialised = true;
    result = CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(&parts->object));
    if (FAILED(result)) {
        return result;
    }
    // Each step below runs only if the ones before it succeeded; close undoes what a failure
    // leaves half made.
    parts->site = new TbrowserSite(window);
    result = parts->object->SetClientSite(static_cast<IOleClientSite*>(parts->site));
    if (SUCCEEDED(result)) {
        result = parts->object->QueryInterface(IID_IWebBrowser2,
                                               reinterpret_cast<void**>(&parts->browser));
    }
    if (SUCCEEDED(result)) {
        RECT client{};
        GetClientRect(window, &client);
        result =
            parts->object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                  static_cast<IOleClientSite*>(parts->site), 0, window, &client);
    }
    if (SUCCEEDED(result)) {
        // active is set before the in-place interface is asked for, and close deactivates only
        // when that query also succeeded.
        parts->active = true;
        result = parts->object->QueryInterface(IID_IOleInPlaceObject,
                                               reinterpret_cast<void**>(&parts->inPlace));
    }
    if (SUCCEEDED(result)) {
        // A help page's script errors are not the user's business.
        parts->browser->put_Silent(VARIANT_TRUE);
        fit();
    }
    return result;
}

void Twin32BrowserControl::close() {
    // The control is deactivated while it still holds its site, before any pointer is released.
    if (parts->inPlace != nullptr && parts->active) {
        parts->inPlace->InPlaceDeactivate();
    }
    parts->active = false;
    release(parts->inPlace);
    release(parts->browser);
    if (parts->object != nullptr) {
        // Closing without saving and removing the client site drop what the control holds on the
        // site before the creator's reference to it is released below.
        parts->object->Close(OLECLOSE_NOSAVE);
        parts->object->SetClientSite(nullptr);
    }
    release(parts->object);
    release(parts->site);
    // OLE is uninitialised last, after every object from it is released, and once per successful
    // OleInitialize.
    if (oleInitialised) {
        oleInitialised = false;
        OleUninitialize();
    }
}

void Twin32BrowserControl::fit() {
    if (parts->inPlace == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    // Position and clip are both the whole client area, as GetWindowContext reports them.
    parts->inPlace->SetObjectRects(&client, &client);
}

HRESULT Twin32BrowserControl::navigate(const std::u16string& location) {
    // Every result, failures included, is also kept in navigation.
    if (parts->browser == nullptr) {
        return navigation = E_UNEXPECTED;
    }
    VARIANT url;
    VariantInit(&url);
    url.vt = VT_BSTR;
    // The length is passed, so no terminating null is needed and null characters in the string are
    // kept; char16_t and OLECHAR are both 16 bits on Windows.
    url.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(location.data()),
                                    static_cast<UINT>(location.size()));
    if (url.bstrVal == nullptr) {
        return navigation = E_OUTOFMEMORY;
    }
    // The flags, target frame, post data and headers all go as empty variants.
    VARIANT empty;
    VariantInit(&empty);
    navigation = parts->browser->Navigate2(&url, &empty, &empty, &empty, &empty);
    VariantClear(&url);
    return navigation;
}

std::u16string Twin32BrowserControl::locationURL() const {
    BSTR url = nullptr;
    // No control, a failed call or a null BSTR each give an empty string.
    if (parts->browser == nullptr || FAILED(parts->browser->get_LocationURL(&url)) ||
        url == nullptr) {
        return {};
    }
    std::u16string location(reinterpret_cast<const char16_t*>(url), SysStringLen(url));
    SysFreeString(url);
    return location;
}

HWND Twin32BrowserControl::controlWindow() const {
    // While active, the control's window is taken to be the view window's first child; otherwise
    // the answer is null.
    return parts->active ? GetWindow(window, GW_CHILD) : nullptr;
}

LRESULT CALLBACK Twin32BrowserControl::subclassProcedure(HWND window, UINT message, WPARAM wParam,
                                                         LPARAM lParam, UINT_PTR id,
                                                         DWORD_PTR data) {
    // The control pointer that host registered as the subclass data.
    auto* control = reinterpret_cast<Twin32BrowserControl*>(data);
    switch (message) {
    case WM_SIZE: control->fit(); break;
    // The control's windows still exist here: it closes them itself.
    case WM_DESTROY: control->close(); break;
    // The window's last message: the subclass and the property go, then the control itself, and
    // DefSubclassProc still gets the message below.
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, &subclassProcedure, id);
        RemovePropW(window, controlProperty);
        delete control;
        break;
    default: break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace tolvirak
