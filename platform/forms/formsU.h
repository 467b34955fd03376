#pragma once
// The form toolkit: components with owners, controls with their properties
// and events, and forms shown modally. The classes hold the state and raise
// the events; a TformToolkit (headless here, native elsewhere) measures text,
// knows the screen and runs the modal loop.
//
// Two ways in: program calls (setters, Click, ShowModal) and user actions
// (the user... methods), which a toolkit calls when its user acts. A user
// action raises the events that the action raises on a real desktop; a
// program change of a combo box's selection raises none.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvirak {

class TObject {
public:
    virtual ~TObject() = default;
};

// An event handler: called with the object that raised the event.
using TNotifyEvent = std::function<void(TObject* sender)>;

// A misuse of the toolkit (a control without a toolkit, a nested modal show
// of one form); the message names the control.
class EformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TformToolkit;
class TForm;
class TWinControl;
class TWebBrowser;

// A component frees the components it owns, the newest first, when it is
// freed; a component freed on its own leaves its owner's list.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner; }
    const std::string& Name() const { return name; }
    void setName(std::string value) { name = std::move(value); }
    int ComponentCount() const { return static_cast<int>(components.size()); }
    TComponent* Components(int index) const {
        return components.at(static_cast<std::size_t>(index));
    }
    // The owned component of that name (not searched deeper), or nullptr.
    TComponent* FindComponent(std::string_view componentName) const;

    // The toolkit of this component: its own, else its owner's; nullptr when
    // neither has one.
    TformToolkit* Toolkit() const;

protected:
    void setToolkit(TformToolkit* value) { toolkit = value; }

private:
    TComponent* owner;
    std::vector<TComponent*> components;
    std::string name;
    TformToolkit* toolkit = nullptr;
};

// Colours as 0x00BBGGRR; the system colours are resolved by the toolkit.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindowText = 0x80000008;
inline constexpr TColor clBtnFace = 0x8000000F;

struct TFontStyles {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const TFontStyles&) const = default;
};

// A font by family name and size in points; its height in pixels follows at
// the toolkit's 96 dots per inch.
struct TFont {
    std::u16string Name = u"Tahoma";
    int Size = 8;
    TColor Color = clWindowText;
    TFontStyles Style;

    static constexpr int pixelsPerInch = 96;
    // The character height in pixels (8 pt is 11 px).
    int pixelHeight() const { return (Size * pixelsPerInch * 2 + 72) / 144; }
    bool operator==(const TFont&) const = default;
};

struct TtextExtent {
    int width = 0;
    int height = 0;
};

// Measures one line of text as the platform draws it (shaped, so Persian
// widths are those of the joined forms). The height is the font's line
// height, also for empty text; an empty text is 0 wide.
class TtextMeasurer {
public:
    virtual ~TtextMeasurer() = default;
    virtual TtextExtent textExtent(const TFont& font, std::u16string_view text) = 0;
};

enum class TBiDiMode { bdLeftToRight, bdRightToLeft };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TAlign { alNone, alTop };
enum class TCursor { crDefault, crHandPoint };

struct TAnchors {
    bool akLeft = true;
    bool akTop = true;
    bool akRight = false;
    bool akBottom = false;
};

// What changed on a control, for toolkits that mirror controls in native windows.
enum class TcontrolChange { bounds, text, font, visibility, state, items, other };

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return parent; }
    // Puts the control on parent (nullptr takes it off); a control with
    // ParentFont takes the parent's font.
    void setParent(TWinControl* value);
    // The form that the control stands on, or nullptr.
    TForm* parentForm() const;

    int Left() const { return left; }
    int Top() const { return top; }
    int Width() const { return width; }
    int Height() const { return height; }
    void setLeft(int value) { setBounds(value, top, width, height); }
    void setTop(int value) { setBounds(left, value, width, height); }
    void setWidth(int value) { setBounds(left, top, value, height); }
    void setHeight(int value) { setBounds(left, top, width, value); }
    virtual void setBounds(int newLeft, int newTop, int newWidth, int newHeight);

    bool Visible() const { return visible; }
    void setVisible(bool value);
    bool Enabled() const { return enabled; }
    void setEnabled(bool value);
    // Visible and enabled here and on every parent: a user can reach it.
    bool canBeReached() const;

    const TFont& Font() const { return font; }
    void setFont(const TFont& value);
    // Shortcuts for the font's parts.
    void setFontSize(int size);
    void setFontName(std::u16string value);
    void setFontColor(TColor value);
    bool ParentFont() const { return parentFont; }

    TColor Color() const { return color; }
    void setColor(TColor value) {
        color = value;
        notify(TcontrolChange::other);
    }
    TBiDiMode BiDiMode() const { return biDiMode; }
    void setBiDiMode(TBiDiMode value) {
        biDiMode = value;
        notify(TcontrolChange::other);
    }
    TAnchors Anchors() const { return anchors; }
    void setAnchors(TAnchors value) { anchors = value; }
    TAlign Align() const { return align; }
    void setAlign(TAlign value);
    TCursor Cursor() const { return cursor; }
    void setCursor(TCursor value) { cursor = value; }
    int TabOrder() const { return tabOrder; }
    void setTabOrder(int value) { tabOrder = value; }

    // Follows the parent's client area from the old size to the new one as
    // the anchors say: both sides anchored stretch, one side anchored moves.
    void parentResized(int widthChange, int heightChange);

