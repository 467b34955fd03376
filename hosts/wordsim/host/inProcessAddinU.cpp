/*
 * Loads the add-in in this process and wires its module by hand. The loader checks the library
 * folder and builds a TinProcessAddin; its connection makes the module through makeModule when
 * Word connects. makeModule adds the ribbon controls from ribbonDesign and then looks them up by
 * id to attach items and handlers. It also adds a command bar and a shortcut, and sets OnCreate to
 * build the controller. Every handler reaches that controller through controller(), which returns
 * the newest one.
 */
#include "inProcessAddinU.h"

#include "controllerU.h"
#include "controlsU.h"
#include "headlessToolkitU.h"
#include "outlookSimU.h"
#include "shellU.h"
#include "systemServicesU.h"
#include "textU.h"

#include <stdexcept>
#include <vector>

namespace tolvirak {
namespace {

// The platform's file system with the run's folder as local application data.
class TrunFileSystem final : public TforwardingFileSystem {
public:
    explicit TrunFileSystem(std::filesystem::path appData)
        : TforwardingFileSystem(platformFileSystem()), appData(std::move(appData)) {}
    // Only the local application-data folder is the run's; mapped files come straight from the
    // platform's file system.
    std::shared_ptr<const TfileBytes> mapFile(const std::filesystem::path& path) override {
        return platformFileSystem().mapFile(path);
    }
    std::filesystem::path localAppDataDirectory() override { return appData; }

private:
    std::filesystem::path appData;
};

// The platform's fonts; the library's file name and the temporary folder
// are the run's.
class TrunSystemServices final : public TsystemServices {
public:
    // libraryFileName and temporaryFolder return the paths fixed here, while the font calls pass
    // through to the platform's services.
    TrunSystemServices(std::filesystem::path library, std::filesystem::path temporary)
        : library(std::move(library)), temporary(std::move(temporary)) {}
    std::filesystem::path libraryFileName() override { return library; }
    std::filesystem::path temporaryFolder() override { return temporary; }
    int addFontResource(const std::filesystem::path& fontFile) override {
        return platformSystemServices().addFontResource(fontFile);
    }
    std::vector<std::u16string> fontFamilies() override {
        return platformSystemServices().fontFamilies();
    }

private:
    std::filesystem::path library;
    std::filesystem::path temporary;
};

// Nobody sits at the dialogs: each is reported and closed as soon as it shows.
class TclosingToolkit final : public TformToolkit {
public:
    explicit TclosingToolkit(TaddinEnvironment::TdialogShown shown) : shown(std::move(shown)) {}
    TtextMeasurer& textMeasurer() override { return headless.textMeasurer(); }
    TframeExtent frameExtent(TFormBorderStyle style, TBorderIcons icons) const override {
        return headless.frameExtent(style, icons);
    }
    TscreenSize screenSize() const override { return headless.screenSize(); }
    int comboBoxHeight(const TFont& font, int itemHeight) const override {
        return headless.comboBoxHeight(font, itemHeight);
    }
    // The callback is told first, so a dialog is reported even when it then turns out not to
    // close. A form without a TLabel named MessageText reports an empty message.
    void runModal(TForm& form) override {
        if (shown) {
            const auto* text = dynamic_cast<const TLabel*>(form.FindComponent("MessageText"));
            shown(form.Caption(), text ? text->Caption() : std::u16string());
        }
        // Returning counts as dismissing the dialog. A form that takes neither its close box nor
        // Escape nor Enter cannot be dismissed that way, so it throws EformError naming its
        // caption.
        if (!form.userCloses() && !form.userPressesKey(TformKey::escape) &&
            !form.userPressesKey(TformKey::enter)) {
            throw EformError("the dialog \"" + encodeUtf8(form.Caption()) + "\" cannot be closed");
        }
    }

private:
    TheadlessToolkit headless;
    TaddinEnvironment::TdialogShown shown;
};

// Chooses which ribbon control class addControl makes for a design entry.
enum class Tkind { button, checkBox, editBox, dropDown, gallery };

// One ribbon control as it is first added. id is the key that control<...> lookups and the
// controller use. enabled and visible default to true.
struct TcontrolDesign {
    Tkind kind;
    const char16_t* id;
    const char16_t* caption;
    bool enabled = true;
    bool visible = true;
};

// The ribbon tab's controls in order; items and handlers are added below.
const TcontrolDesign ribbonDesign[] = {
    {Tkind::button, u"automaticConversionRibbonButton", u"آغاز تبدیل خودکار"},
    {Tkind::button, u"adxRibbonButton6C01912FD58440A1A25A7CDE30F3808E", u"تبدیل  منتخب به فارسی "},
    {Tkind::button, u"adxRibbonButton6671F2427F7445B5A5918562A97E0D12", u"خواندن از راست"},
    {Tkind::button, u"adxRibbonButton728477D5D91840E294EA0F6254CF6D92", u"خواندن از چپ"},
    {Tkind::editBox, u"editLatinAdxRibbonEdit", u"ویرایش لاتین", false},
    {Tkind::dropDown, u"alternativeWordsAdxRibbonDropDown", u"کلمات جایگزین:", false},
    {Tkind::button, u"editLettersAdxRibbonButton", u" ویرایش حروف                "},
    {Tkind::button, u"editLatinButton", u"  تبدیل", false},
    {Tkind::checkBox, u"typeInFarsiNumbersCheckbox", u"ورود اعداد  "},
    {Tkind::checkBox, u"typeInFarsiSignsCheckbox", u"ورود نشانه\u200Cها"},
    {Tkind::button, u"adxRibbonButtonBE9C26723BA74A5286E06E3E71CFFF67", u"    تبدیل اعداد        "},
    {Tkind::button, u"adxRibbonButton3003ADE46ACF4AB1A2AC79FB4D8999D3", u"فاصلهٔ مجازی"},
    {Tkind::gallery, u"adxExpressionRibbonGallery", u"عبارت"},
    {Tkind::button, u"adxRibbonButton05EB1B62192345D9945751FAAEC4410E", u"ارسال نامه"},
    {Tkind::button, u"adxRibbonButton93E808FDAF1B4C97BA15253A95D8665F", u"ارسال به صورت پیوست"},
    {Tkind::button, u"adxRibbonButtonFE50E3BC4D3A40EA9BFD971AFA7D51FE", u"خطاطی"},
    {Tkind::button, u"adxRibbonButtonED0C20ED786E46FEA293FC7029499DAC", u"راهنما"},
    {Tkind::button, u"newVersionAvailableButton", u"دریافت نگارش جدید", true, false},
    {Tkind::button, u"adxRibbonButton6B8ADAA8E2C1414AACD561FB6C8DB25A", u"درباره"},
};

class TinProcessAddin final : public TloadedAddin {
public:
    // The library path is the folder plus Tolvirak_for_office. connection is declared last, so it
    // is built after the members that makeModule and OnCreate use.
    TinProcessAddin(const std::filesystem::path& libraryFolder,
                    const TaddinEnvironment& environment)
        : files(environment.localAppData),
          system(libraryFolder / "Tolvirak_for_office", environment.temporaryFolder),
          toolkit(environment.dialogShown), ansiCodePage(environment.ansiCodePage),
          connection([this] { return makeModule(); }) {}

