#pragma once
// The add-in framework: the module through which the host reaches the
// add-in, its ribbon controls and the legacy command bar. The classes hold
// the state and raise the events; the host side (connection, the user's
// clicks and edits) calls the user... methods, as the platform's add-in
// layer does when Word reports them.

#include "platform/forms/controlsU.h"
#include "platform/forms/formsU.h"
#include "platform/forms/pngPictureU.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tolvirak {

class TWordApplication;
class TWordCommandBarControl;
class TWordSelection;

class TadxCOMAddInModule;

// A handler connected to an event of Word's, held while it stays connected
// (the Word object model's TWordSubscription).
using TadxWordSubscription = std::shared_ptr<const void>;

// Pictures of one size, by index.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner) : TComponent(owner) {}
    int Width() const { return width; }
    int Height() const { return height; }
    // Throws std::logic_error once the list holds pictures.
    void setSize(int newWidth, int newHeight);
    int Count() const { return static_cast<int>(pictures.size()); }
    // The index of the picture added; it is decoded when first shown.
    int Add(TembeddedPngPicture picture);
    // Throws std::out_of_range for an index not in the list, EpictureError
    // for a picture that cannot be decoded and std::invalid_argument for
    // one that is not Width x Height.
    const TPicture& Picture(int index) const;

private:
    int width = 16;
    int height = 16;
    std::vector<TembeddedPngPicture> pictures;
};

// A key press as the keyboard hook reports it. KeyStrokeFlags are those of
// the key message: the repeat count (bits 0-15), the scan code (16-23), the
// extended (24), context (29), previous-state (30) and transition (31) bits.
struct TadxKeyDownEventArgs {
    bool Ctrl = false;
    bool Alt = false;
    bool Shift = false;
    // False on entry; true keeps the key from Word.
    bool Handled = false;
    std::int32_t KeyStrokeFlags = 1;
    std::int32_t VirtualKey = 0;
};

// Bit 31 of KeyStrokeFlags: the key is released; bit 30: it was down
// before (an auto-repeat).
inline constexpr std::uint32_t keyStrokeReleased = 0x80000000u;
inline constexpr std::uint32_t keyStrokeWasDown = 0x40000000u;

// The Office programs of a module's SupportedApps.
inline constexpr std::uint32_t ohaWord = 1u << 0;
inline constexpr std::uint32_t ohaExcel = 1u << 1;
inline constexpr std::uint32_t ohaOutlook = 1u << 2;
inline constexpr std::uint32_t ohaPowerPoint = 1u << 3;

using TadxKeyDownEvent = std::function<void(TObject* sender, TadxKeyDownEventArgs& args)>;

enum class TadxRibbonControlSize { csRegular, csLarge };

// A control of the ribbon tab, found by its Id. Setting a property only
// stores it and has the host redraw the control; it raises no event.
class TadxRibbonControl : public TComponent {
public:
    TadxRibbonControl(TadxCOMAddInModule& module, std::u16string id);

    const std::u16string& Id() const { return id; }
    const std::u16string& Caption() const { return caption; }
    void setCaption(std::u16string value);
    bool Enabled() const { return enabled; }
    void setEnabled(bool value);
    bool Visible() const { return visible; }
    void setVisible(bool value);
    int ImageIndex() const { return imageIndex; }
    void setImageIndex(int value);
    const std::u16string& ScreenTip() const { return screenTip; }
    void setScreenTip(std::u16string value) { screenTip = std::move(value); }
    const std::u16string& SuperTip() const { return superTip; }
    void setSuperTip(std::u16string value) { superTip = std::move(value); }
    // Settings of how the ribbon shows the control.
    const std::u16string& Description() const { return description; }
    void setDescription(std::u16string value) { description = std::move(value); }
    TadxRibbonControlSize Size() const { return size; }
    void setSize(TadxRibbonControlSize value) { size = value; }
    bool ShowCaption() const { return showCaption; }
    void setShowCaption(bool value) { showCaption = value; }
    // The text whose width the control takes (edit boxes, lists).
    const std::u16string& SizeString() const { return sizeString; }
    void setSizeString(std::u16string value) { sizeString = std::move(value); }
    // The control's own picture; none while empty (ImageIndex then names
    // one of the tab's list).
    // The control's own picture, decoded when first asked for.
    const TPicture& Glyph() const { return glyph.picture(); }
    void setGlyph(TembeddedPngPicture value) { glyph = std::move(value); }

