/*
 * Implements simple form controls, namely labels, buttons, edit boxes, string lists, combo boxes,
 * check boxes, images and a browser, plus a modal message box built from them. Setters store a
 * value and call notify with the kind of change; labels and combo boxes also resize themselves
 * through the toolkit. The user methods act as a person would: they return false and change
 * nothing when canBeReached says the control cannot be used, otherwise they change state and fire
 * OnClick, OnChange, OnDropDown or OnCloseUp as the action would. TStrings reports each Add or
 * Clear to its combo box through the changed callback.
 */
#include "platform/forms/controlsU.h"

#include <algorithm>
#include <string>

namespace tolvirak {

// ---- TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner) {
    setColor(clBtnFace);
}

void TLabel::setCaption(std::u16string value) {
    caption = std::move(value);
    // adjustBounds runs before notify, so the change is reported with the new size already in
    // place.
    adjustBounds();
    notify(TcontrolChange::text);
}

void TLabel::setAutoSize(bool value) {
    autoSize = value;
    adjustBounds();
}

void TLabel::setWordWrap(bool value) {
    wordWrap = value;
    adjustBounds();
}

void TLabel::setAlignment(TAlignment value) {
    alignment = value;
    adjustBounds();
}

namespace {

// The caption's lines: a carriage return, a line feed or the two together
// each end one.
std::vector<std::u16string> captionLines(const std::u16string& caption) {
    // Starting with one empty line, an empty caption gives one empty line and a trailing break
    // gives an extra one; e.g. "a\r\nb\n" gives "a", "b" and "".
    std::vector<std::u16string> lines(1);
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char16_t unit = caption[i];
        if (unit == u'\r' || unit == u'\n') {
            if (unit == u'\r' && i + 1 < caption.size() && caption[i + 1] == u'\n') {
                ++i;
            }
            lines.emplace_back();
        } else {
            lines.back() += unit;
        }
    }
    return lines;
}

} // namespace

