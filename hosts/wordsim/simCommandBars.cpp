/*
 * Models Word's command bars in memory. One shared TsimBarsState holds the bars and an entry hook.
 * The collection, bar and control wrappers each hold that state and the TsimBar or TsimBarControl
 * they stand for. Every wrapper member first calls the hook, then checks that its target is still
 * live and that its arguments are valid, and throws EwordCallRefused otherwise.
 * TsimCommandBarStore builds the starting bars or copies kept ones, and kept() takes a snapshot of
 * what persists. It also plays the user's clicks and list choices, raising the handlers that
 * subscriptions keep alive through weak pointers.
 */
#include "hosts/wordsim/simCommandBars.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tolvirak::wordsim {

// The store and every wrapper share this state, so a bar added through any wrapper is seen by all
// of them.
struct TsimBarsState {
    std::vector<std::shared_ptr<TsimBar>> bars;
    std::function<void(const char*)> enter;

    // This runs before each member's own checks, so the hook sees refused calls too.
    void call(const char* member) const {
        if (enter) enter(member);
    }
};

namespace {

[[noreturn]] void refuse(const char* member, const std::string& reason) {
    throw EwordCallRefused(member, reason);
}

// Names must match exactly; returns nullptr when no bar has the name.
std::shared_ptr<TsimBar> findBarIn(const TsimBarsState& state, std::u16string_view name) {
    for (const auto& bar : state.bars) {
        if (bar->name == name) return bar;
    }
    return nullptr;
}

// Calls the handlers still held, on a copy, as a handler may drop its own.
void raise(const std::vector<std::weak_ptr<const std::function<void()>>>& handlers) {
    // Locking first keeps each handler alive through its own call even if its subscription is
    // dropped meanwhile. Handlers whose subscriptions are already gone are skipped.
    std::vector<std::shared_ptr<const std::function<void()>>> live;
    for (const auto& handler : handlers) {
        if (auto held = handler.lock()) live.push_back(std::move(held));
    }
    for (const auto& handler : live) {
        (*handler)();
    }
}

TWordSubscription subscribe(std::vector<std::weak_ptr<const std::function<void()>>>& handlers,
                            std::function<void()> handler) {
    // The list keeps only weak pointers and the returned subscription owns the handler, so
    // dropping every copy of it unsubscribes. Expired entries are pruned here, on the next
    // subscribe, not when they expire.
    auto held = std::make_shared<const std::function<void()>>(std::move(handler));
    std::erase_if(handlers, [](const auto& weak) { return weak.expired(); });
    handlers.push_back(held);
    return held;
}

// Several wrappers may share one TsimBarControl, so a Delete through one of them makes the others
// refuse every later call.
class TsimControlObject final : public TWordCommandBarControl {
public:
    TsimControlObject(std::shared_ptr<TsimBarsState> state, std::shared_ptr<TsimBar> bar,
                      std::shared_ptr<TsimBarControl> control)
        : state(std::move(state)), bar(std::move(bar)), control(std::move(control)) {}