protected:
    virtual void fontChanged() {}
    // Tells the toolkit, when there is one, that something shown changed.
    void notify(TcontrolChange change);
    void parentFontChanged(const TFont& parentsFont);
    // A user's click or key moves the focus to a window control.
    void takeFocusFromUser();
    // The toolkit of the control; throws EformError when there is none.
    TformToolkit& requireToolkit() const;

private:
    friend class TWinControl;

    TWinControl* parent = nullptr;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
    bool enabled = true;
    TFont font;
    bool parentFont = true;
    TColor color = clBtnFace;
    TBiDiMode biDiMode = TBiDiMode::bdLeftToRight;
    TAnchors anchors;
    TAlign align = TAlign::alNone;
    TCursor cursor = TCursor::crDefault;
    int tabOrder = 0;
};

// A control that holds other controls; its client area is its whole size.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner) : TControl(owner) {}
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(children.size()); }
    TControl* Controls(int index) const { return children.at(static_cast<std::size_t>(index)); }

    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }
    void setBounds(int newLeft, int newTop, int newWidth, int newHeight) override;

    // Lays out the children aligned to the top, in the order they were put on.
    void realign();

protected:
    void clientResized(int widthChange, int heightChange);
    void fontChanged() override;

private:
    friend class TControl;
    std::vector<TControl*> children;
    bool aligning = false;
};

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 11;

enum class TPosition { poDesigned, poScreenCenter };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum class TFormStyle { fsNormal, fsStayOnTop };

struct TBorderIcons {
    bool biSystemMenu = true;
    bool biMinimize = true;
    bool biMaximize = true;
};

// The keys that a form handles itself.
enum class TformKey { escape, enter };

class TForm : public TWinControl {
public:
    // A form with no owner is freed by its creator; the toolkit must outlive it.
    TForm(TComponent* owner, TformToolkit& toolkit);

    const std::u16string& Caption() const { return caption; }
    void setCaption(std::u16string value);

    int ClientWidth() const override { return clientWidth; }
    int ClientHeight() const override { return clientHeight; }
    // Sets the client area; the outer size follows with the frame. Raises
    // OnResize once the form has been created.
    void setClientSize(int newClientWidth, int newClientHeight);
    void setClientWidth(int value) { setClientSize(value, clientHeight); }
    void setClientHeight(int value) { setClientSize(clientWidth, value); }
    void setBounds(int newLeft, int newTop, int newWidth, int newHeight) override;