    // Disconnects before the members are destroyed, so Word keeps no selection handler that points
    // into this object.
    ~TinProcessAddin() override { disconnect(); }

    void connect(std::shared_ptr<TwordSim> connected) override {
        // word must be set before the module's OnCreate runs, since OnCreate reads
        // word->keyboardLayouts().
        word = std::move(connected);
        connection.connect(word);
        // A selection change in Word resets the correction's timer, run through the module's
        // runHandler. While no module exists, the event is ignored.
        word->setSelectionChangeHandler([this] {
            auto* made = connection.module();
            if (made == nullptr) return;
            made->runHandler(
                *made,
                [this](TObject*) {
                    controller().correction->resetTimePassedFromLastSelectionChange();
                },
                made);
        });
    }

    void disconnect() override {
        // The selection handler is cleared first, so no selection change reaches the module while
        // it is being disconnected.
        if (word) word->setSelectionChangeHandler(nullptr);
        connection.disconnect();
    }

    bool keyDown(const TadxKeyDownEventArgs& args) override { return connection.keyDown(args); }
    TadxCOMAddInModule* module() const override { return connection.module(); }

private:
    // What every handler reaches, as the library's global does.
    TTolvirakForWord& controller() {
        // Handlers run after OnCreate has pushed a controller. The vector grows by one for each
        // module creation and is never emptied, so the last entry belongs to the newest module.
        if (controllers.empty()) throw std::logic_error("the add-in made no controller");
        return *controllers.back();
    }