    int Type() override { return enter("CommandBarControl.Type").type; }
    std::u16string Caption() override { return enter("CommandBarControl.Caption").caption; }
    void setCaption(const std::u16string& caption) override {
        enter("CommandBarControl.setCaption").caption = caption;
    }
    std::u16string TooltipText() override {
        return enter("CommandBarControl.TooltipText").tooltipText;
    }
    void setTooltipText(const std::u16string& text) override {
        enter("CommandBarControl.setTooltipText").tooltipText = text;
    }
    std::u16string Tag() override { return enter("CommandBarControl.Tag").tag; }
    void setTag(const std::u16string& tag) override { enter("CommandBarControl.setTag").tag = tag; }
    int Style() override { return button("CommandBarButton.Style").style; }
    void setStyle(int style) override {
        auto& made = button("CommandBarButton.setStyle");
        // The type check in button() runs first, so a list control is refused as not a button
        // whatever style is given.
        if (style < msoButtonAutomatic || style > msoButtonIconAndCaption) {
            refuse("CommandBarButton.setStyle", "style " + std::to_string(style) + " is not valid");
        }
        made.style = style;
    }
    void setPicture(int width, int height, const std::vector<std::uint32_t>& pixels) override {
        auto& made = button("CommandBarButton.setPicture");
        // For example, a 16 by 16 picture needs exactly 256 pixels. The sizes are widened to
        // size_t before multiplying so large sizes cannot overflow int.
        if (width <= 0 || height <= 0 ||
            pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
            refuse("CommandBarButton.setPicture", "the pixels do not fill the picture");
        }
        made.pictureWidth = width;
        made.pictureHeight = height;
        made.picture = pixels;
    }
    bool Enabled() override { return enter("CommandBarControl.Enabled").enabled; }
    void setEnabled(bool enabled) override {
        enter("CommandBarControl.setEnabled").enabled = enabled;
    }
    int ListCount() override {
        return static_cast<int>(list("CommandBarComboBox.ListCount").entries.size());
    }
    std::u16string List(int index) override {
        auto& made = list("CommandBarComboBox.List");
        checkIndex("CommandBarComboBox.List", index, 1, made.entries.size());
        // Entries are numbered from 1, so index 1 reads entries[0].
        return made.entries[static_cast<std::size_t>(index - 1)];
    }
    void AddItem(const std::u16string& entry, int index) override {
        auto& made = list("CommandBarComboBox.AddItem");
        // Index 0 appends and leaves the selection as it is; otherwise the index must be 1 to size
        // plus 1. Example: with [a, b, c] and b chosen (listIndex 2), AddItem(x, 2) gives [a, x,
        // b, c] and listIndex becomes 3, so b stays chosen.
        if (index == 0) {
            made.entries.push_back(entry);
            return;
        }
        checkIndex("CommandBarComboBox.AddItem", index, 1, made.entries.size() + 1);
        made.entries.insert(made.entries.begin() + (index - 1), entry);
        if (made.listIndex >= index) ++made.listIndex;
    }
    void Clear() override {
        auto& made = list("CommandBarComboBox.Clear");
        made.entries.clear();
        made.listIndex = 0;
    }
    int ListIndex() override { return list("CommandBarComboBox.ListIndex").listIndex; }
    void setListIndex(int index) override {
        auto& made = list("CommandBarComboBox.setListIndex");
        // 0 chooses nothing. No change handlers run here; only userChooses raises them.
        checkIndex("CommandBarComboBox.setListIndex", index, 0, made.entries.size());
        made.listIndex = index;
    }
    std::u16string Text() override {
        auto& made = list("CommandBarComboBox.Text");
        // Text is empty when nothing is chosen; otherwise it is the chosen entry's text.
        return made.listIndex == 0 ? std::u16string()
                                   : made.entries[static_cast<std::size_t>(made.listIndex - 1)];
    }
    TWordSubscription subscribeClick(std::function<void()> handler) override {
        return subscribe(button("CommandBarButton.subscribeClick").clickHandlers,
                         std::move(handler));
    }
    TWordSubscription subscribeChange(std::function<void()> handler) override {
        return subscribe(list("CommandBarComboBox.subscribeChange").changeHandlers,
                         std::move(handler));
    }
    void Delete() override {
        // The flag is set on the shared control before it leaves the bar, so a second Delete
        // through any wrapper is refused. Removal compares the pointer itself.
        enter("CommandBarControl.Delete").deleted = true;
        std::erase(bar->controls, control);
    }

private:
    // Every control member goes through here: the hook first, then the deleted check.
    TsimBarControl& enter(const char* member) {
        state->call(member);
        if (control->deleted) refuse(member, "the control has been deleted");
        return *control;
    }
    TsimBarControl& button(const char* member) {
        auto& made = enter(member);
        if (made.type != msoControlButton) refuse(member, "the control is not a button");
        return made;
    }
    TsimBarControl& list(const char* member) {
        auto& made = enter(member);
        if (made.type != msoControlDropdown) refuse(member, "the control is not a list");
        return made;
    }
    static void checkIndex(const char* member, int index, int lowest, std::size_t highest) {
        // A negative index is caught by the first comparison, before the cast to size_t could turn
        // it into a huge value.
        if (index < lowest || static_cast<std::size_t>(index) > highest) {
            refuse(member, "index " + std::to_string(index) + " is out of range");
        }
    }

    std::shared_ptr<TsimBarsState> state;
    std::shared_ptr<TsimBar> bar;
    std::shared_ptr<TsimBarControl> control;
};

// Each call checks that the bar is still in the shared list, and refuses if it is not.
class TsimBarObject final : public TWordCommandBar {
public:
    TsimBarObject(std::shared_ptr<TsimBarsState> state, std::shared_ptr<TsimBar> bar)
        : state(std::move(state)), bar(std::move(bar)) {}

