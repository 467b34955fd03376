#include "addinFrameworkU.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tolvirak {
namespace {

class AddinFramework : public ::testing::Test {
protected:
    TadxCOMAddInModule module;
    AddinFramework() { module.setAddInName(u"tolvirak"); }
};

TEST_F(AddinFramework, FindsRibbonControlsById) {
    auto& button = module.addRibbonControl<TadxRibbonButton>(u"someButton");
    auto& dropDown = module.addRibbonControl<TadxRibbonDropDown>(u"someDropDown");
    EXPECT_EQ(module.FindRibbonControl(u"someButton"), &button);
    EXPECT_EQ(module.FindRibbonControl(u"someDropDown"), &dropDown);
    EXPECT_EQ(module.FindRibbonControl(u"missing"), nullptr);
    EXPECT_EQ(module.WordApp(), nullptr);
}

// A program's change stores and redraws; only the user's action raises the event.
TEST_F(AddinFramework, ProgramChangesRaiseNoEvent) {
    int events = 0;
    auto& edit = module.addRibbonControl<TadxRibbonEditBox>(u"edit");
    auto& dropDown = module.addRibbonControl<TadxRibbonDropDown>(u"dropDown");
    auto& check = module.addRibbonControl<TadxRibbonCheckBox>(u"check");
    edit.OnChange = dropDown.OnChange = check.OnClick = [&](TObject*) { ++events; };
    edit.setText(u"salam");
    dropDown.Items().Add(u"id", u"caption");
    dropDown.setSelectedItemIndex(0);
    check.setPressed(true);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(edit.Text(), u"salam");
    EXPECT_GT(dropDown.redrawCount(), 0);
}

TEST_F(AddinFramework, UserActionsSetStateBeforeTheirEvent) {
    auto& check = module.addRibbonControl<TadxRibbonCheckBox>(u"check");
    auto& edit = module.addRibbonControl<TadxRibbonEditBox>(u"edit");
    auto& dropDown = module.addRibbonControl<TadxRibbonDropDown>(u"dropDown");
    std::vector<bool> pressed;
    check.OnClick = [&](TObject* sender) {
        pressed.push_back(static_cast<TadxRibbonCheckBox*>(sender)->Pressed());
    };
    std::u16string seenText;
    edit.OnChange = [&](TObject*) { seenText = edit.Text(); };
    int seenIndex = -1;
    dropDown.OnChange = [&](TObject*) { seenIndex = dropDown.SelectedItemIndex(); };
    dropDown.Items().Add(u"a", u"first");
    dropDown.Items().Add(u"b", u"second");

    EXPECT_TRUE(check.userClicks());
    EXPECT_TRUE(check.userClicks());
    EXPECT_EQ(pressed, (std::vector<bool>{true, false}));
    EXPECT_TRUE(edit.userEntersText(u"ketaab"));
    EXPECT_EQ(seenText, u"ketaab");
    EXPECT_TRUE(dropDown.userPicks(1));
    EXPECT_EQ(seenIndex, 1);
    EXPECT_FALSE(dropDown.userPicks(2));
    dropDown.setEnabled(false);
    EXPECT_FALSE(dropDown.userPicks(0));
    EXPECT_EQ(seenIndex, 1);
}

TEST_F(AddinFramework, EscapingExceptionGoesToTheErrorBox) {
    auto& button = module.addRibbonControl<TadxRibbonButton>(u"button");
    button.OnClick = [](TObject*) { throw std::runtime_error("Word refused RtlPara"); };
    std::u16string shown;
    module.OnShowErrorBox = [&](const std::u16string& text) { shown = text; };
    EXPECT_TRUE(button.userClicks());
    EXPECT_EQ(shown, u"tolvirak error: the add-in has fired an exception.\r\nWord refused RtlPara");
    EXPECT_EQ(module.shownErrorBoxes().size(), 1u);
}

// A handler that lets Word's messages run (a modal dialog) cannot start itself again.
TEST_F(AddinFramework, HandlerIsNotStartedAgainWhileItRuns) {
    auto& button = module.addRibbonControl<TadxRibbonButton>(u"button");
    auto& other = module.addRibbonControl<TadxRibbonButton>(u"other");
    int runs = 0;
    int otherRuns = 0;
    other.OnClick = [&](TObject*) { ++otherRuns; };
    button.OnClick = [&](TObject*) {
        ++runs;
        EXPECT_FALSE(button.userClicks());
        EXPECT_TRUE(other.userClicks());
    };
    EXPECT_TRUE(button.userClicks());
    EXPECT_TRUE(button.userClicks());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(otherRuns, 2);
}

TEST_F(AddinFramework, CommandBarDropDownList) {
    TadxCommandBar bar(&module);
    auto& button = bar.addControl<TadxCommandBarButton>(module);
    auto& list = bar.addControl<TadxCommandBarDropDownList>(module);
    EXPECT_EQ(bar.Controls(0), &button);
    EXPECT_EQ(bar.Controls(1), &list);
    EXPECT_THROW(bar.Controls(2), std::out_of_range);

    list.setItems({u"b", u"c"});
    list.Insert(0, u"a");
    list.setListIndex(1);
    EXPECT_EQ(list.Text(), u"a");
    EXPECT_EQ(list.Items(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    std::u16string chosen;
    list.OnChange = [&](TObject*) { chosen = list.Text(); };
    EXPECT_TRUE(list.userChooses(3));
    EXPECT_EQ(chosen, u"c");
    EXPECT_EQ(list.ListIndex(), 3);
    EXPECT_FALSE(list.userChooses(0));
    EXPECT_THROW(list.setListIndex(4), std::out_of_range);
}

} // namespace
} // namespace tolvirak