    std::unique_ptr<TadxCOMAddInModule> makeModule() {
        // The module shows its dialogs through the closing toolkit. Every control is added before
        // the lookups by id below, so those lookups can find them.
        auto made = std::make_unique<TadxCOMAddInModule>(&toolkit);
        TadxCOMAddInModule& module = *made;
        module.setAddInName(u"tolvirak");
        module.setHandleShortcuts(true);
        for (const auto& design : ribbonDesign)
            addControl(module, design);

        // The drop-down and the gallery get their items here, since TcontrolDesign carries none;
        // the gallery is set to 3 rows.
        auto& dropDown = control<TadxRibbonDropDown>(module, u"alternativeWordsAdxRibbonDropDown");
        dropDown.Items().Add(u"adxRibbonItem43B587C2B6B647FEA99D8A76FA17B650", u"");
        dropDown.Items().Add(u"adxRibbonItemF8EF309C73F74B32BA0AE25F7E58D10B", u"adxRibbonItem2");
        dropDown.Items().Add(u"adxRibbonItemA00D389275314A0DBE07777E615FDC8E", u"adxRibbonItem3");
        auto& gallery = control<TadxRibbonGallery>(module, u"adxExpressionRibbonGallery");
        gallery.setRows(3);
        gallery.Items().Add(u"adxRibbonItem0C4E6C575CDA40C98C0F9D1607DA3936",
                            u"بسم الله الرحمن الرحيم");
        gallery.Items().Add(u"adxRibbonItemB960D7A1E73C45EB87D7CB165EA75C9F", u"بسم تعالی");
        gallery.Items().Add(u"adxRibbonItem49189839AFBD4B3A8DD0CEB9A729FF2A", u"انشا الله");
        gallery.OnChange = [this](TObject*) { controller().insertExpression(); };
        control<TadxRibbonControl>(module, u"automaticConversionRibbonButton").setImageIndex(0);

        // click captures module and this by reference only while setting up. The handler it
        // installs copies run and keeps this, because click's arguments are gone by the time the
        // user clicks.
        const auto click = [&](const char16_t* id, std::function<void(TTolvirakForWord&)> run) {
            control<TadxRibbonButton>(module, id).OnClick = [this, run](TObject*) {
                run(controller());
            };
        };
        click(u"automaticConversionRibbonButton", [](auto& c) { c.toggleAutomaticConversion(); });
        click(u"adxRibbonButton6C01912FD58440A1A25A7CDE30F3808E",
              [](auto& c) { c.convertWordSelectionToFarsi(false); });
        click(u"editLettersAdxRibbonButton", [](auto& c) { c.correction->editWordLetters(); });
        click(u"adxRibbonButtonBE9C26723BA74A5286E06E3E71CFFF67",
              [](auto& c) { c.convertNumbersInWordSelection(true); });
        click(u"adxRibbonButton3003ADE46ACF4AB1A2AC79FB4D8999D3",
              [](auto& c) { c.insertVirtualSpace(); });
        click(u"adxRibbonButton05EB1B62192345D9945751FAAEC4410E",
              [](auto& c) { c.sendDocumentContentAsEmail(); });
        click(u"adxRibbonButton93E808FDAF1B4C97BA15253A95D8665F",
              [](auto& c) { c.sendDocumentAsAttachment(); });
        click(u"adxRibbonButtonFE50E3BC4D3A40EA9BFD971AFA7D51FE",
              [](auto& c) { c.setTextFontToNastaliq(); });
        click(u"adxRibbonButtonED0C20ED786E46FEA293FC7029499DAC",
              [](auto& c) { c.showHelpForm(); });
        click(u"newVersionAvailableButton", [](auto& c) { c.showUpdateForm(); });
        click(u"adxRibbonButton6B8ADAA8E2C1414AACD561FB6C8DB25A",
              [](auto& c) { c.showAboutForm(); });
        // The two paragraph directions are the module's own; each step asks
        // Word for the selection anew.
        control<TadxRibbonButton>(module, u"adxRibbonButton6671F2427F7445B5A5918562A97E0D12")
            .OnClick = [&module](TObject*) {
            // Sets right-to-left for the paragraph first, then for the run; the other button does
            // the same with left-to-right.
            module.WordApp()->Selection()->RtlPara();
            module.WordApp()->Selection()->RtlRun();
        };
        control<TadxRibbonButton>(module, u"adxRibbonButton728477D5D91840E294EA0F6254CF6D92")
            .OnClick = [&module](TObject*) {
            module.WordApp()->Selection()->LtrPara();
            module.WordApp()->Selection()->LtrRun();
        };
        // Both check boxes share one loop, and digits tells them apart by id. Each handler reads
        // the box's Pressed state at click time.
        for (const auto* id : {u"typeInFarsiNumbersCheckbox", u"typeInFarsiSignsCheckbox"}) {
            auto& box = control<TadxRibbonCheckBox>(module, id);
            const bool digits = std::u16string_view(id) == u"typeInFarsiNumbersCheckbox";
            box.OnClick = [this, &box, digits](TObject*) {
                if (digits)
                    controller().setTypeInFarsiNumbers(box.Pressed(), true);
                else
                    controller().setTypeInFarsiSigns(box.Pressed(), true);
            };
        }

        // The pointer is kept in a member because OnCreate, which runs later, hands it to the
        // controller. The first button starts with the automatic-conversion caption; the other two
        // controls get no caption here.
        commandBar = new TadxCommandBar(&module);
        commandBar->setCommandBarName(u"تلویرک");
        commandBar->addControl<TadxCommandBarButton>(module).setCaption(
            std::u16string(startAutomaticConversionCaption));
        commandBar->addControl<TadxCommandBarButton>(module);
        commandBar->addControl<TadxCommandBarDropDownList>(module);

        // The shortcut is made with the module and its pointer is not kept. Ctrl+T converts the
        // selection with true, where the ribbon button passes false.
        auto& shortcut = *new TadxKeyboardShortcut(module);
        shortcut.setShortcutText(u"Ctrl+T");
        shortcut.OnAction = [this](TObject*) { controller().convertWordSelectionToFarsi(true); };
        module.OnKeyDown = [this](TObject*, TadxKeyDownEventArgs& args) {
            controller().handleKeyDown(args);
        };
        // Each creation of the module pushes a new controller. It is bound to this module, the
        // control ids above, the command bar and the run's platform services. Earlier controllers
        // stay in the vector.
        module.OnCreate = [this, &module](TObject*) {
            controllers.push_back(std::make_unique<TTolvirakForWord>(
                module, u"alternativeWordsAdxRibbonDropDown", u"editLatinAdxRibbonEdit",
                u"editLatinButton", u"editLettersAdxRibbonButton",
                u"automaticConversionRibbonButton", u"typeInFarsiNumbersCheckbox",
                u"typeInFarsiSignsCheckbox", commandBar,
                // No update check: the version file's address is no URL.
                TTolvirakPlatform{files, system, word->keyboardLayouts(), shell, outlook, u"",
                                  ansiCodePage}));
        };
        return made;
    }

