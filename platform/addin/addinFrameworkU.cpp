#include "addinFrameworkU.h"

#include "textU.h"

#include <algorithm>
#include <stdexcept>

namespace tolvirak {

TadxRibbonControl::TadxRibbonControl(TadxCOMAddInModule& module, std::u16string id)
    : TComponent(&module), module(module), id(std::move(id)) {}

void TadxRibbonControl::setCaption(std::u16string value) {
    caption = std::move(value);
    invalidate();
}

void TadxRibbonControl::setEnabled(bool value) {
    enabled = value;
    invalidate();
}

void TadxRibbonControl::setVisible(bool value) {
    visible = value;
    invalidate();
}

void TadxRibbonControl::setImageIndex(int value) {
    imageIndex = value;
    invalidate();
}

bool TadxRibbonButton::userClicks() {
    if (!Enabled() || !Visible()) {
        return false;
    }
    return module.runHandler(*this, OnClick, this);
}

void TadxRibbonCheckBox::setPressed(bool value) {
    pressed = value;
    invalidate();
}

bool TadxRibbonCheckBox::userClicks() {
    if (!Enabled() || !Visible()) {
        return false;
    }
    pressed = !pressed;
    invalidate();
    return module.runHandler(*this, OnClick, this);
}

void TadxRibbonEditBox::setText(std::u16string value) {
    text = std::move(value);
    invalidate();
}

bool TadxRibbonEditBox::userEntersText(std::u16string value) {
    if (!Enabled() || !Visible()) {
        return false;
    }
    if (maxLength >= 0 && value.size() > static_cast<std::size_t>(maxLength)) {
        value.resize(static_cast<std::size_t>(maxLength));
    }
    text = std::move(value);
    return module.runHandler(*this, OnChange, this);
}

namespace {

std::size_t checkedIndex(int index, std::size_t count, const char* what) {
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        throw std::out_of_range(std::string(what) + " index " + std::to_string(index) +
                                " out of range");
    }
    return static_cast<std::size_t>(index);
}

} // namespace

const TadxRibbonItem& TadxRibbonItems::operator[](int index) const {
    return items[checkedIndex(index, items.size(), "Ribbon item")];
}

TadxRibbonItem& TadxRibbonItems::Item(int index) {
    auto& item = items[checkedIndex(index, items.size(), "Ribbon item")];
    control.invalidate();
    return item;
}

TadxRibbonItem& TadxRibbonItems::Add(std::u16string id, std::u16string caption) {
    items.push_back(TadxRibbonItem{std::move(id), std::move(caption)});
    control.invalidate();
    return items.back();
}

void TadxRibbonItems::Clear() {
    items.clear();
    control.invalidate();
}

TadxRibbonDropDown::TadxRibbonDropDown(TadxCOMAddInModule& module, std::u16string id)
    : TadxRibbonControl(module, std::move(id)), items(*this) {}

void TadxRibbonDropDown::setSelectedItemIndex(int value) {
    selectedItemIndex = value;
    invalidate();
}

bool TadxRibbonDropDown::userPicks(int index) {
    if (!Enabled() || !Visible() || index < 0 || index >= items.Count()) {
        return false;
    }
    selectedItemIndex = index;
    return module.runHandler(*this, OnChange, this);
}

bool TadxCommandBarButton::userClicks() {
    if (!Enabled()) {
        return false;
    }
    return module.runHandler(*this, OnClick, this);
}

void TadxCommandBarDropDownList::setItems(std::vector<std::u16string> entries) {
    items = std::move(entries);
    listIndex = 0;
    text.clear();
}

void TadxCommandBarDropDownList::Insert(int index, std::u16string entry) {
    if (index < 0 || static_cast<std::size_t>(index) > items.size()) {
        throw std::out_of_range("Command bar list index " + std::to_string(index) +
                                " out of range");
    }
    items.insert(items.begin() + index, std::move(entry));
    if (listIndex > index) {
        ++listIndex;
    }
}

void TadxCommandBarDropDownList::setListIndex(int value) {
    if (value < 0 || static_cast<std::size_t>(value) > items.size()) {
        throw std::out_of_range("Command bar list index " + std::to_string(value) +
                                " out of range");
    }
    listIndex = value;
    text = value == 0 ? std::u16string() : items[static_cast<std::size_t>(value - 1)];
}

bool TadxCommandBarDropDownList::userChooses(int index) {
    if (!Enabled() || index < 1 || static_cast<std::size_t>(index) > items.size()) {
        return false;
    }
    setListIndex(index);
    return module.runHandler(*this, OnChange, this);
}

TadxCommandBarControl* TadxCommandBar::Controls(int index) const {
    return controls[checkedIndex(index, controls.size(), "Command bar control")];
}

TadxCOMAddInModule::TadxCOMAddInModule(TformToolkit* toolkit) : TComponent(nullptr) {
    setToolkit(toolkit);
}

TformToolkit& TadxCOMAddInModule::formToolkit() const {
    TformToolkit* toolkit = Toolkit();
    if (!toolkit) {
        throw std::logic_error("The add-in module has no form toolkit");
    }
    return *toolkit;
}

TadxCOMAddInModule::~TadxCOMAddInModule() = default;

TadxRibbonControl* TadxCOMAddInModule::FindRibbonControl(std::u16string_view id) const {
    const auto found =
        std::find_if(ribbonControls.begin(), ribbonControls.end(),
                     [&](const TadxRibbonControl* control) { return control->Id() == id; });
    return found == ribbonControls.end() ? nullptr : *found;
}

std::u16string TadxCOMAddInModule::errorBoxText(const std::string& message) const {
    auto text = decodeUtf8(message);
    if (!text) {
        text = std::u16string();
        for (const char byte : message) {
            *text +=
                static_cast<unsigned char>(byte) < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD';
        }
    }
    return addInName + u" error: the add-in has fired an exception.\r\n" + *text;
}

bool TadxCOMAddInModule::runHandler(const TComponent& control, const TNotifyEvent& handler,
                                    TObject* sender) {
    if (!handler || std::find(runningHandlers.begin(), runningHandlers.end(), &control) !=
                        runningHandlers.end()) {
        return false;
    }
    runningHandlers.push_back(&control);
    struct Tdone {
        std::vector<const TComponent*>& running;
        ~Tdone() { running.pop_back(); }
    } done{runningHandlers};
    try {
        const TNotifyEvent copy = handler;
        copy(sender);
    } catch (const std::exception& error) {
        const auto text = errorBoxText(error.what());
        errorBoxes.push_back(text);
        if (OnShowErrorBox) {
            OnShowErrorBox(text);
        }
    }
    return true;
}

} // namespace tolvirak
