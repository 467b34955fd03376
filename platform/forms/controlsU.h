#pragma once
// The controls that forms are made of.

#include "platform/forms/formsU.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvirak {

// A text whose width (and, when it wraps, height) follows its caption.
// While AutoSize is on, a label whose text reads from the right (right to
// left and left-justified, or right-justified) keeps its right edge.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);

    const std::u16string& Caption() const { return caption; }
    void setCaption(std::u16string value);
    bool AutoSize() const { return autoSize; }
    void setAutoSize(bool value);
    // Breaks the caption at blanks to the label's width; AutoSize then sets
    // the height only.
    bool WordWrap() const { return wordWrap; }
    void setWordWrap(bool value);
    TAlignment Alignment() const { return alignment; }
    void setAlignment(TAlignment value);
    bool Transparent() const { return transparent; }
    void setTransparent(bool value) { transparent = value; }

    TNotifyEvent OnClick;
    void Click();
    // A user's click: raises OnClick when the label can be reached.
    bool userClicks();

    // The caption broken into the lines it is drawn in.
    std::vector<std::u16string> wrappedLines() const;

protected:
    void fontChanged() override { adjustBounds(); }

private:
    void adjustBounds();

    std::u16string caption;
    bool autoSize = true;
    bool wordWrap = false;
    TAlignment alignment = TAlignment::taLeftJustify;
    bool transparent = false;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);

    const std::u16string& Caption() const { return caption; }
    void setCaption(std::u16string value);
    // A result other than mrNone is handed to the form when the button is
    // clicked, which ends a modal show.
    TModalResult ModalResult() const { return modalResult; }
    void setModalResult(TModalResult value) { modalResult = value; }
    // Enter presses a default button, Esc a cancel button.
    bool Default() const { return isDefault; }
    void setDefault(bool value) { isDefault = value; }
    bool Cancel() const { return isCancel; }
    void setCancel(bool value) { isCancel = value; }

    TNotifyEvent OnClick;
    // Hands ModalResult to the form, then raises OnClick.
    void Click();
    bool userClicks();

private:
    std::u16string caption;
    TModalResult modalResult = mrNone;
    bool isDefault = false;
    bool isCancel = false;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);

    const std::u16string& Text() const { return text; }
    void setText(std::u16string value);
    // The user replaces the whole text.
    bool userTypes(std::u16string value);

private:
    std::u16string text;
};

// An ordered list of strings whose changes the owning control hears of.
class TStrings {
public:
    int Count() const { return static_cast<int>(strings.size()); }
    const std::u16string& Strings(int index) const {
        return strings.at(static_cast<std::size_t>(index));
    }
    const std::u16string& operator[](int index) const { return Strings(index); }
    void Add(std::u16string value);
    void Clear();
    const std::vector<std::u16string>& all() const { return strings; }

private:
    friend class TComboBox;
    std::vector<std::u16string> strings;
    std::function<void()> changed;
};

enum class TComboBoxStyle { csDropDown, csDropDownList };

// A drop-down list. Program changes of the selection raise no event; a user's
// selection raises OnChange when it changes the selected entry.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    TComboBox(const TComboBox&) = delete;
    TComboBox& operator=(const TComboBox&) = delete;

    TStrings& Items() { return items; }
    const TStrings& Items() const { return items; }
    // -1 when nothing is selected.
    int ItemIndex() const { return itemIndex; }
    void setItemIndex(int value);
    // The selected entry's text; the empty string when nothing is selected.
    std::u16string Text() const;

    TComboBoxStyle Style() const { return style; }
    void setStyle(TComboBoxStyle value) { style = value; }
    // Typing in the box opens the list; picking an entry closes it.
    bool AutoDropDown() const { return autoDropDown; }
    void setAutoDropDown(bool value) { autoDropDown = value; }
    bool AutoCloseUp() const { return autoCloseUp; }
    void setAutoCloseUp(bool value) { autoCloseUp = value; }
    int ItemHeight() const { return itemHeight; }
    void setItemHeight(int value);
    bool DroppedDown() const { return droppedDown; }

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

    // User actions; each returns false when the box cannot be reached or
    // the entry does not exist.
    bool userOpensList();
    bool userClosesList();
    // Selects an entry with the list open or with the arrow keys; closes an
    // open list when AutoCloseUp is set.
    bool userSelects(int index);
    // Opens the list, clicks the entry, and the list closes: what a mouse pick does.
    bool userPicks(int index);
    // A typed character: opens the list when AutoDropDown is set and selects
    // the next entry that begins with it.
    bool userTypesKey(char16_t key);

protected:
    void fontChanged() override { updateHeight(); }

private:
    void updateHeight();
    void itemsChanged();

    TStrings items;
    int itemIndex = -1;
    TComboBoxStyle style = TComboBoxStyle::csDropDown;
    bool autoDropDown = false;
    bool autoCloseUp = false;
    int itemHeight = 16;
    bool droppedDown = false;
};

// A check box; OnClick is raised whenever its state changes, by the user or
// by the program.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);

    const std::u16string& Caption() const { return caption; }
    void setCaption(std::u16string value);
    bool Checked() const { return checked; }
    void setChecked(bool value);
    // taLeftJustify puts the caption to the left of the box.
    TAlignment Alignment() const { return alignment; }
    void setAlignment(TAlignment value) { alignment = value; }

    TNotifyEvent OnClick;
    // The user clicks the box: its state flips.
    bool userClicks();

private:
    std::u16string caption;
    bool checked = false;
    TAlignment alignment = TAlignment::taRightJustify;
};

enum class TPanelBevel { bvNone, bvRaised, bvLowered };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);

    TPanelBevel BevelOuter() const { return bevelOuter; }
    void setBevelOuter(TPanelBevel value) { bevelOuter = value; }

private:
    TPanelBevel bevelOuter = TPanelBevel::bvRaised;
};

// Pixels of a picture, 0xAARRGGBB from the top row down.
struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> pixels;
};

class TImage : public TControl {
public:
    explicit TImage(TComponent* owner) : TControl(owner) {}

    const TPicture& Picture() const { return picture; }
    // Throws EformError when the pixels do not fill the picture's size.
    void setPicture(TPicture value);
    // The control takes the picture's size.
    bool AutoSize() const { return autoSize; }
    void setAutoSize(bool value);
    bool Transparent() const { return transparent; }
    void setTransparent(bool value) { transparent = value; }

private:
    TPicture picture;
    bool autoSize = false;
    bool transparent = false;
};

// Shows a page named by a URL or a local file path; the toolkit shows it.
class TWebBrowser : public TWinControl {
public:
    explicit TWebBrowser(TComponent* owner) : TWinControl(owner) {}

    // A missing file is not an error: the view shows its own page for it.
    void Navigate(std::u16string location);
    // What the last Navigate asked for; empty before the first.
    const std::u16string& LocationURL() const { return location; }

private:
    std::u16string location;
};

} // namespace tolvirak

namespace tolvirak {

enum class TmessageBoxIcon { none, error };

// A message box: a modal form centred on the screen, the title as its
// caption, the text on the label "MessageText" and the button "OKButton",
// which Enter and Esc press too; the error icon is the picture "ErrorIcon"
// left of the text. Returns mrOk, or mrCancel when the user closed the window.
TModalResult showMessageBox(TformToolkit& toolkit, const std::u16string& text,
                            const std::u16string& title,
                            TmessageBoxIcon icon = TmessageBoxIcon::none);

} // namespace tolvirak