    std::u16string Name() override { return enter("CommandBar.Name").name; }
    bool BuiltIn() override { return enter("CommandBar.BuiltIn").builtIn; }
    int Protection() override { return enter("CommandBar.Protection").protection; }
    void setProtection(int protection) override {
        enter("CommandBar.setProtection").protection = protection;
    }
    bool Visible() override { return enter("CommandBar.Visible").visible; }
    void setVisible(bool visible) override { enter("CommandBar.setVisible").visible = visible; }
    int ControlCount() override {
        return static_cast<int>(enter("CommandBar.ControlCount").controls.size());
    }
    std::shared_ptr<TWordCommandBarControl> Control(int index) override {
        auto& made = enter("CommandBar.Control");
        if (index < 1 || static_cast<std::size_t>(index) > made.controls.size()) {
            refuse("CommandBar.Control", "there is no control " + std::to_string(index));
        }
        // Controls are numbered from 1. Each call makes a new wrapper for the same control.
        return object(made.controls[static_cast<std::size_t>(index - 1)]);
    }
    std::shared_ptr<TWordCommandBarControl> AddControl(int type, int before,
                                                       bool temporary) override {
        const char* member = "CommandBar.AddControl";
        auto& made = enter(member);
        if (type != msoControlButton && type != msoControlDropdown) {
            refuse(member, "control type " + std::to_string(type) + " is not supported");
        }
        // 0 appends, and 1 to count plus 1 inserts at that place. Example: with [p, q], before 1
        // gives [new, p, q] and before 3 gives [p, q, new].
        if (before < 0 || static_cast<std::size_t>(before) > made.controls.size() + 1) {
            refuse(member, "there is no place " + std::to_string(before));
        }
        auto control = std::make_shared<TsimBarControl>();
        control->type = type;
        // A control on a temporary bar is temporary too, so kept() drops it either way.
        control->temporary = temporary || made.temporary;
        const auto at = before == 0 ? made.controls.end() : made.controls.begin() + (before - 1);
        made.controls.insert(at, control);
        return object(control);
    }
    std::shared_ptr<TWordCommandBarControl> FindControl(const std::u16string& tag) override {
        // Unlike the store's findControl, this also finds disabled controls; it returns nullptr
        // when no control has the tag.
        for (const auto& control : enter("CommandBar.FindControl").controls) {
            if (control->tag == tag) return object(control);
        }
        return nullptr;
    }

private:
    TsimBar& enter(const char* member) {
        state->call(member);
        if (std::find(state->bars.begin(), state->bars.end(), bar) == state->bars.end()) {
            refuse(member, "the bar has been deleted");
        }
        return *bar;
    }
    std::shared_ptr<TWordCommandBarControl> object(std::shared_ptr<TsimBarControl> control) {
        return std::make_shared<TsimControlObject>(state, bar, std::move(control));
    }

    std::shared_ptr<TsimBarsState> state;
    std::shared_ptr<TsimBar> bar;
};

class TsimBarsObject final : public TWordCommandBars {
public:
    explicit TsimBarsObject(std::shared_ptr<TsimBarsState> state) : state(std::move(state)) {}

    std::shared_ptr<TWordCommandBar> Item(const std::u16string& name) override {
        state->call("CommandBars.Item");
        auto bar = findBarIn(*state, name);
        // A missing name gives nullptr rather than a refusal.
        return bar ? std::make_shared<TsimBarObject>(state, std::move(bar)) : nullptr;
    }
    std::shared_ptr<TWordCommandBar> Add(const std::u16string& name, int position,
                                         bool temporary) override {
        const char* member = "CommandBars.Add";
        state->call(member);
        // The checks run in order: empty name, name already taken, then a position outside 0 to
        // msoBarPopup. A refused call adds nothing.
        if (name.empty()) refuse(member, "a bar needs a name");
        if (findBarIn(*state, name)) refuse(member, "a bar of that name exists");
        if (position < 0 || position > msoBarPopup) {
            refuse(member, "position " + std::to_string(position) + " is not valid");
        }
        auto bar = std::make_shared<TsimBar>();
        bar->name = name;
        bar->position = position;
        bar->temporary = temporary;
        state->bars.push_back(bar);
        return std::make_shared<TsimBarObject>(state, std::move(bar));
    }

private:
    std::shared_ptr<TsimBarsState> state;
};

std::shared_ptr<TsimBarControl> builtInButton(std::u16string caption) {
    auto control = std::make_shared<TsimBarControl>();
    // Only the caption is set; all other fields keep TsimBarControl's defaults.
    control->caption = std::move(caption);
    return control;
}

} // namespace

