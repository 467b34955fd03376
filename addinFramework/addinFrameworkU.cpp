/*
 * Implements the add-in framework's model: ribbon controls that store their state and ask the host
 * to redraw through the module's OnRibbonControlChanged, command-bar controls mirrored into Word's
 * command bars, keyboard shortcuts parsed from text, and the module's connection lifecycle. The
 * user... methods, chosenInWord and posted shortcut actions all run handlers through
 * TadxCOMAddInModule::runHandler, which refuses re-entry per control and turns an escaping
 * std::exception into an error box. TadxAddinConnection makes the module through its factory, runs
 * OnCreate, then calls the module's connect, which stores Word, subscribes to selection changes
 * and, only when Word has no ribbon, puts the command bars in. Subscriptions are held by the
 * module until disconnect clears them, before the Word controls are dropped.
 */
#include "addinFramework/addinFrameworkU.h"

#include "platform/events/eventLoopU.h"
#include "platform/text/textU.h"
#include "word/wordModel.h"

#include <algorithm>
#include <stdexcept>

namespace tolvirak {

TadxRibbonControl::TadxRibbonControl(TadxCOMAddInModule& module, std::u16string id)
    : TComponent(&module), module(module), id(std::move(id)) {}

void TadxRibbonControl::invalidate() {
    // The count rises on every request, whether or not a host listens, so redrawCount reflects
    // requests rather than actual redraws.
    ++redraws;
    if (module.OnRibbonControlChanged) {
        module.OnRibbonControlChanged(*this);
    }
}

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
    // False either when the control refuses the click or when runHandler declines: no handler is
    // set, or one for this button is still running.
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
    // The state flips and a redraw is asked before the handler runs, so OnClick sees the new
    // state; the toggle stands even if runHandler skips the handler.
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
    // A negative maxLength means no limit; with maxLength 3, "abcdef" is stored as "abc". Lengths
    // count UTF-16 units.
    if (maxLength >= 0 && value.size() > static_cast<std::size_t>(maxLength)) {
        value.resize(static_cast<std::size_t>(maxLength));
    }
    text = std::move(value);
    return module.runHandler(*this, OnChange, this);
}

namespace {

// Accepts 0 to count-1 only; index 3 with count 3 throws "Ribbon item index 3 out of range".
std::size_t checkedIndex(int index, std::size_t count, const char* what) {
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        throw std::out_of_range(std::string(what) + " index " + std::to_string(index) +
                                " out of range");
    }
    return static_cast<std::size_t>(index);
}

} // namespace

const TPicture& TImageList::Picture(int index) const {
    const TPicture& picture =
        pictures[checkedIndex(index, pictures.size(), "Image list")].picture();
    // The size is checked on each access because Add checks nothing; a 32x32 picture in a 16x16
    // list is accepted by Add and throws here.
    if (picture.Width != width || picture.Height != height) {
        throw std::invalid_argument("A picture of " + std::to_string(picture.Width) + "x" +
                                    std::to_string(picture.Height) + " does not fit a list of " +
                                    std::to_string(width) + "x" + std::to_string(height));
    }
    return picture;
}

const TadxRibbonItem& TadxRibbonItems::operator[](int index) const {
    return items[checkedIndex(index, items.size(), "Ribbon item")];
}

TadxRibbonItem& TadxRibbonItems::Item(int index) {
    auto& item = items[checkedIndex(index, items.size(), "Ribbon item")];
    // The redraw is asked before returning, as the caller may change Caption or Id through the
    // reference; changes made later ask no further redraw.
    control.invalidate();
    return item;
}

TadxRibbonItem& TadxRibbonItems::Add(std::u16string id, std::u16string caption) {
    items.push_back(TadxRibbonItem{std::move(id), std::move(caption)});
    control.invalidate();
    // The reference stays valid only until the next Add or Clear, since the vector may reallocate.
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
    // Items count from 0 here, unlike the command-bar list, which counts from 1.
    if (!Enabled() || !Visible() || index < 0 || index >= items.Count()) {
        return false;
    }
    // Set directly rather than through setSelectedItemIndex, so no redraw is asked.
    selectedItemIndex = index;
    return module.runHandler(*this, OnChange, this);
}