    // Has the host redraw the control (the module's OnRibbonControlChanged
    // tells it); redrawCount says how often it was asked.
    void invalidate();
    int redrawCount() const { return redraws; }

protected:
    TadxCOMAddInModule& module;

private:
    std::u16string id;
    std::u16string caption;
    bool enabled = true;
    bool visible = true;
    int imageIndex = -1;
    std::u16string screenTip;
    std::u16string superTip;
    std::u16string description;
    TadxRibbonControlSize size = TadxRibbonControlSize::csRegular;
    bool showCaption = true;
    std::u16string sizeString;
    TembeddedPngPicture glyph;
    int redraws = 0;
};

class TadxRibbonButton : public TadxRibbonControl {
public:
    using TadxRibbonControl::TadxRibbonControl;
    TNotifyEvent OnClick;
    // A click of an enabled, visible button; false when the user cannot click.
    bool userClicks();
};

class TadxRibbonCheckBox : public TadxRibbonControl {
public:
    using TadxRibbonControl::TadxRibbonControl;
    bool Pressed() const { return pressed; }
    void setPressed(bool value);
    // OnClick runs with Pressed already holding the new state.
    TNotifyEvent OnClick;
    bool userClicks();

private:
    bool pressed = false;
};

class TadxRibbonEditBox : public TadxRibbonControl {
public:
    using TadxRibbonControl::TadxRibbonControl;
    const std::u16string& Text() const { return text; }
    void setText(std::u16string value);
    int MaxLength() const { return maxLength; }
    void setMaxLength(int value) { maxLength = value; }
    // OnChange runs with Text already holding what the user entered.
    TNotifyEvent OnChange;
    bool userEntersText(std::u16string value);

private:
    std::u16string text;
    int maxLength = -1;
};

struct TadxRibbonItem {
    std::u16string Id;
    std::u16string Caption;
    bool operator==(const TadxRibbonItem&) const = default;
};

// The items of a drop-down or gallery. Changing them redraws the control.
class TadxRibbonItems {
public:
    explicit TadxRibbonItems(TadxRibbonControl& control) : control(control) {}
    int Count() const { return static_cast<int>(items.size()); }
    const TadxRibbonItem& operator[](int index) const;
    // The item at index, whose Caption and Id may be changed.
    TadxRibbonItem& Item(int index);
    TadxRibbonItem& Add(std::u16string id = {}, std::u16string caption = {});
    void Clear();
    const std::vector<TadxRibbonItem>& all() const { return items; }

private:
    TadxRibbonControl& control;
    std::vector<TadxRibbonItem> items;
};

// A drop-down list of items; a gallery is one shown as a grid of rows.
class TadxRibbonDropDown : public TadxRibbonControl {
public:
    TadxRibbonDropDown(TadxCOMAddInModule& module, std::u16string id);
    TadxRibbonItems& Items() { return items; }
    const TadxRibbonItems& Items() const { return items; }
    int SelectedItemIndex() const { return selectedItemIndex; }
    void setSelectedItemIndex(int value);
    // OnChange runs with SelectedItemIndex already naming the chosen item.
    TNotifyEvent OnChange;
    bool userPicks(int index);

private:
    friend class TadxRibbonItems;
    TadxRibbonItems items;
    int selectedItemIndex = 0;
};

