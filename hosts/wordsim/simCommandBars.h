#pragma once
// The stand-in Word's toolbars and context menus: Word's own bars, the bars
// and controls that add-ins put there, what Word keeps of them from one start
// to the next, and the user's clicks on them.

#include "word/wordModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvirak::wordsim {

// A control as Word holds it.
struct TsimBarControl {
    int type = msoControlButton;
    std::u16string caption;
    std::u16string tooltipText;
    std::u16string tag;
    int style = msoButtonAutomatic;
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::vector<std::uint32_t> picture;
    bool enabled = true;
    bool temporary = false;
    std::vector<std::u16string> entries;
    int listIndex = 0;
    bool deleted = false;
    // The add-ins' handlers of Click and Change, held by their subscriptions.
    std::vector<std::weak_ptr<const std::function<void()>>> clickHandlers;
    std::vector<std::weak_ptr<const std::function<void()>>> changeHandlers;
};

struct TsimBar {
    std::u16string name;
    bool builtIn = false;
    bool temporary = false;
    bool visible = true;
    int position = msoBarTop;
    int protection = msoBarNoProtection;
    std::vector<std::shared_ptr<TsimBarControl>> controls;
};

// What Word keeps of its bars when it closes: the bars and controls that
// are not temporary.
struct TkeptCommandBars {
    std::vector<std::shared_ptr<TsimBar>> bars;
};

struct TsimBarsState;

class TsimCommandBarStore {
public:
    // Word's own bars: the toolbars "Standard" and "Formatting" and the
    // context menu "Text" with Cut, Copy and Paste.
    TsimCommandBarStore();
    explicit TsimCommandBarStore(const TkeptCommandBars& kept);

    // Called with each member entered; it may refuse the call (throws).
    void setEnter(std::function<void(const char* member)> enter);

    std::shared_ptr<TWordCommandBars> commandBars();
    // A copy of what Word keeps at its close.
    TkeptCommandBars kept() const;
    // The bar of that name, or null.
    const TsimBar* bar(std::u16string_view name) const;
    // The user clicks the control with that tag on the bar (a button), or
    // chooses entry listIndex (from 1) of it (a drop-down list). False when
    // there is no such control or it is disabled.
    bool userClicks(std::u16string_view barName, std::u16string_view tag);
    bool userChooses(std::u16string_view barName, std::u16string_view tag, int listIndex);

private:
    std::shared_ptr<TsimBarControl> findControl(std::u16string_view barName,
                                                std::u16string_view tag) const;

    std::shared_ptr<TsimBarsState> state;
};

} // namespace tolvirak::wordsim