    TPosition Position() const { return position; }
    void setPosition(TPosition value) { position = value; }
    TFormBorderStyle BorderStyle() const { return borderStyle; }
    void setBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return borderIcons; }
    void setBorderIcons(TBorderIcons value);
    TFormStyle FormStyle() const { return formStyle; }
    void setFormStyle(TFormStyle value) { formStyle = value; }
    // The form's own window carries a taskbar button (a program's main form).
    bool ShowInTaskbar() const { return showInTaskbar; }
    void setShowInTaskbar(bool value) { showInTaskbar = value; }
    // The title bar holds a close box.
    bool hasCloseBox() const;
    bool isResizable() const { return borderStyle == TFormBorderStyle::bsSizeable; }

    // The control that has the focus when the form is shown, and after that.
    TWinControl* ActiveControl() const { return activeControl; }
    void setActiveControl(TWinControl* control);

    TModalResult ModalResult() const { return modalResult; }
    // A result other than mrNone ends a modal show.
    void setModalResult(TModalResult value) { modalResult = value; }
    bool showingModally() const { return modal; }
    // Shows the form, centred when Position says so, and returns its modal
    // result once the toolkit's modal loop has ended. An exception raised by
    // a handler during the loop hides the form and passes on.
    TModalResult ShowModal();
    // Shows the form without waiting, centred when Position says so.
    void Show();
    void Hide() { setVisible(false); }
    // Ends a modal show with mrCancel; a form shown with Show is hidden and
    // counts as closed, which ends the message loop of a main form.
    void Close();
    // Closed since it was last shown with Show.
    bool closed() const { return wasClosed; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnResize;

    // User actions. The close box closes the form (a modal show ends with
    // mrCancel); Esc
    // presses the enabled cancel button, Enter the focused button or else the
    // enabled default button; each returns whether anything happened. A user
    // resize works on a resizable form only (false otherwise).
    bool userCloses();
    bool userPressesKey(TformKey key);
    bool userResizes(int newClientWidth, int newClientHeight);

protected:
    // Ends the creation of a derived form, its controls made: raises OnCreate.
    void afterConstruction();

private:
    void applyFrame();
    void placeOnScreen();

    std::u16string caption;
    int clientWidth = 0;
    int clientHeight = 0;
    TPosition position = TPosition::poDesigned;
    TFormBorderStyle borderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons borderIcons;
    TFormStyle formStyle = TFormStyle::fsNormal;
    bool showInTaskbar = false;
    TWinControl* activeControl = nullptr;
    TModalResult modalResult = mrNone;
    bool created = false;
    bool modal = false;
    bool wasClosed = false;
};

// The frame around a form's client area, in pixels.
struct TframeExtent {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct TscreenSize {
    int width = 0;
    int height = 0;
};

// What a platform gives the forms.
class TformToolkit {
public:
    virtual ~TformToolkit() = default;

    virtual TtextMeasurer& textMeasurer() = 0;
    virtual TframeExtent frameExtent(TFormBorderStyle style, TBorderIcons icons) const = 0;
    // The desktop's work area, where forms are centred.
    virtual TscreenSize screenSize() const = 0;
    // The height of a drop-down list's box; the platform sets it.
    virtual int comboBoxHeight(const TFont& font, int itemHeight) const = 0;
    // Runs the modal loop of a shown form until its ModalResult is set.
    virtual void runModal(TForm& form) = 0;
    // Runs the thread's messages until mainForm, already shown, is closed;
    // a toolkit for dialogs alone throws EformError.
    virtual void runMessageLoop(TForm& mainForm);
    // A web-browser view is to show location: a URL or a local file's path.
    virtual void browserNavigates(TWebBrowser& browser, const std::u16string& location) {
        (void)browser;
        (void)location;
    }
    // A shown property of a control changed; native toolkits mirror it.
    virtual void controlChanged(TControl& control, TcontrolChange change) {
        (void)control;
        (void)change;
    }
};

// What a program's Application is: the owner of its forms, the first of
// which becomes the main form, the title that captions its message boxes,
// and the message loop that runs while the main form is open.
class TApplication : public TComponent {
public:
    // The toolkit must outlive the application.
    explicit TApplication(TformToolkit& toolkit);

    TformToolkit& formToolkit() const { return toolkit; }
    const std::u16string& Title() const { return title; }
    void setTitle(std::u16string value) { title = std::move(value); }
    // The main form's own window carries the taskbar button.
    bool MainFormOnTaskbar() const { return mainFormOnTaskbar; }
    void setMainFormOnTaskbar(bool value) { mainFormOnTaskbar = value; }
    TForm* MainForm() const { return mainForm; }

    // Makes a form owned by the application: new Tform(application, args...).
    template <class Tform, class... Targs> Tform* CreateForm(Targs&&... args) {
        auto* form = new Tform(*this, std::forward<Targs>(args)...);
        adopt(*form);
        return form;
    }
    // Shows the main form and runs the message loop until it is closed;
    // throws EformError when no form was created.
    void Run();

private:
    void adopt(TForm& form);

    TformToolkit& toolkit;
    std::u16string title;
    bool mainFormOnTaskbar = false;
    TForm* mainForm = nullptr;
};

} // namespace tolvirak