// Greedy wrapping on spaces: words join a line while the measured text fits Width; a word wider
// than the label gets a line of its own and is not broken. Runs of spaces give empty words, which
// keep those spaces in the line.
std::vector<std::u16string> TLabel::wrappedLines() const {
    std::vector<std::u16string> paragraphs = captionLines(caption);
    if (!wordWrap) {
        return paragraphs;
    }
    TtextMeasurer& measurer = requireToolkit().textMeasurer();
    std::vector<std::u16string> lines;
    for (const std::u16string& paragraph : paragraphs) {
        std::u16string line;
        std::size_t start = 0;
        // <= lets the last word, or the empty word of an empty paragraph, still be taken; start
        // then passes the end and the loop stops.
        while (start <= paragraph.size()) {
            std::size_t blank = paragraph.find(u' ', start);
            if (blank == std::u16string::npos) {
                blank = paragraph.size();
            }
            const std::u16string word = paragraph.substr(start, blank - start);
            const std::u16string longer = line.empty() ? word : line + u" " + word;
            // The first word of a line is taken whatever its width.
            if (!line.empty() && measurer.textExtent(Font(), longer).width > Width()) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            start = blank + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

// With wordWrap only the height changes, since the width is what lines wrap to; otherwise the
// width becomes the widest line's and the height the line height times the line count.
void TLabel::adjustBounds() {
    if (!autoSize) {
        return;
    }
    TtextMeasurer& measurer = requireToolkit().textMeasurer();
    // The height of empty text serves as the height of one line.
    const int lineHeight = measurer.textExtent(Font(), u"").height;
    const std::vector<std::u16string> lines = wrappedLines();
    const int height = lineHeight * static_cast<int>(lines.size());
    if (wordWrap) {
        setHeight(height);
        return;
    }
    int width = 0;
    for (const std::u16string& line : lines) {
        width = std::max(width, measurer.textExtent(Font(), line).width);
    }
    // Right-justified text in a left-to-right label, or left-justified in a right-to-left one,
    // keeps its right edge: e.g. Left 100, Width 80 and a new width of 50 give Left 130.
    const bool readsFromRight =
        (alignment == TAlignment::taRightJustify) != (BiDiMode() == TBiDiMode::bdRightToLeft);
    const int newLeft =
        readsFromRight && alignment != TAlignment::taCenter ? Left() + Width() - width : Left();
    // A single line takes the height measured for the caption itself.
    setBounds(newLeft, Top(), width,
              lines.size() == 1 ? measurer.textExtent(Font(), caption).height : height);
}

void TLabel::Click() {
    if (OnClick) {
        OnClick(this);
    }
}

bool TLabel::userClicks() {
    if (!canBeReached()) {
        return false;
    }
    Click();
    return true;
}

// ---- TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) {}

void TButton::setCaption(std::u16string value) {
    caption = std::move(value);
    notify(TcontrolChange::text);
}

void TButton::Click() {
    // The form's modal result is set before OnClick runs, so the handler already sees it.
    if (modalResult != mrNone) {
        if (TForm* form = parentForm()) {
            form->setModalResult(modalResult);
        }
    }
    if (OnClick) {
        OnClick(this);
    }
}

bool TButton::userClicks() {
    if (!canBeReached()) {
        return false;
    }
    takeFocusFromUser();
    Click();
    return true;
}

// ---- TEdit

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
    setColor(clWhite);
}

void TEdit::setText(std::u16string value) {
    text = std::move(value);
    notify(TcontrolChange::text);
}

bool TEdit::userTypes(std::u16string value) {
    if (!canBeReached()) {
        return false;
    }
    takeFocusFromUser();
    setText(std::move(value));
    return true;
}

// ---- TStrings

void TStrings::Add(std::u16string value) {
    strings.push_back(std::move(value));
    if (changed) {
        changed();
    }
}

void TStrings::Clear() {
    strings.clear();
    if (changed) {
        changed();
    }
}

// ---- TComboBox

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
    setColor(clWhite);
    // Any Add or Clear on items re-checks itemIndex and reports the change.
    items.changed = [this] { itemsChanged(); };
    updateHeight();
}

void TComboBox::itemsChanged() {
    // Clearing the list drops the selection to -1; adding keeps it.
    if (itemIndex >= items.Count()) {
        itemIndex = -1;
    }
    notify(TcontrolChange::items);
}

void TComboBox::setItemIndex(int value) {
    // An out-of-range index, e.g. 5 in a three-item list, selects nothing instead of failing.
    itemIndex = value >= 0 && value < items.Count() ? value : -1;
    notify(TcontrolChange::state);
}

std::u16string TComboBox::Text() const {
    return itemIndex >= 0 ? items.Strings(itemIndex) : std::u16string();
}

void TComboBox::setItemHeight(int value) {
    itemHeight = value;
    updateHeight();
}

void TComboBox::updateHeight() {
    // Without a toolkit the height stays as it was.
    if (TformToolkit* toolkit = Toolkit()) {
        setHeight(toolkit->comboBoxHeight(Font(), itemHeight));
    }
}

bool TComboBox::userOpensList() {
    // Opening a list that is already open does nothing and returns false.
    if (!canBeReached() || droppedDown) {
        return false;
    }
    takeFocusFromUser();
    droppedDown = true;
    if (OnDropDown) {
        OnDropDown(this);
    }
    return true;
}

bool TComboBox::userClosesList() {
    if (!droppedDown) {
        return false;
    }
    droppedDown = false;
    if (OnCloseUp) {
        OnCloseUp(this);
    }
    return true;
}

bool TComboBox::userSelects(int index) {
    if (!canBeReached() || index < 0 || index >= items.Count()) {
        return false;
    }
    takeFocusFromUser();
    // Taken before the assignment, so choosing the selected item again fires no OnChange.
    const bool changes = index != itemIndex;
    itemIndex = index;
    notify(TcontrolChange::state);
    // An open list with autoCloseUp closes, firing OnCloseUp, before OnChange.
    if (droppedDown && autoCloseUp) {
        userClosesList();
    }
    if (changes && OnChange) {
        OnChange(this);
    }
    return true;
}

// Unlike userSelects, the list is opened if closed and then closed, so OnDropDown and OnCloseUp
// fire around the change.
bool TComboBox::userPicks(int index) {
    if (!canBeReached() || index < 0 || index >= items.Count()) {
        return false;
    }
    if (!droppedDown) {
        userOpensList();
    }
    // A click in the open list closes it before the selection is reported.
    const bool changes = index != itemIndex;
    itemIndex = index;
    notify(TcontrolChange::state);
    userClosesList();
    if (changes && OnChange) {
        OnChange(this);
    }
    return true;
}

bool TComboBox::userTypesKey(char16_t key) {
    if (!canBeReached()) {
        return false;
    }
    takeFocusFromUser();
    if (autoDropDown && !droppedDown) {
        userOpensList();
    }
    const int count = items.Count();
    // Looks after the current item, wrapping round, for the first whose text starts with key
    // exactly; e.g. three items with item 2 selected try 0, 1, 2, and -1 starts at 0. An empty
    // list skips the loop, so the modulo never divides by zero; no match still returns true.
    for (int step = 1; step <= count; ++step) {
        const int candidate = (itemIndex + step + count) % count;
        if (!items.Strings(candidate).empty() && items.Strings(candidate).front() == key) {
            const bool changes = candidate != itemIndex;
            itemIndex = candidate;
            notify(TcontrolChange::state);
            if (changes && OnChange) {
                OnChange(this);
            }
            break;
        }
    }
    return true;
}

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {}

void TCheckBox::setCaption(std::u16string value) {
    caption = std::move(value);
    notify(TcontrolChange::text);
}

void TCheckBox::setChecked(bool value) {
    // Setting the same value does nothing, so OnClick fires only on a real change, whether from
    // code or the user.
    if (checked == value) {
        return;
    }
    checked = value;
    notify(TcontrolChange::state);
    if (OnClick) {
        OnClick(this);
    }
}

bool TCheckBox::userClicks() {
    if (!canBeReached()) {
        return false;
    }
    takeFocusFromUser();
    setChecked(!checked);
    return true;
}

// ---- TPanel

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {}

// ---- TImage

void TImage::setPicture(TPicture value) {
    // pixels must hold exactly Width times Height values; e.g. 32 x 32 needs 1024.
    if (value.Width < 0 || value.Height < 0 ||
        value.pixels.size() !=
            static_cast<std::size_t>(value.Width) * static_cast<std::size_t>(value.Height)) {
        throw EformError("Picture of " + std::to_string(value.Width) + " x " +
                         std::to_string(value.Height) + " pixels given " +
                         std::to_string(value.pixels.size()) + " pixels for \"" + Name() + "\"");
    }
    picture = std::move(value);
    if (autoSize) {
        setBounds(Left(), Top(), picture.Width, picture.Height);
    }
    notify(TcontrolChange::other);
}

void TImage::setAutoSize(bool value) {
    autoSize = value;
    if (autoSize) {
        setBounds(Left(), Top(), picture.Width, picture.Height);
    }
}

// ---- TWebBrowser

void TWebBrowser::Navigate(std::u16string value) {
    location = std::move(value);
    if (TformToolkit* toolkit = Toolkit()) {
        toolkit->browserNavigates(*this, location);
    }
}

} // namespace tolvirak

