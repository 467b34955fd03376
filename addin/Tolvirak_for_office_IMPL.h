#pragma once
// The add-in module: its settings, the command surface that it puts into
// Word (the ribbon tab, or in Word without the ribbon the command bar and an
// entry of the text context menu), the shortcut "Ctrl+T", Word's selection
// event, and the handlers that forward each command to the controller.

#include "addin/controllerU.h"
#include "addinFramework/addinFrameworkU.h"

#include <map>
#include <memory>
#include <string>

namespace tolvirak {

// What the module's controller is made with; each must outlive the module.
struct TaddInServices {
    TformToolkit* toolkit;
    TTolvirakPlatform platform;
};

// The newest controller while the module that made it lives, else null.
// Every handler reaches the controller through it, and only when it names
// the controller that the handler's own module made.
extern TTolvirakForWord* tolvirakForWord;

class TAddInModule : public TadxCOMAddInModule {
public:
    using THandler = void (TAddInModule::*)(TObject* sender);

    // Makes the components and their controls; the controller is made by
    // OnCreate when Word connects.
    explicit TAddInModule(TaddInServices services);
    // Frees the module's controller with it.
    ~TAddInModule() override;

    TadxCommandBar* oldWordCommandBar;
    TadxWordAppEvents* adxWordAppEvents1;
    TadxRibbonTab* tolvirakRibbonTab;
    TadxContextMenu* correctionContextMenu;
    TadxKeyboardShortcut* adxKeyboardShortcut1;
    TImageList* ImageList;

    // The tab as Office's customUI XML.
    std::u16string ribbonDescription() const override;
    // The handler bound to an event of control (a ribbon control, a command
    // bar control, the context-menu button, the shortcut); null for none.
    THandler handlerOf(const TComponent& control) const;
    // The controller that the handlers reach: tolvirakForWord when it names
    // the one this module made, else null.
    TTolvirakForWord* reachableController() const;

    // Module events.
    void adxCOMAddInModuleCreate(TObject* Sender);
    void adxCOMAddInModuleKeyDown(TObject* Sender, TadxKeyDownEventArgs& args);
    void adxKeyboardShortcut1Action(TObject* Sender);
    void adxWordAppEvents1WindowSelectionChange(TObject* Sender,
                                                const std::shared_ptr<TWordSelection>& Sel);
    void correctionContextMenuControls0Click(TObject* Sender);

    // Ribbon controls.
    void tolvirakRibbonTabControls0Controls0Click(TObject* Sender);
    void tolvirakRibbonTabControls0Controls1Click(TObject* Sender);
    void tolvirakRibbonTabControls0Controls2Click(TObject* Sender);
    void tolvirakRibbonTabControls0Controls3Click(TObject* Sender);
    void tolvirakRibbonTabControls1Controls1Click(TObject* Sender);
    void tolvirakRibbonTabControls2Controls0Click(TObject* Sender);
    void tolvirakRibbonTabControls2Controls1Click(TObject* Sender);
    void tolvirakRibbonTabControls2Controls2Click(TObject* Sender);
    void tolvirakRibbonTabControls3Controls0Click(TObject* Sender);
    void tolvirakRibbonTabControls3Controls1Change(TObject* Sender);
    void tolvirakRibbonTabControls3Controls1Click(TObject* Sender);
    void tolvirakRibbonTabControls4Controls1Click(TObject* Sender);
    void tolvirakRibbonTabControls0Controls4Click(TObject* Sender);
    void tolvirakRibbonTabControls4Controls3Click(TObject* Sender);
    void tolvirakRibbonTabControls4Controls2Click(TObject* Sender);
    void tolvirakRibbonTabControls4Controls0Click(TObject* Sender);

    // Command-bar controls.
    void adxCommandBar1Controls0Click(TObject* Sender);
    void adxCommandBar1Controls1Click(TObject* Sender);
    void oldWordCommandBarControls2Change(TObject* Sender);
    void oldWordCommandBarControls3Click(TObject* Sender);
    void oldWordCommandBarControls5Click(TObject* Sender);
    void oldWordCommandBarControls4Click(TObject* Sender);
    void oldWordCommandBarControls6Click(TObject* Sender);
    void oldWordCommandBarControls7Click(TObject* Sender);
    void oldWordCommandBarControls8Click(TObject* Sender);
    void oldWordCommandBarControls9Click(TObject* Sender);
    void oldWordCommandBarControls10Click(TObject* Sender);
    void oldWordCommandBarControls12Click(TObject* Sender);
    void oldWordCommandBarControls13Click(TObject* Sender);

    // The paragraphs of Word's selection, then its text, become right-to-left
    // (left-to-right); the selection is fetched anew for each step.
    void makeSelectionRightToLeft();
    void makeSelectionLeftToRight();

private:
    void makeRibbonTab();
    void makeCommandBar();
    void makeContextMenu();
    TNotifyEvent bind(const TComponent& control, THandler handler);

    TaddInServices services;
    std::map<const TComponent*, THandler> handlers;
    // Declared last among the members of this class, so that it goes before
    // the components that it reaches.
    std::unique_ptr<TTolvirakForWord> ownController;
};

// A new module, as the library's entry makes it at each connection.
std::unique_ptr<TadxCOMAddInModule> createAddInModule(TaddInServices services);

// The ribbon tab as Office's customUI XML: every control with its Id, its
// texts and the callbacks by which Office reads its state and reports its
// events (onAction, onChange, getLabel, getPressed, ...).
std::u16string ribbonDescriptionXml();

} // namespace tolvirak