    // Makes the control of the design's kind under its id, then applies caption, enabled and
    // visible. For example, editLatinAdxRibbonEdit starts disabled, and newVersionAvailableButton
    // starts enabled but hidden.
    static void addControl(TadxCOMAddInModule& module, const TcontrolDesign& design) {
        TadxRibbonControl* made = nullptr;
        switch (design.kind) {
        case Tkind::button: made = &module.addRibbonControl<TadxRibbonButton>(design.id); break;
        case Tkind::checkBox: made = &module.addRibbonControl<TadxRibbonCheckBox>(design.id); break;
        case Tkind::editBox: made = &module.addRibbonControl<TadxRibbonEditBox>(design.id); break;
        case Tkind::dropDown: made = &module.addRibbonControl<TadxRibbonDropDown>(design.id); break;
        case Tkind::gallery: made = &module.addRibbonControl<TadxRibbonGallery>(design.id); break;
        }
        made->setCaption(design.caption);
        made->setEnabled(design.enabled);
        made->setVisible(design.visible);
    }

    // Looks a control up by id and casts by reference, so a control of another class throws
    // std::bad_cast.
    template <class Tcontrol>
    static Tcontrol& control(TadxCOMAddInModule& module, std::u16string_view id) {
        return dynamic_cast<Tcontrol&>(*module.FindRibbonControl(id));
    }

    // The run's services are declared before connection, so they are built before it and destroyed
    // after it.
    TrunFileSystem files;
    TrunSystemServices system;
    TclosingToolkit toolkit;
    // Links are recorded, never opened; mail goes to the stand-in Outlook.
    TrecordingShellOpener shell;
    ToutlookSim outlook;
    int ansiCodePage;
    std::shared_ptr<TwordSim> word;
    // Set by makeModule and read by OnCreate.
    TadxCommandBar* commandBar = nullptr;
    // Each connection's controller, kept as the library keeps it.
    std::vector<std::unique_ptr<TTolvirakForWord>> controllers;
    TadxAddinConnection connection;
};

class TinProcessAddinLoader final : public TaddinLoader {
public:
    explicit TinProcessAddinLoader(std::filesystem::path libraryFolder)
        : libraryFolder(std::move(libraryFolder)) {}

    // Checks only that the folder exists; the add-in object is built here and is connected later.
    std::unique_ptr<TloadedAddin> load(const TaddinEnvironment& environment) override {
        if (!platformFileSystem().directoryExists(libraryFolder)) {
            throw std::runtime_error("the add-in's folder " + displayPath(libraryFolder) +
                                     " does not exist");
        }
        return std::make_unique<TinProcessAddin>(libraryFolder, environment);
    }

private:
    std::filesystem::path libraryFolder;
};

} // namespace

// The folder is checked on each load, not here.
std::unique_ptr<TaddinLoader> createInProcessAddinLoader(std::filesystem::path libraryFolder) {
    return std::make_unique<TinProcessAddinLoader>(std::move(libraryFolder));
}

} // namespace tolvirak