// A fresh store has Standard and Formatting with no controls, then the hidden popup bar Text with
// three buttons. The captions are stored exactly as written.
TsimCommandBarStore::TsimCommandBarStore() : state(std::make_shared<TsimBarsState>()) {
    for (const char16_t* name : {u"Standard", u"Formatting"}) {
        auto bar = std::make_shared<TsimBar>();
        bar->name = name;
        bar->builtIn = true;
        state->bars.push_back(std::move(bar));
    }
    auto text = std::make_shared<TsimBar>();
    text->name = u"Text";
    text->builtIn = true;
    text->visible = false;
    text->position = msoBarPopup;
    for (const char16_t* caption : {u"Cu&t", u"&Copy", u"&Paste"}) {
        text->controls.push_back(builtInButton(caption));
    }
    state->bars.push_back(std::move(text));
}

TsimCommandBarStore::TsimCommandBarStore(const TkeptCommandBars& kept)
    : state(std::make_shared<TsimBarsState>()) {
    for (const auto& bar : kept.bars) {
        // This is a deep copy of each bar and control, so this store and the kept snapshot change
        // independently, and one snapshot can seed several stores.
        auto copy = std::make_shared<TsimBar>(*bar);
        for (auto& control : copy->controls) {
            control = std::make_shared<TsimBarControl>(*control);
        }
        state->bars.push_back(std::move(copy));
    }
}

void TsimCommandBarStore::setEnter(std::function<void(const char*)> enter) {
    // The hook receives member names such as "CommandBar.Name". An empty function turns it off,
    // because call checks it first.
    state->enter = std::move(enter);
}

std::shared_ptr<TWordCommandBars> TsimCommandBarStore::commandBars() {
    return std::make_shared<TsimBarsObject>(state);
}

TkeptCommandBars TsimCommandBarStore::kept() const {
    TkeptCommandBars kept;
    for (const auto& bar : state->bars) {
        // Temporary bars and controls are left out, and handlers are cleared because they belong
        // to this session's subscriptions. Copies are taken so that later changes never reach the
        // snapshot.
        if (bar->temporary) continue;
        auto copy = std::make_shared<TsimBar>(*bar);
        copy->controls.clear();
        for (const auto& control : bar->controls) {
            if (control->temporary) continue;
            auto keptControl = std::make_shared<TsimBarControl>(*control);
            keptControl->clickHandlers.clear();
            keptControl->changeHandlers.clear();
            copy->controls.push_back(std::move(keptControl));
        }
        kept.bars.push_back(std::move(copy));
    }
    return kept;
}

const TsimBar* TsimCommandBarStore::bar(std::u16string_view name) const {
    // The pointer stays valid while the bar remains in this store, since the state owns it; it is
    // null when there is no such bar.
    return findBarIn(*state, name).get();
}

std::shared_ptr<TsimBarControl> TsimCommandBarStore::findControl(std::u16string_view barName,
                                                                 std::u16string_view tag) const {
    const auto bar = findBarIn(*state, barName);
    if (!bar) return nullptr;
    for (const auto& control : bar->controls) {
        // Only the first control with the tag counts. If that control is disabled the result is
        // nullptr, even when a later control has the same tag.
        if (control->tag == tag) return control->enabled ? control : nullptr;
    }
    return nullptr;
}

// This is a user action, so no entry hook runs. It returns false for a missing or disabled
// control, or one that is not a button; otherwise every live click handler runs.
bool TsimCommandBarStore::userClicks(std::u16string_view barName, std::u16string_view tag) {
    const auto control = findControl(barName, tag);
    if (!control || control->type != msoControlButton) return false;
    raise(control->clickHandlers);
    return true;
}

bool TsimCommandBarStore::userChooses(std::u16string_view barName, std::u16string_view tag,
                                      int listIndex) {
    const auto control = findControl(barName, tag);
    if (!control || control->type != msoControlDropdown || listIndex < 1 ||
        static_cast<std::size_t>(listIndex) > control->entries.size()) {
        return false;
    }
    // The choice is stored before the handlers run, so a handler that reads ListIndex or Text sees
    // the new entry.
    control->listIndex = listIndex;
    raise(control->changeHandlers);
    return true;
}

} // namespace tolvirak::wordsim