void TImageList::setSize(int newWidth, int newHeight) {
    // Locked once any picture is held, because Picture compares each picture with width and
    // height.
    if (!pictures.empty()) {
        throw std::logic_error("The size of an image list that holds pictures cannot change");
    }
    width = newWidth;
    height = newHeight;
}

int TImageList::Add(TembeddedPngPicture picture) {
    pictures.push_back(std::move(picture));
    return Count() - 1;
}

void TadxCommandBarControl::setCaption(std::u16string value) {
    // Word is changed first: if it refuses, the exception leaves the stored caption unchanged, so
    // both stay in step. The same order holds for the two setters below.
    if (wordControl) wordControl->setCaption(value);
    caption = std::move(value);
}

void TadxCommandBarControl::setTooltipText(std::u16string value) {
    if (wordControl) wordControl->setTooltipText(value);
    tooltipText = std::move(value);
}

void TadxCommandBarControl::setEnabled(bool value) {
    if (wordControl) wordControl->setEnabled(value);
    enabled = value;
}

void TadxCommandBarControl::placeInWord(TadxCOMAddInModule&) {
    // wordControl must be set; putBarIntoWord assigns it just before calling this.
    wordControl->setCaption(caption);
    wordControl->setTooltipText(tooltipText);
    wordControl->setEnabled(enabled);
}

void TadxCommandBarButton::placeInWord(TadxCOMAddInModule& owner) {
    TadxCommandBarControl::placeInWord(owner);
    wordControl->setStyle(style);
    // An empty glyph sends no picture, leaving the Word control's own.
    if (!glyph.empty()) {
        const TPicture& picture = glyph.picture();
        wordControl->setPicture(picture.Width, picture.Height, picture.pixels);
    }
    // The module keeps the subscription until disconnect; a click in Word goes through userClicks
    // and so through the same Enabled check.
    owner.holdWordSubscription(wordControl->subscribeClick([this] { userClicks(); }));
}

void TadxCommandBarDropDownList::placeInWord(TadxCOMAddInModule& owner) {
    TadxCommandBarControl::placeInWord(owner);
    // Cleared first because a control found again by its OfficeTag may still hold entries from an
    // earlier start.
    wordControl->Clear();
    for (const auto& entry : items) {
        wordControl->AddItem(entry, 0);
    }
    wordControl->setListIndex(listIndex);
    owner.holdWordSubscription(wordControl->subscribeChange([this] { chosenInWord(); }));
}

void TadxCommandBarDropDownList::chosenInWord() {
    // Reading Word's ListIndex may throw; the error is reported and the list keeps its state.
    // userChooses then rejects 0 or an index past the entries.
    int chosen = 0;
    try {
        chosen = wordControl->ListIndex();
    } catch (const std::exception& error) {
        module.reportException(error);
        return;
    }
    userChooses(chosen);
}

bool TadxCommandBarButton::userClicks() {
    if (!Enabled()) {
        return false;
    }
    return module.runHandler(*this, OnClick, this);
}

void TadxCommandBarDropDownList::setItems(std::vector<std::u16string> entries) {
    // Word's entries are replaced, but Word's list index is not set here while the local listIndex
    // becomes 0.
    if (wordControl) {
        wordControl->Clear();
        for (const auto& entry : entries) {
            wordControl->AddItem(entry, 0);
        }
    }
    items = std::move(entries);
    listIndex = 0;
    text.clear();
}