class TadxRibbonGallery : public TadxRibbonDropDown {
public:
    using TadxRibbonDropDown::TadxRibbonDropDown;
    int Rows() const { return rows; }
    void setRows(int value) { rows = value; }

private:
    int rows = 1;
};

// Values of Office's MsoBarProtection and MsoButtonStyle.
inline constexpr int adxMsoBarNoProtection = 0;
inline constexpr int adxMsoBarNoChangeDock = 16;
inline constexpr int adxMsoButtonCaption = 2;
inline constexpr int adxMsoButtonIconAndCaption = 3;

// A control of the legacy command bar. While the module is connected to a
// Word without the ribbon, the control stands in Word's command bars and a
// change of its Caption, TooltipText or Enabled is made there too (a refused
// call raises what Word raises).
class TadxCommandBarControl : public TComponent {
public:
    explicit TadxCommandBarControl(TComponent* owner) : TComponent(owner) {}
    const std::u16string& Caption() const { return caption; }
    void setCaption(std::u16string value);
    const std::u16string& TooltipText() const { return tooltipText; }
    void setTooltipText(std::u16string value);
    // The tag by which the control is found again in Word's command bars.
    const std::u16string& OfficeTag() const { return officeTag; }
    void setOfficeTag(std::u16string value) { officeTag = std::move(value); }
    // A temporary control is added at each connection and taken away at
    // disconnection; the others stay in Word from one start to the next.
    bool Temporary() const { return temporary; }
    void setTemporary(bool value) { temporary = value; }
    bool Enabled() const { return enabled; }
    void setEnabled(bool value);
    // The control in Word's command bars; null while not put into Word.
    const std::shared_ptr<TWordCommandBarControl>& WordControl() const { return wordControl; }

protected:
    friend class TadxCOMAddInModule;
    // Puts the control's state into its Word control and connects the
    // Word control's event to the module.
    virtual void placeInWord(TadxCOMAddInModule& module);

    std::shared_ptr<TWordCommandBarControl> wordControl;

private:
    std::u16string caption;
    std::u16string tooltipText;
    std::u16string officeTag;
    bool temporary = false;
    bool enabled = true;
};

class TadxCommandBarButton : public TadxCommandBarControl {
public:
    TadxCommandBarButton(TComponent* owner, TadxCOMAddInModule& module)
        : TadxCommandBarControl(owner), module(module) {}
    // adxMsoButtonCaption or adxMsoButtonIconAndCaption.
    int Style() const { return style; }
    void setStyle(int value) { style = value; }
    // The picture beside the caption; none while empty.
    // The control's own picture, decoded when first asked for.
    const TPicture& Glyph() const { return glyph.picture(); }
    void setGlyph(TembeddedPngPicture value) { glyph = std::move(value); }
    TNotifyEvent OnClick;
    // Also what a click in Word runs.
    bool userClicks();

private:
    void placeInWord(TadxCOMAddInModule& module) override;

    TadxCOMAddInModule& module;
    int style = adxMsoButtonCaption;
    TembeddedPngPicture glyph;
};

// A drop-down list: ListIndex counts from 1 (0: no entry chosen), Text is
// the entry shown.
class TadxCommandBarDropDownList : public TadxCommandBarControl {
public:
    TadxCommandBarDropDownList(TComponent* owner, TadxCOMAddInModule& module)
        : TadxCommandBarControl(owner), module(module) {}
    const std::vector<std::u16string>& Items() const { return items; }
    // The list becomes a copy of the entries; no entry is chosen.
    void setItems(std::vector<std::u16string> entries);
    void Insert(int index, std::u16string entry);
    int ListIndex() const { return listIndex; }
    // 1 to the count of entries chooses that entry and shows it; 0 none.
    void setListIndex(int value);
    const std::u16string& Text() const { return text; }
    TNotifyEvent OnChange;
    // The user chooses entry index (from 1): ListIndex and Text are set
    // before OnChange runs.
    bool userChooses(int index);

private:
    void placeInWord(TadxCOMAddInModule& module) override;
    // Sets the list's choice from what the user chose in Word and runs OnChange.
    void chosenInWord();

