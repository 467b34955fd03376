#pragma once
// The add-in object in Office's add-in contract. Office connects it through
// IDTExtensibility2 with Word's Application object, asks IRibbonExtensibility
// for the ribbon's description, and calls the ribbon's callbacks by name
// through IDispatch. While connected, the add-in reaches Word through the
// Word model over IDispatch, runs its timers and posted messages on a loop
// of Word's thread, shows its dialogs as real windows and takes Word's keys
// through a keyboard hook on that thread. No C++ exception crosses COM: a
// failure is an HRESULT with its text in the thread's error information.

#include "addinFramework/adxComServerU.h"
#include "officeAddInInterfaces.h"

#include <memory>
#include <string_view>

namespace tolvirak {

// The ribbon callbacks that the add-in answers by name (Office's customUI
// names them), each with its dispatch identifier.
enum class TribbonCallback {
    onLoad,
    getLabel,
    getEnabled,
    getVisible,
    getImage,
    onAction,
    getPressed,
    onCheck,
    getText,
    onChange,
    getItemCount,
    getItemId,
    getItemLabel,
    getSelectedItemIndex,
    onSelect,
};

struct TribbonCallbackName {
    TribbonCallback callback;
    std::u16string_view name;
};

inline constexpr TribbonCallbackName ribbonCallbackNames[] = {
    {TribbonCallback::onLoad, u"ribbonOnLoad"},
    {TribbonCallback::getLabel, u"ribbonGetLabel"},
    {TribbonCallback::getEnabled, u"ribbonGetEnabled"},
    {TribbonCallback::getVisible, u"ribbonGetVisible"},
    {TribbonCallback::getImage, u"ribbonGetImage"},
    {TribbonCallback::onAction, u"ribbonOnAction"},
    {TribbonCallback::getPressed, u"ribbonGetPressed"},
    {TribbonCallback::onCheck, u"ribbonOnCheck"},
    {TribbonCallback::getText, u"ribbonGetText"},
    {TribbonCallback::onChange, u"ribbonOnChange"},
    {TribbonCallback::getItemCount, u"ribbonGetItemCount"},
    {TribbonCallback::getItemId, u"ribbonGetItemId"},
    {TribbonCallback::getItemLabel, u"ribbonGetItemLabel"},
    {TribbonCallback::getSelectedItemIndex, u"ribbonGetSelectedItemIndex"},
    {TribbonCallback::onSelect, u"ribbonOnSelect"},
};

// The dispatch identifier of a callback; clear of the type library's.
inline constexpr DISPID ribbonCallbackDispid(TribbonCallback callback) {
    return 0x00010000 + static_cast<DISPID>(callback);
}

// The ribbon that Office asks the description for: Word's document window.
inline constexpr std::u16string_view wordDocumentRibbonId = u"Microsoft.Word.Document";
// The class of Word's document window, which takes the keys typed into a
// document.
inline constexpr std::u16string_view wordDocumentWindowClass = u"_WwG";

class TadxOfficeAddin : public TadxAddin,
                        public IDTExtensibility2,
                        public IRibbonExtensibility,
                        public ISupportErrorInfo {
public:
    explicit TadxOfficeAddin(const TadxFactory& factory);
    ~TadxOfficeAddin() override;

    // The interfaces added here share the add-in object's IUnknown.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return TadxAddin::QueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return TadxAddin::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return TadxAddin::Release(); }

    // One IDispatch for every face: the ribbon's callbacks by name, then
    // the names of the type library.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

    using TadxAddin::OnConnection;
    using TadxAddin::OnDisconnection;
    // Connects the framework with Word's Application object. E_UNEXPECTED
    // while connected, E_INVALIDARG without an application, E_FAIL when the
    // add-in cannot connect.
    HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* Application, ext_ConnectMode ConnectMode,
                                           IDispatch* AddInInst, SAFEARRAY** custom) override;
    // S_FALSE when not connected.
    HRESULT STDMETHODCALLTYPE OnDisconnection(ext_DisconnectMode RemoveMode,
                                              SAFEARRAY** custom) override;
    HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY** custom) override;
    HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY** custom) override;
    HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY** custom) override;

    // The module's ribbon description for Word's document ribbon, an empty
    // string for any other. E_UNEXPECTED while not connected.
    HRESULT STDMETHODCALLTYPE GetCustomUI(BSTR RibbonID, BSTR* RibbonXml) override;

    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;

    struct Tconnected;

protected:
    void* findInterface(REFIID riid) override;

private:
    // Takes what the connection made away, the hook first.
    HRESULT disconnectFromOffice();
    HRESULT invokeCallback(TribbonCallback callback, DISPPARAMS& parameters, VARIANT* result);

    std::unique_ptr<Tconnected> connected;
};

} // namespace tolvirak