void TadxCommandBarDropDownList::Insert(int index, std::u16string entry) {
    // index is a 0-based position from 0 to the entry count, and Word's positions count from 1,
    // hence index + 1. With entries ["b","c"], listIndex 2 ("c") and Insert(0, "a"), listIndex
    // becomes 3 and still names "c".
    if (index < 0 || static_cast<std::size_t>(index) > items.size()) {
        throw std::out_of_range("Command bar list index " + std::to_string(index) +
                                " out of range");
    }
    if (wordControl) wordControl->AddItem(entry, index + 1);
    items.insert(items.begin() + index, std::move(entry));
    if (listIndex > index) {
        ++listIndex;
    }
}

void TadxCommandBarDropDownList::setListIndex(int value) {
    // 0 clears Text; with entries ["a","b"], value 2 shows "b".
    if (value < 0 || static_cast<std::size_t>(value) > items.size()) {
        throw std::out_of_range("Command bar list index " + std::to_string(value) +
                                " out of range");
    }
    if (wordControl) wordControl->setListIndex(value);
    listIndex = value;
    text = value == 0 ? std::u16string() : items[static_cast<std::size_t>(value - 1)];
}

bool TadxCommandBarDropDownList::userChooses(int index) {
    // Choosing nothing (0) runs no OnChange.
    if (!Enabled() || index < 1 || static_cast<std::size_t>(index) > items.size()) {
        return false;
    }
    setListIndex(index);
    return module.runHandler(*this, OnChange, this);
}

TadxCommandBarControl* TadxCommandBar::Controls(int index) const {
    return controls[checkedIndex(index, controls.size(), "Command bar control")];
}

TadxRibbonGroup& TadxRibbonTab::addGroup(std::u16string groupId, std::u16string groupCaption) {
    // The returned reference stays valid only until the next addGroup.
    groups.push_back(TadxRibbonGroup{std::move(groupId), std::move(groupCaption), {}});
    return groups.back();
}

TadxRibbonTab::TadxRibbonTab(TadxCOMAddInModule& module) : TComponent(&module), module(module) {}

// No owner: the module is the root that owns and frees its components.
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
    // A linear search; when Ids repeat, the control made first is found.
    const auto found =
        std::find_if(ribbonControls.begin(), ribbonControls.end(),
                     [&](const TadxRibbonControl* control) { return control->Id() == id; });
    return found == ribbonControls.end() ? nullptr : *found;
}

namespace {

// An exception's message as text; bytes that are not UTF-8 show as U+FFFD.
std::u16string messageText(const std::string& message) {
    // When decoding fails, each byte is handled alone: ASCII is kept and every byte from 0x80 up
    // becomes U+FFFD, so two bad bytes give two replacement characters.
    auto text = decodeUtf8(message);
    if (!text) {
        text = std::u16string();
        for (const char byte : message) {
            *text +=
                static_cast<unsigned char>(byte) < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD';
        }
    }
    return *text;
}

} // namespace

std::u16string TadxCOMAddInModule::errorBoxText(const std::string& message) const {
    // An empty add-in name gives text that starts with " error:".
    return addInName + u" error: the add-in has fired an exception.\r\n" + messageText(message);
}

void TadxCOMAddInModule::reportException(const std::exception& error) {
    showErrorBox(errorBoxText(error.what()));
}

void TadxCOMAddInModule::holdWordSubscription(TadxWordSubscription subscription) {
    wordSubscriptions.push_back(std::move(subscription));
}