    TadxCOMAddInModule& module;
    std::vector<std::u16string> items;
    int listIndex = 0;
    std::u16string text;
};

// A toolbar of the add-in's own, made in Word versions without the ribbon.
class TadxCommandBar : public TComponent {
public:
    explicit TadxCommandBar(TComponent* owner) : TComponent(owner) {}
    const std::u16string& CommandBarName() const { return name; }
    void setCommandBarName(std::u16string value) { name = std::move(value); }
    // MsoBarProtection flags, such as adxMsoBarNoChangeDock.
    int Protection() const { return protection; }
    void setProtection(int value) { protection = value; }
    // Controls in bar order; the bar owns them.
    int ControlCount() const { return static_cast<int>(controls.size()); }
    TadxCommandBarControl* Controls(int index) const;
    template <class Tcontrol, class... Targuments> Tcontrol& addControl(Targuments&&... arguments) {
        auto* control = new Tcontrol(this, std::forward<Targuments>(arguments)...);
        controls.push_back(control);
        return *control;
    }

private:
    std::u16string name;
    int protection = adxMsoBarNoProtection;
    std::vector<TadxCommandBarControl*> controls;
};

// Controls added to one of Word's own context menus (CommandBarName, such
// as "Text"), in Word versions without the ribbon.
class TadxContextMenu : public TadxCommandBar {
public:
    using TadxCommandBar::TadxCommandBar;
};

// A group of the ribbon tab with its controls in order.
struct TadxRibbonGroup {
    std::u16string Id;
    std::u16string Caption;
    std::vector<TadxRibbonControl*> Controls;
};

// Where a tab is shown (flags): the ribbon of Word's document windows.
inline constexpr int msrWordDocument = 1;

// The add-in's tab of the ribbon: its groups, and the controls in them,
// which the module owns and FindRibbonControl finds.
class TadxRibbonTab : public TComponent {
public:
    explicit TadxRibbonTab(TadxCOMAddInModule& module);
    const std::u16string& Id() const { return id; }
    void setId(std::u16string value) { id = std::move(value); }
    const std::u16string& Caption() const { return caption; }
    void setCaption(std::u16string value) { caption = std::move(value); }
    int Ribbons() const { return ribbons; }
    void setRibbons(int value) { ribbons = value; }
    // The pictures that ImageIndex names; not owned.
    TImageList* Images() const { return images; }
    void setImages(TImageList* value) { images = value; }

    const std::vector<TadxRibbonGroup>& Groups() const { return groups; }
    TadxRibbonGroup& addGroup(std::u16string groupId, std::u16string groupCaption);
    // A new control of the module at the end of group (an index of Groups).
    template <class Tcontrol> Tcontrol& addControl(std::size_t group, std::u16string controlId);

private:
    TadxCOMAddInModule& module;
    std::u16string id;
    std::u16string caption;
    int ribbons = msrWordDocument;
    TImageList* images = nullptr;
    std::vector<TadxRibbonGroup> groups;
};

using TadxWindowSelectionChangeEvent =
    std::function<void(TObject* sender, const std::shared_ptr<TWordSelection>& selection)>;

// Word's application events, connected while the module is connected.
class TadxWordAppEvents : public TComponent {
public:
    explicit TadxWordAppEvents(TComponent* owner) : TComponent(owner) {}
    // After every change of Word's selection; an exception that escapes it
    // is shown in the error box.
    TadxWindowSelectionChangeEvent OnWindowSelectionChange;
};

// A keyboard shortcut of the module, such as "Ctrl+T": a key press that
// matches it reaches neither the module's OnKeyDown nor Word, and OnAction
// runs afterwards from a posted message.
class TadxKeyboardShortcut : public TComponent {
public:
    explicit TadxKeyboardShortcut(TadxCOMAddInModule& module);

