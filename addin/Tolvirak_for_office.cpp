// The library Tolvirak_for_office: an in-process COM server whose one class,
// tolvirak, is the add-in that Word connects. Its four exports are the
// standard ones; this file is also where the add-in's platform services are
// made.
#include "addin/Tolvirak_for_office_IMPL.h"
#include "addin/Tolvirak_for_office_TLB.h"
#include "addinFramework/adxComServerU.h"
#include "platform/automation/automationU.h"
#include "platform/files/fileSystemU.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "platform/keyboard/keyboardLayoutServiceU.h"
#include "platform/registry/registryU.h"
#include "platform/shell/shellU.h"
#include "platform/system/systemServicesU.h"

#ifdef _WIN32
#include "addinFramework/windows/officeAddinU.h"
#endif

#include <map>
#include <memory>
#include <optional>

namespace tolvirak {

namespace {

// The platform's automation, made when first asked for (on Windows it
// initialises COM, which registering never needs).
class TlazyAutomation final : public Tautomation {
public:
    std::shared_ptr<TautomationObject> activeObject(const std::u16string& programId) override {
        return automation().activeObject(programId);
    }
    std::shared_ptr<TautomationObject> newObject(const std::u16string& programId) override {
        return automation().newObject(programId);
    }

private:
    Tautomation& automation() {
        if (!made) made = makePlatformAutomation();
        return *made;
    }
    std::unique_ptr<Tautomation> made;
};

// The platform's services with the fonts of the host's font table.
class ThostFonts final : public TsystemServices {
public:
    explicit ThostFonts(TsystemServices& fonts) : fonts(fonts) {}
    std::filesystem::path libraryFileName() override {
        return platformSystemServices().libraryFileName();
    }
    std::filesystem::path temporaryFolder() override {
        return platformSystemServices().temporaryFolder();
    }
    int addFontResource(const std::filesystem::path& fontFile) override {
        return fonts.addFontResource(fontFile);
    }
    std::vector<std::u16string> fontFamilies() override { return fonts.fontFamilies(); }

private:
    TsystemServices& fonts;
};

// What the library makes of its own; it lives while the library is loaded,
// as the controllers that use it do.
struct TlibraryServices {
    std::unique_ptr<TkeyboardLayoutService> keyboardLayouts = createPlatformKeyboardLayoutService();
    TnoKeyboardLayouts noKeyboardLayouts;
    std::unique_ptr<TshellOpener> shell = createPlatformShellOpener();
    TlazyAutomation automation;
    // The dialogs' toolkit when the host gives none (a host without a
    // display); Office's add-in object on Windows gives its real windows.
    TheadlessToolkit toolkit;
    // One for each font table that a host gave.
    std::map<TsystemServices*, std::unique_ptr<ThostFonts>> hostFonts;
};

TlibraryServices& libraryServices() {
    static TlibraryServices services;
    return services;
}

// The composition root: the add-in's module with the host's services where
// it gives them, else the platform's.
std::unique_ptr<TadxCOMAddInModule> makeAddInModule(const TadxHostServices& host) {
    auto& own = libraryServices();
    TkeyboardLayoutService& keyboardLayouts = host.keyboardLayouts  ? *host.keyboardLayouts
                                              : own.keyboardLayouts ? *own.keyboardLayouts
                                                                    : own.noKeyboardLayouts;
    Tautomation& automation = host.automation ? *host.automation : own.automation;
    TsystemServices* system = &platformSystemServices();
    if (host.fonts) {
        auto& fonts = own.hostFonts[host.fonts];
        if (!fonts) fonts = std::make_unique<ThostFonts>(*host.fonts);
        system = fonts.get();
    }
    return createAddInModule(TaddInServices{
        host.toolkit ? host.toolkit : &own.toolkit,
        TTolvirakPlatform{platformFileSystem(), *system, keyboardLayouts, *own.shell, automation}});
}

// The COM class of the add-in; everything it does, the framework does (on
// Windows in Office's add-in contract).
#ifdef _WIN32
using TofficeContract = TadxOfficeAddin;
#else
using TofficeContract = TadxAddin;
#endif
class Ttolvirak final : public TofficeContract {
public:
    using TofficeContract::TofficeContract;
};

// The one class factory, registered once per load.
int factoryRegistrations = 0;
const bool factoryRegistered = [] {
    if (factoryRegistrations++ == 0) {
        auto& factory = TadxComServer::instance().add(std::make_unique<TadxFactory>(
            TadxClassIdentity{CLASS_tolvirak, std::u16string(tolvirakProgramId),
                              std::u16string(tolvirakHelpString), std::u16string(tolvirakVersion),
                              LIBID_Tolvirak_for_office, IID_Itolvirak},
            [](const TadxFactory& factory) -> TadxAddin* { return new Ttolvirak(factory); },
            makeAddInModule, TadxInstancing::multiInstance, TadxThreadingModel::apartment));
        // The type library is resource TYPELIB 1 of the library itself.
        factory.setTypeLibraryFile([] { return platformSystemServices().libraryFileName(); });
    }
    return true;
}();

} // namespace

} // namespace tolvirak

using tolvirak::TadxComServer;

extern "C" TOLVIRAK_COM_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID classId,
                                                                           REFIID riid,
                                                                           LPVOID* object) {
    return TadxComServer::instance().getClassObject(classId, riid, object);
}

extern "C" TOLVIRAK_COM_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    return TadxComServer::instance().canUnloadNow();
}

extern "C" TOLVIRAK_COM_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer() {
    try {
        const auto library = tolvirak::platformSystemServices().libraryFileName();
#ifdef _WIN32
        // The entries of the type library come from the library's own resource.
        const auto typeLibrary = tolvirak::TadxLoadedTypeLibrary(library).description();
        return TadxComServer::instance().registerServer(tolvirak::platformRegistry(), library,
                                                        &typeLibrary);
#else
        return TadxComServer::instance().registerServer(tolvirak::platformRegistry(), library);
#endif
    } catch (...) {
        return tolvirak::hresultFromCaughtException();
    }
}

#ifndef _WIN32
// Where COM has no error information: the message of this library's last
// failed registration or unregistration ("" after a success), for the
// registration tool to show beside the HRESULT. Valid until the next call.
extern "C" TOLVIRAK_COM_EXPORT const char* TolvirakRegistrationFailure() {
    return TadxComServer::instance().lastError().c_str();
}
#endif

extern "C" TOLVIRAK_COM_EXPORT HRESULT STDMETHODCALLTYPE DllUnregisterServer() {
    try {
#ifdef _WIN32
        std::optional<tolvirak::TadxTypeLibrary> typeLibrary;
        try {
            typeLibrary = tolvirak::TadxLoadedTypeLibrary(
                              tolvirak::platformSystemServices().libraryFileName())
                              .description();
        } catch (const std::exception&) {
            // The classes go all the same.
        }
        const HRESULT result = TadxComServer::instance().unregisterServer(
            tolvirak::platformRegistry(), typeLibrary ? &*typeLibrary : nullptr);
        return SUCCEEDED(result) && !typeLibrary ? SELFREG_E_TYPELIB : result;
#else
        return TadxComServer::instance().unregisterServer(tolvirak::platformRegistry());
#endif
    } catch (...) {
        return tolvirak::hresultFromCaughtException();
    }
}