namespace tolvirak {

namespace {

// A red disc with a white cross, 32 x 32.
TPicture errorIconPicture() {
    constexpr int size = 32;
    TPicture picture{size, size, std::vector<std::uint32_t>(size * size, 0)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // dx and dy are twice the offset of the pixel's centre from the image centre, so the
            // disc test compares with size squared: pixel (0, 0) gives -31, -31 and 1922 > 1024,
            // so it stays 0.
            const int dx = 2 * x + 1 - size;
            const int dy = 2 * y + 1 - size;
            if (dx * dx + dy * dy > size * size) {
                continue;
            }
            // These are the pixels with |x - y| <= 1 or |x + y - 31| <= 1, the two diagonals of
            // the image.
            const bool cross = (dx - dy <= 3 && dy - dx <= 3) || (dx + dy <= 3 && -dx - dy <= 3);
            // The cross stops inside a circle of doubled radius 18, against 32 for the disc.
            const bool inside = dx * dx + dy * dy <= (size - 14) * (size - 14);
            picture.pixels[static_cast<std::size_t>(y * size + x)] =
                cross && inside ? 0xFFFFFFFF : 0xFFD02020;
        }
    }
    return picture;
}

} // namespace

// Lays out an optional 32 x 32 error icon, a word-wrapped message and a centred OK button, sizes
// the box to fit them, then runs it modally and returns its modal result.
TModalResult showMessageBox(TformToolkit& toolkit, const std::u16string& text,
                            const std::u16string& title, TmessageBoxIcon icon) {
    TForm box(nullptr, toolkit);
    box.setName("MessageBox");
    box.setCaption(title);
    box.setBorderStyle(TFormBorderStyle::bsDialog);
    box.setPosition(TPosition::poScreenCenter);
    int textLeft = 16;
    if (icon == TmessageBoxIcon::error) {
        auto* image = new TImage(&box);
        image->setName("ErrorIcon");
        image->setParent(&box);
        image->setBounds(16, 16, 32, 32);
        image->setPicture(errorIconPicture());
        textLeft += 32 + 12;
    }
    auto* message = new TLabel(&box);
    message->setName("MessageText");
    message->setParent(&box);
    message->setLeft(textLeft);
    message->setTop(16);
    // Lines wrap at half the screen's width, and the label takes the width
    // of its longest line.
    message->setWordWrap(true);
    message->setWidth(std::max(toolkit.screenSize().width / 2, 180));
    // autoSize is on before the caption arrives, so setCaption sizes the label's height from the
    // wrapped lines.
    message->setAutoSize(true);
    message->setCaption(text);
    int textWidth = 0;
    for (const std::u16string& line : message->wrappedLines()) {
        textWidth =
            std::max(textWidth, toolkit.textMeasurer().textExtent(message->Font(), line).width);
    }
    // The label then narrows to its longest wrapped line, so a short message gives a narrow box.
    message->setWidth(textWidth);
    auto* ok = new TButton(&box);
    ok->setName("OKButton");
    ok->setParent(&box);
    ok->setCaption(u"OK");
    ok->setModalResult(mrOk);
    ok->setDefault(true);
    ok->setCancel(true);
    // At least 180 wide; e.g. the icon (textLeft 60) and a 200-wide message give 276.
    const int width = std::max(textLeft + message->Width() + 16, 180);
    const int contentBottom =
        std::max(message->Top() + message->Height(), icon == TmessageBoxIcon::error ? 16 + 32 : 0);
    // A 75 x 25 button, centred, 16 below whichever ends lower, the text or the icon.
    ok->setBounds((width - 75) / 2, contentBottom + 16, 75, 25);
    box.setClientSize(width, ok->Top() + ok->Height() + 12);
    box.setActiveControl(ok);
    return box.ShowModal();
}

} // namespace tolvirak
