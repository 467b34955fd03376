#pragma once
// The add-in framework: the module through which the host reaches the
// add-in, its ribbon controls and the legacy command bar. The classes hold
// the state and raise the events; the host side (connection, the user's
// clicks and edits) calls the user... methods, as the platform's add-in
// layer does when Word reports them.

#include "formsU.h"

#include <memory>
#include <string>
#include <vector>

namespace tolvirak {

class TWordApplication;

class TadxCOMAddInModule;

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

    // Has the host redraw the control; redrawCount says how often it was asked.
    void invalidate() { ++redraws; }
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

// A control of the legacy command bar.
class TadxCommandBarControl : public TComponent {
public:
    explicit TadxCommandBarControl(TComponent* owner) : TComponent(owner) {}
    const std::u16string& Caption() const { return caption; }
    void setCaption(std::u16string value) { caption = std::move(value); }
    const std::u16string& TooltipText() const { return tooltipText; }
    void setTooltipText(std::u16string value) { tooltipText = std::move(value); }
    const std::u16string& OfficeTag() const { return officeTag; }
    void setOfficeTag(std::u16string value) { officeTag = std::move(value); }
    bool Temporary() const { return temporary; }
    void setTemporary(bool value) { temporary = value; }
    bool Enabled() const { return enabled; }
    void setEnabled(bool value) { enabled = value; }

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
    TNotifyEvent OnClick;
    bool userClicks();

private:
    TadxCOMAddInModule& module;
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
    TadxCOMAddInModule& module;
    std::vector<std::u16string> items;
    int listIndex = 0;
    std::u16string text;
};

class TadxCommandBar : public TComponent {
public:
    explicit TadxCommandBar(TComponent* owner) : TComponent(owner) {}
    const std::u16string& CommandBarName() const { return name; }
    void setCommandBarName(std::u16string value) { name = std::move(value); }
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
    std::vector<TadxCommandBarControl*> controls;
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

    // The toolkit of the module's dialogs; throws std::logic_error when it has none.
    TformToolkit& formToolkit() const;

    const std::u16string& AddInName() const { return addInName; }
    void setAddInName(std::u16string value) { addInName = std::move(value); }

    // Makes a ribbon control that the module owns and FindRibbonControl finds.
    template <class Tcontrol> Tcontrol& addRibbonControl(std::u16string id) {
        auto* control = new Tcontrol(*this, std::move(id));
        ribbonControls.push_back(control);
        return *control;
    }

    // Host side: Word connects and disconnects.
    void connect(std::shared_ptr<TWordApplication> application) {
        wordApp = std::move(application);
    }
    void disconnect() { wordApp.reset(); }

    // Runs a handler of a control as the framework does: not again while an
    // earlier run for the same control has not returned, and an exception
    // that escapes it is shown in the error box. True when the handler ran.
    bool runHandler(const TComponent& control, const TNotifyEvent& handler, TObject* sender);

    // The text of the error box for an exception message.
    std::u16string errorBoxText(const std::string& message) const;
    // The error boxes shown so far; a host may also show them for real.
    const std::vector<std::u16string>& shownErrorBoxes() const { return errorBoxes; }
    std::function<void(const std::u16string& text)> OnShowErrorBox;

private:
    std::shared_ptr<TWordApplication> wordApp;
    std::vector<TadxRibbonControl*> ribbonControls;
    std::vector<const TComponent*> runningHandlers;
    std::vector<std::u16string> errorBoxes;
    std::u16string addInName;
};

} // namespace tolvirak