    const std::u16string& ShortcutText() const { return shortcutText; }
    // Modifiers ("Ctrl", "Shift", "Alt") and one key (a letter, a digit, F1
    // to F24) joined by "+"; throws std::invalid_argument for any other text.
    void setShortcutText(std::u16string value);
    TNotifyEvent OnAction;

    // The key press is this shortcut: its key with exactly its modifiers.
    bool matches(const TadxKeyDownEventArgs& args) const;

private:
    std::u16string shortcutText;
    int virtualKey = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    // Tells a posted action whether the shortcut is still there.
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
    friend class TadxCOMAddInModule;
};

// The add-in module: Word's application once connected, the ribbon controls
// by Id, the components it owns (freed with it), and the error box for
// exceptions that escape the handlers it runs.
class TadxCOMAddInModule : public TComponent {
public:
    // toolkit: what the module's dialogs are shown with; it must outlive the module.
    explicit TadxCOMAddInModule(TformToolkit* toolkit = nullptr);
    ~TadxCOMAddInModule() override;

    // Word's application; null until the host has connected.
    const std::shared_ptr<TWordApplication>& WordApp() const { return wordApp; }
    // The ribbon control with that Id, or nullptr.
    TadxRibbonControl* FindRibbonControl(std::u16string_view id) const;
    // Every ribbon control in the order they were made (a host lists them).
    const std::vector<TadxRibbonControl*>& ribbonControlList() const { return ribbonControls; }

    // The toolkit of the module's dialogs; throws std::logic_error when it has none.
    TformToolkit& formToolkit() const;

    const std::u16string& AddInName() const { return addInName; }
    void setAddInName(std::u16string value) { addInName = std::move(value); }

    // What registering the library writes into Office's add-in key.
    // RegisterForAllUsers: under HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER;
    // SupportedApps: the Office programs that load the add-in (ohaWord...);
    // LoadBehavior: 3 loads and connects it when the program starts.
    bool RegisterForAllUsers() const { return registerForAllUsers; }
    void setRegisterForAllUsers(bool value) { registerForAllUsers = value; }
    std::uint32_t SupportedApps() const { return supportedApps; }
    void setSupportedApps(std::uint32_t value) { supportedApps = value; }
    std::uint32_t LoadBehavior() const { return loadBehavior; }
    void setLoadBehavior(std::uint32_t value) { loadBehavior = value; }
    const std::u16string& Description() const { return description; }
    void setDescription(std::u16string value) { description = std::move(value); }
    // The class names of the module's task panes.
    const std::vector<std::u16string>& TaskPanes() const { return taskPanes; }
    void setTaskPanes(std::vector<std::u16string> value) { taskPanes = std::move(value); }

    // The ribbon's description (Office's customUI XML) that a Word with the
    // ribbon asks for when it connects; empty for no ribbon.
    virtual std::u16string ribbonDescription() const { return {}; }
    // While connected: Word shows the ribbon (and the module's tab) rather
    // than the module's command bars and context-menu controls.
    bool WordHasRibbon() const { return wordHasRibbon; }

    // Makes a ribbon control that the module owns and FindRibbonControl finds.
    template <class Tcontrol> Tcontrol& addRibbonControl(std::u16string id) {
        auto* control = new Tcontrol(*this, std::move(id));
        ribbonControls.push_back(control);
        return *control;
    }

    // Runs inside the making of the module, before Word's application is
    // stored; an exception that escapes it is shown as its bare message and
    // the module is made all the same.
    TNotifyEvent OnCreate;
    // Each key press before Word handles it; not for releases nor
    // auto-repeat. An exception that escapes it is dropped.
    TadxKeyDownEvent OnKeyDown;
    // Whether the module's keyboard shortcuts take their keys.
    bool HandleShortcuts() const { return handleShortcuts; }
    void setHandleShortcuts(bool value) { handleShortcuts = value; }

