/*
 * Builds the add-in fixture around a simulated Word host that is given a factory rather than a
 * module. When Word connects, the factory makes a module with the ribbon controls, the command
 * bar, a Ctrl+T shortcut and a key handler, and the module's creation handler makes the
 * controller. Every handler captures the fixture and reaches `controller` through the member, so
 * it acts on whichever controller is current. The constructor writes the library's data files
 * before any connection, and the destructor disconnects first.
 */
#include "addin/tests/controllerFixture.h"

#include "engine/tests/engineFixture.h"

namespace tolvirak::testing {

namespace {

// The ribbon and the command bar as far as the controller reaches them.
void addControllerControls(TadxCOMAddInModule& module, TadxCommandBar*& commandBar,
                           std::unique_ptr<TTolvirakForWord>& controller) {
    // Each id here is the name the controller is later given in its constructor, so the two lists
    // must match exactly.
    auto& dropDown =
        module.addRibbonControl<TadxRibbonDropDown>(u"alternativeWordsAdxRibbonDropDown");
    dropDown.Items().Add(u"adxRibbonItem43B587C2B6B647FEA99D8A76FA17B650", u"");
    dropDown.setEnabled(false);
    module.addRibbonControl<TadxRibbonEditBox>(u"editLatinAdxRibbonEdit").setEnabled(false);
    module.addRibbonControl<TadxRibbonButton>(u"editLatinButton").setEnabled(false);
    module.addRibbonControl<TadxRibbonButton>(u"editLettersAdxRibbonButton");
    auto& toggle = module.addRibbonControl<TadxRibbonButton>(u"automaticConversionRibbonButton");
    toggle.setCaption(std::u16string(startAutomaticConversionCaption));
    toggle.setImageIndex(0);
    // Capturing the unique_ptr by reference lets a click reach the controller made at the latest
    // creation, not the one current when the lambda was built.
    toggle.OnClick = [&controller](TObject*) { controller->toggleAutomaticConversion(); };
    auto& digits = module.addRibbonControl<TadxRibbonCheckBox>(u"typeInFarsiNumbersCheckbox");
    // The box passes its own pressed state with true, which leaves the box as the click left it
    // (see TheCheckBoxItselfIsLeftAsTheUserSetIt).
    digits.OnClick = [&controller, &digits](TObject*) {
        controller->setTypeInFarsiNumbers(digits.Pressed(), true);
    };
    auto& signs = module.addRibbonControl<TadxRibbonCheckBox>(u"typeInFarsiSignsCheckbox");
    signs.OnClick = [&controller, &signs](TObject*) {
        controller->setTypeInFarsiSigns(signs.Pressed(), true);
    };
    module.addRibbonControl<TadxRibbonButton>(u"newVersionAvailableButton").setVisible(false);
    auto& gallery = module.addRibbonControl<TadxRibbonGallery>(u"adxExpressionRibbonGallery");
    gallery.Items().Add(u"expression1", u"ان شاء الله");
    gallery.Items().Add(u"expression2", u"صلی الله");

    // The first control added becomes Controls(0), whose caption the tests compare with the ribbon
    // button's.
    commandBar = new TadxCommandBar(&module);
    commandBar->addControl<TadxCommandBarButton>(module).setCaption(
        std::u16string(startAutomaticConversionCaption));
    commandBar->addControl<TadxCommandBarButton>(module);
    commandBar->addControl<TadxCommandBarDropDownList>(module);
}

} // namespace

ControllerFixture::ControllerFixture(
    const std::vector<std::pair<std::u16string, std::u16string>>& dictionary)
    : host(word, [this] {
          auto module = std::make_unique<TadxCOMAddInModule>(&toolkit);
          module->setAddInName(u"tolvirak");
          module->setHandleShortcuts(true);
          addControllerControls(*module, commandBar, controller);
          auto& shortcut = *new TadxKeyboardShortcut(*module);
          shortcut.setShortcutText(u"Ctrl+T");
          // `made` names the module object itself, so it stays valid after the unique_ptr is
          // returned; capturing a reference by reference binds to that module.
          TadxCOMAddInModule& made = *module;
          shortcut.OnAction = [this](TObject*) { controller->convertWordSelectionToFarsi(true); };
          module->OnKeyDown = [this](TObject*, TadxKeyDownEventArgs& args) {
              controller->handleKeyDown(args);
          };
          // The new controller is built into a local first, so a constructor that throws leaves
          // `controller` as it was (null on a first connection).
          module->OnCreate = [this, &made](TObject*) {
              auto newController = std::make_unique<TTolvirakForWord>(
                  made, u"alternativeWordsAdxRibbonDropDown", u"editLatinAdxRibbonEdit",
                  u"editLatinButton", u"editLettersAdxRibbonButton",
                  u"automaticConversionRibbonButton", u"typeInFarsiNumbersCheckbox",
                  u"typeInFarsiSignsCheckbox", commandBar,
                  TTolvirakPlatform{files, system, word->keyboardLayouts(), shell, outlook,
                                    versionFileUrl, ansiCodePage});
              // The previous controller is kept, not destroyed, so tests can check it stays quiet
              // once its module is gone.
              if (controller) {
                  abandoned.push_back(std::move(controller));
              }
              controller = std::move(newController);
          };
          return module;
      }) {
    // The files must be in the library folder before `connect`; a test removes hash.txt afterwards
    // to make creation fail.
    library.write("combined.txt", combinedFileOf(dictionary));
    library.write("hash.txt", "");
    word->listFontFamiliesOf(&system);
    word->setAnsiCodePage(ansiCodePage);
}

ControllerFixture::~ControllerFixture() {
    // Disconnecting here frees the module and its handlers while the controller and Word they
    // capture still exist.
    host.disconnect();
}

void ControllerFixture::connect() {
    host.connect();
}

void ControllerFixture::disconnect() {
    host.disconnect();
}

TwordSimDocument& ControllerFixture::newDocument(std::u16string_view documentText, int caret) {
    auto& made = word->newDocument(documentText);
    // A negative caret means the end of the text: for "salam" with -1 the position is 5, after the
    // last letter.
    const int position = caret < 0 ? static_cast<int>(documentText.size()) : caret;
    // Equal start and end give a collapsed insertion point, not a selection.
    word->userSelect(position, position);
    return made;
}

void ControllerFixture::press(int virtualKey, bool shift, bool ctrl, bool alt) {
    word->pressKey(wordsim::TkeyStroke{virtualKey, shift, ctrl, alt, false});
}

} // namespace tolvirak::testing