void TadxCOMAddInModule::connect(std::shared_ptr<TWordApplication> application) {
    wordApp = std::move(application);
    // Reset first; a null application returns with no command bars put in.
    wordHasRibbon = false;
    if (!wordApp) {
        return;
    }
    try {
        // Known first: Word's events failing to connect do not make a Word
        // with the ribbon get the command bars.
        wordHasRibbon = wordVersionHasRibbon(wordApp->Version());
        for (int i = 0; i < ComponentCount(); ++i) {
            // Each TadxWordAppEvents component gets its own subscription.
            auto* events = dynamic_cast<TadxWordAppEvents*>(Components(i));
            if (!events) continue;
            holdWordSubscription(wordApp->subscribeWindowSelectionChange(
                [this, events](const std::shared_ptr<TWordSelection>& selection) {
                    // Keyed by the events component, so a selection change raised during its own
                    // handler is dropped. The selection is captured by reference and used only
                    // during the call.
                    runHandler(
                        *events,
                        [events, &selection](TObject* sender) {
                            if (events->OnWindowSelectionChange) {
                                events->OnWindowSelectionChange(sender, selection);
                            }
                        },
                        events);
                }));
        }
    } catch (const std::exception& error) {
        reportException(error);
    }
    // Reached after a caught exception too: if Version threw, wordHasRibbon is still false and the
    // command bars go in.
    if (!wordHasRibbon) {
        putCommandBarsIntoWord();
    }
}

void TadxCOMAddInModule::putCommandBarsIntoWord() {
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* bar = dynamic_cast<TadxCommandBar*>(Components(i));
        if (!bar) continue;
        try {
            // Each bar has its own try, so one refused bar does not stop the rest.
            putBarIntoWord(*wordApp, *bar);
        } catch (const std::exception& error) {
            reportException(error);
        }
    }
}

void TadxCOMAddInModule::putBarIntoWord(TWordApplication& application, TadxCommandBar& bar) {
    const bool contextMenu = dynamic_cast<TadxContextMenu*>(&bar) != nullptr;
    const auto bars = application.CommandBars();
    auto wordBar = bars->Item(bar.CommandBarName());
    if (!wordBar) {
        // Context menus must already exist in Word; a missing toolbar is added at the top and
        // shown.
        if (contextMenu) {
            throw std::runtime_error("Word has no context menu \"" +
                                     encodeUtf8(bar.CommandBarName()) + "\"");
        }
        wordBar = bars->Add(bar.CommandBarName(), msoBarTop, false);
        wordBar->setVisible(true);
    }
    if (!contextMenu) {
        // Protection is applied only to the add-in's own bars, not to Word's context menus.
        wordBar->setProtection(bar.Protection());
    }
    for (int i = 0; i < bar.ControlCount(); ++i) {
        TadxCommandBarControl& control = *bar.Controls(i);
        // A control that an earlier start left in Word is taken again.
        auto wordControl =
            control.OfficeTag().empty() ? nullptr : wordBar->FindControl(control.OfficeTag());
        if (!wordControl) {
            const int type = dynamic_cast<TadxCommandBarDropDownList*>(&control)
                                 ? msoControlDropdown
                                 : msoControlButton;
            // Position i + 1 keeps bar order while the Word bar has more than i controls: i = 0
            // with 3 controls gives 1. Context menus and positions past the end pass 0.
            const int before = !contextMenu && i < wordBar->ControlCount() ? i + 1 : 0;
            wordControl = wordBar->AddControl(type, before, control.Temporary());
            // Only a newly added control is tagged, so the next start can find it.
            wordControl->setTag(control.OfficeTag());
        }
        control.wordControl = std::move(wordControl);
        control.placeInWord(*this);
    }
}

void TadxCOMAddInModule::disconnect() {
    // Cleared first so Word's events stop reaching controls whose Word controls are about to be
    // dropped.
    wordSubscriptions.clear();
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* bar = dynamic_cast<TadxCommandBar*>(Components(i));
        if (!bar) continue;
        for (int j = 0; j < bar->ControlCount(); ++j) {
            TadxCommandBarControl& control = *bar->Controls(j);
            if (!control.wordControl) continue;
            // Only temporary controls are deleted; the others stay in Word. Only EwordCallRefused
            // is caught; any other exception leaves disconnect early.
            if (control.Temporary()) {
                try {
                    control.wordControl->Delete();
                } catch (const EwordCallRefused&) {
                    // Word discards temporary controls when it closes anyway.
                }
            }
            control.wordControl.reset();
        }
    }
    wordHasRibbon = false;
    wordApp.reset();
}