    // Host side: Word connects: Word's application is stored, Word's events
    // are connected, and in a Word without the ribbon the command bars and
    // context-menu controls are put into Word (a refusal is shown in the
    // error box). At disconnection the temporary controls are taken away.
    void connect(std::shared_ptr<TWordApplication> application);
    void disconnect();
    // Host side: a key message before Word handles it. False when the key
    // must not reach Word (a shortcut took it, or OnKeyDown set Handled).
    bool keyDown(TadxKeyDownEventArgs args);

    // Runs a handler of a control as the framework does: not again while an
    // earlier run for the same control has not returned, and an exception
    // that escapes it is shown in the error box. True when the handler ran.
    bool runHandler(const TComponent& control, const TNotifyEvent& handler, TObject* sender);

    // Shows the error box for an exception that escaped a handler.
    void reportException(const std::exception& error);
    // The text of the error box for an exception message.
    std::u16string errorBoxText(const std::string& message) const;
    // The error boxes shown so far; a host may also show them for real.
    const std::vector<std::u16string>& shownErrorBoxes() const { return errorBoxes; }
    std::function<void(const std::u16string& text)> OnShowErrorBox;
    // After each change of a ribbon control's state: the host has the
    // ribbon ask for the control's properties again.
    std::function<void(const TadxRibbonControl& control)> OnRibbonControlChanged;

    // Keeps a connection to one of Word's events until disconnection.
    void holdWordSubscription(TadxWordSubscription subscription);

private:
    friend class TadxAddinConnection;
    void runCreationHandler();
    void putCommandBarsIntoWord();
    void putBarIntoWord(TWordApplication& application, TadxCommandBar& bar);
    // Posts a shortcut's action; it is dropped when the shortcut (and so
    // the module that owns it) is gone by then.
    void postShortcutAction(TadxKeyboardShortcut& shortcut);
    void showErrorBox(std::u16string text);

    std::shared_ptr<TWordApplication> wordApp;
    std::vector<TadxRibbonControl*> ribbonControls;
    bool handleShortcuts = false;
    std::vector<const TComponent*> runningHandlers;
    std::vector<std::u16string> errorBoxes;
    std::u16string addInName;
    bool registerForAllUsers = false;
    std::uint32_t supportedApps = 0;
    std::uint32_t loadBehavior = 3;
    std::u16string description;
    std::vector<std::u16string> taskPanes;
    bool wordHasRibbon = false;
    std::vector<TadxWordSubscription> wordSubscriptions;
};

template <class Tcontrol>
Tcontrol& TadxRibbonTab::addControl(std::size_t group, std::u16string controlId) {
    auto& control = module.addRibbonControl<Tcontrol>(std::move(controlId));
    groups.at(group).Controls.push_back(&control);
    return control;
}

// The framework's side of Word's connection: the module is made when Word
// connects (OnCreate runs while WordApp is still null) and freed, with the
// components and timers that it owns, when Word disconnects.
class TadxAddinConnection {
public:
    using TmoduleFactory = std::function<std::unique_ptr<TadxCOMAddInModule>()>;

    explicit TadxAddinConnection(TmoduleFactory makeModule);
    ~TadxAddinConnection();
    TadxAddinConnection(const TadxAddinConnection&) = delete;
    TadxAddinConnection& operator=(const TadxAddinConnection&) = delete;

    // Throws std::logic_error while connected.
    void connect(std::shared_ptr<TWordApplication> application);
    // Nothing happens while not connected.
    void disconnect();
    // The module while connected, else null.
    TadxCOMAddInModule* module() const { return current.get(); }
    // A key message of Word's thread; true when the key goes on to Word.
    bool keyDown(const TadxKeyDownEventArgs& args);

private:
    TmoduleFactory makeModule;
    std::unique_ptr<TadxCOMAddInModule> current;
};

} // namespace tolvirak