void TadxCOMAddInModule::showErrorBox(std::u16string text) {
    // Recorded whether or not a host listens.
    errorBoxes.push_back(text);
    if (OnShowErrorBox) {
        OnShowErrorBox(text);
    }
}

void TadxCOMAddInModule::runCreationHandler() {
    if (!OnCreate) {
        return;
    }
    try {
        // A copy keeps the function alive if OnCreate is reassigned while it runs. The error box
        // shows the bare message, without errorBoxText's prefix.
        const TNotifyEvent handler = OnCreate;
        handler(this);
    } catch (const std::exception& error) {
        showErrorBox(messageText(error.what()));
    }
}

bool TadxCOMAddInModule::keyDown(TadxKeyDownEventArgs args) {
    const auto flags = static_cast<std::uint32_t>(args.KeyStrokeFlags);
    // True lets the key go on to Word; releases always pass through.
    if ((flags & keyStrokeReleased) != 0) {
        return true;
    }
    const bool repeat = (flags & keyStrokeWasDown) != 0;
    if (handleShortcuts) {
        for (int i = 0; i < ComponentCount(); ++i) {
            auto* shortcut = dynamic_cast<TadxKeyboardShortcut*>(Components(i));
            // The first matching shortcut in component order takes the key.
            if (shortcut && shortcut->matches(args)) {
                // Held down, the shortcut keeps its key but acts once.
                if (!repeat) {
                    postShortcutAction(*shortcut);
                }
                // False even on auto-repeat, so a held shortcut key never reaches Word.
                return false;
            }
        }
    }
    if (repeat || !OnKeyDown) {
        return true;
    }
    // args is the module's own copy; Handled starts false so only OnKeyDown can keep the key from
    // Word.
    args.Handled = false;
    try {
        const TadxKeyDownEvent handler = OnKeyDown;
        handler(this, args);
    } catch (...) {
        return true;
    }
    return !args.Handled;
}

void TadxCOMAddInModule::postShortcutAction(TadxKeyboardShortcut& shortcut) {
    // The action runs later from the event loop, not inside the key handling. The weak_ptr expires
    // when the shortcut's lifetime dies with it, so a queued action for a destroyed shortcut is
    // dropped before target is touched.
    TeventLoop::current().post(
        [this, target = &shortcut, alive = std::weak_ptr<int>(shortcut.lifetime)] {
            if (!alive.expired()) {
                runHandler(*target, target->OnAction, target);
            }
        });
}

TadxKeyboardShortcut::TadxKeyboardShortcut(TadxCOMAddInModule& module) : TComponent(&module) {}

void TadxKeyboardShortcut::setShortcutText(std::u16string value) {
    bool hasCtrl = false;
    bool hasAlt = false;
    bool hasShift = false;
    int key = 0;
    const auto refuse = [&] {
        throw std::invalid_argument("Not a keyboard shortcut: \"" + encodeUtf8(value) + "\"");
    };
    std::size_t start = 0;
    for (;;) {
        // find gives npos for the last part, and min turns that into the end. Empty parts, as in
        // "Ctrl++T", "Ctrl+" or "", are refused below.
        const std::size_t end = std::min(value.find(u'+', start), value.size());
        std::u16string part = value.substr(start, end - start);
        // ASCII-only uppercasing, so "ctrl+t" parses like "CTRL+T".
        for (char16_t& unit : part) {
            if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
        }
        bool* modifier = part == u"CTRL"    ? &hasCtrl
                         : part == u"ALT"   ? &hasAlt
                         : part == u"SHIFT" ? &hasShift
                                            : nullptr;
        if (modifier) {
            // Refuses a repeated modifier ("Ctrl+Ctrl+T") and a modifier after the key ("T+Ctrl").
            if (*modifier || key != 0) refuse();
            *modifier = true;
        } else {
            if (key != 0) refuse();
            if (part.size() == 1 &&
                ((part[0] >= u'A' && part[0] <= u'Z') || (part[0] >= u'0' && part[0] <= u'9'))) {
                // A letter's or digit's virtual key equals its uppercase character code: 'T' gives
                // 0x54.
                key = part[0];
            } else if (part.size() >= 2 && part.size() <= 3 && part[0] == u'F') {
                int number = 0;
                for (std::size_t i = 1; i < part.size(); ++i) {
                    if (part[i] < u'0' || part[i] > u'9') refuse();
                    number = number * 10 + (part[i] - u'0');
                }
                // Refuses "F0", "F25" and leading zeros such as "F01". F1 maps to 0x70, F12 to
                // 0x7B, F24 to 0x87.
                if (number < 1 || number > 24 || part[1] == u'0') refuse();
                key = 0x70 + number - 1;
            } else {
                refuse();
            }
        }
        if (end == value.size()) break;
        start = end + 1;
    }
    // Modifiers alone, such as "Ctrl+Shift", are refused.
    if (key == 0) refuse();
    // Fields are stored only after the whole text parses, so a refused text leaves the earlier
    // shortcut working.
    shortcutText = std::move(value);
    virtualKey = key;
    ctrl = hasCtrl;
    alt = hasAlt;
    shift = hasShift;
}

bool TadxKeyboardShortcut::matches(const TadxKeyDownEventArgs& args) const {
    // Modifiers must match exactly: Ctrl+Shift+T does not match "Ctrl+T". A shortcut never given
    // text has virtualKey 0 and never matches.
    return virtualKey != 0 && args.VirtualKey == virtualKey && args.Ctrl == ctrl &&
           args.Alt == alt && args.Shift == shift;
}

TadxAddinConnection::TadxAddinConnection(TmoduleFactory makeModule)
    : makeModule(std::move(makeModule)) {}

TadxAddinConnection::~TadxAddinConnection() {
    // Disconnecting here takes the temporary controls out of Word before the module is freed.
    disconnect();
}

void TadxAddinConnection::connect(std::shared_ptr<TWordApplication> application) {
    if (current) {
        throw std::logic_error("The add-in is connected already");
    }
    auto made = makeModule();
    if (!made) {
        throw std::logic_error("The add-in's factory made no module");
    }
    // OnCreate runs while WordApp is still null. current is set only after connect returns, so an
    // exception there discards the module and leaves the connection unconnected.
    made->runCreationHandler();
    made->connect(std::move(application));
    current = std::move(made);
}

void TadxAddinConnection::disconnect() {
    // Moved out first, so module() is already null while the module disconnects; it is freed at
    // the end of the if.
    if (auto gone = std::move(current)) {
        gone->disconnect();
    }
}

bool TadxAddinConnection::keyDown(const TadxKeyDownEventArgs& args) {
    // Without a module, every key goes on to Word.
    return current ? current->keyDown(args) : true;
}

bool TadxCOMAddInModule::runHandler(const TComponent& control, const TNotifyEvent& handler,
                                    TObject* sender) {
    // runningHandlers is a stack of controls whose handlers are running; a handler may start
    // another control's handler, but not its own control's again.
    if (!handler || std::find(runningHandlers.begin(), runningHandlers.end(), &control) !=
                        runningHandlers.end()) {
        return false;
    }
    runningHandlers.push_back(&control);
    // The destructor pops the entry even when a non-std exception escapes the handler.
    struct Tdone {
        std::vector<const TComponent*>& running;
        ~Tdone() { running.pop_back(); }
    } done{runningHandlers};
    try {
        // A copy, so the handler may reassign its own event while running.
        const TNotifyEvent copy = handler;
        copy(sender);
    } catch (const std::exception& error) {
        showErrorBox(errorBoxText(error.what()));
    }
    // True even when the handler threw, since it did run.
    return true;
}

} // namespace tolvirak
