/*
 * Tests of the forms library, run against a headless toolkit that measures text at fixed widths. A
 * test queues a scripted user with the toolkit, and that user plays its steps when ShowModal or
 * Run shows a form. It then fails with EscriptedUserError if a step cannot be done or if the
 * form's closing does not match the script's end. The sample form writes every event it raises
 * into its log, so the tests compare the exact order of events. Later tests cover message boxes
 * and an application's main form.
 */
#include "platform/forms/controlsU.h"
#include "platform/forms/formsU.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "tests/support/temporaryFolder.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tolvirak {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A small form: two buttons, a check box, a drop-down list on an anchored
// panel, and an edit box. Every event is written to a log.
class TsampleForm : public TForm {
public:
    // Every handler is set before afterConstruction, so the "create" entry that OnCreate writes is
    // logged once and only after every control exists.
    TsampleForm(TComponent* owner, TformToolkit& toolkit) : TForm(owner, toolkit) {
        setName("sampleForm");
        setCaption(u"sample");
        setClientSize(300, 200);
        okButton = make<TButton>("okButton", this, 200, 160, 75, 25);
        okButton->setModalResult(mrOk);
        // Logs the form's modal result as a number; the tests expect "ok sees 1", so the button
        // has already handed mrOk to the form when OnClick runs.
        okButton->OnClick = [this](TObject*) {
            log.push_back("ok sees " + std::to_string(ModalResult()));
        };
        cancelButton = make<TButton>("cancelButton", this, 100, 160, 75, 25);
        cancelButton->setModalResult(mrCancel);
        // Marks this as the button that Esc presses; the Esc tests rely on it.
        cancelButton->setCancel(true);
        checkBox = make<TCheckBox>("checkBox", this, 10, 130, 80, 17);
        checkBox->OnClick = [this](TObject*) {
            log.push_back(checkBox->Checked() ? "ticked" : "cleared");
        };
        panel = make<TPanel>("panel", this, 0, 50, 300, 40);
        // Anchored left, top and right, the panel keeps both side gaps, so it widens with the
        // form: 300 becomes 400 when the client area grows to 400.
        panel->setAnchors({.akLeft = true, .akTop = true, .akRight = true, .akBottom = false});
        // Anchored right, top and bottom: at client size 300 x 200 it leaves 10 pixels to the
        // right and 165 below. After a resize to 400 x 260 it moves to left 350 and stretches to
        // height 260 - 165 - 10 = 85.
        rightButton = make<TButton>("rightButton", this, 250, 10, 40, 25);
        rightButton->setAnchors(
            {.akLeft = false, .akTop = true, .akRight = true, .akBottom = true});
        // The combo box's parent is the panel while the form stays its owner, so it follows the
        // panel's position and font.
        comboBox = make<TComboBox>("comboBox", panel, 10, 5, 60, 0);
        comboBox->setItemHeight(20);
        for (const auto* entry : {u"a", u"b", u"c"}) {
            comboBox->Items().Add(entry);
        }
        comboBox->OnChange = [this](TObject*) {
            log.push_back("change " + std::to_string(comboBox->ItemIndex()));
        };
        comboBox->OnDropDown = [this](TObject*) { log.push_back("drop down"); };
        comboBox->OnCloseUp = [this](TObject*) { log.push_back("close up"); };
        edit = make<TEdit>("edit", this, 10, 100, 80, 21);
        OnCreate = [this](TObject*) { log.push_back("create"); };
        OnResize = [this](TObject*) { log.push_back("resize"); };
        // Must come last, after every control and handler is in place.
        afterConstruction();
    }

    // Makes a control that the form owns and frees, and sets its parent and bounds. Owner and
    // parent can differ, as with the combo box on the panel.
    template <typename Tcontrol>
    Tcontrol* make(const char* name, TWinControl* parent, int left, int top, int width,
                   int height) {
        auto* control = new Tcontrol(this);
        control->setName(name);
        control->setParent(parent);
        control->setBounds(left, top, width, height);
        return control;
    }

    std::vector<std::string> log;
    TButton* okButton;
    TButton* cancelButton;
    TButton* rightButton;
    TCheckBox* checkBox;
    TPanel* panel;
    TComboBox* comboBox;
    TEdit* edit;
};

// The members are built in declaration order, and each one uses the one before it. The toolkit
// keeps the measurer and the form keeps the toolkit, so reordering them would hand over an object
// not yet built.
class FormsTest : public ::testing::Test {
protected:
    // Queues the user first because ShowModal plays the queued script and fails when none is
    // waiting.
    TModalResult play(TscriptedUser user) {
        toolkit.addModalUser(std::move(user));
        return form->ShowModal();
    }

    // Six pixels a character and 13 a line: "abcd" measures 24 x 13.
    TfixedWidthTextMeasurer measurer{6, 13};
    TheadlessToolkit toolkit{measurer};
    // Made with no owner, so the unique_ptr alone frees the form.
    std::unique_ptr<TsampleForm> form = std::make_unique<TsampleForm>(nullptr, toolkit);
};

// Building the form logs "create" and nothing else, and leaves it hidden.
TEST_F(FormsTest, CreationRaisesOnCreateOnlyOnceItsControlsExist) {
    EXPECT_THAT(form->log, ElementsAre("create"));
    EXPECT_FALSE(form->Visible());
}

// Deleting third takes it out of its owner, which leaves one owned component and one freed. When
// owner goes out of scope it frees first, and first frees the component it owns, so the total
// becomes 3.
TEST_F(FormsTest, OwnerFreesWhatItOwnsAndAFreedComponentLeavesItsOwner) {
    struct Tcounted : TComponent {
        Tcounted(TComponent* owner, int& freed) : TComponent(owner), freed(freed) {}
        ~Tcounted() override { ++freed; }
        int& freed;
    };
    int freed = 0;
    {
        TComponent owner(nullptr);
        auto* first = new Tcounted(&owner, freed);
        new Tcounted(first, freed); // owned by an owned component
        auto* third = new Tcounted(&owner, freed);
        delete third;
        EXPECT_EQ(owner.ComponentCount(), 1);
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(freed, 3);
}

TEST_F(FormsTest, ControlsFindTheirFormAndTheFormItsControlsByName) {
    EXPECT_EQ(form->comboBox->parentForm(), form.get());
    EXPECT_EQ(form->FindComponent("comboBox"), form->comboBox);
    EXPECT_EQ(form->FindComponent("missing"), nullptr);
    EXPECT_EQ(form->comboBox->Toolkit(), &toolkit);
}

// The sizeable frame adds 16 to the width and 39 to the height (316 x 239). On the headless screen
// of 1920 x 1040 that centres the frame at left 802 and top 400, with integer halving of 801.
TEST_F(FormsTest, ShowModalCentresTheOuterFrameOnTheScreen) {
    TscriptedUser user;
    user.look([](TForm& shown) {
            EXPECT_TRUE(shown.Visible());
            EXPECT_TRUE(shown.showingModally());
        })
        .click("okButton");
    form->setPosition(TPosition::poScreenCenter);
    EXPECT_EQ(play(user), mrOk);
    EXPECT_EQ(form->Width(), 300 + 16);
    EXPECT_EQ(form->Height(), 200 + 39);
    EXPECT_EQ(form->Left(), (1920 - 316) / 2);
    EXPECT_EQ(form->Top(), (1040 - 239) / 2);
    EXPECT_FALSE(form->Visible());
    EXPECT_THAT(toolkit.shownForms(), ElementsAre(u"sample"));
}

// "ok sees 1" shows that the button's modal result is set on the form before its OnClick runs.
TEST_F(FormsTest, ButtonHandsItsResultToTheFormBeforeItsClickEvent) {
    TscriptedUser user;
    user.click("okButton");
    EXPECT_EQ(play(user), mrOk);
    EXPECT_THAT(form->log, ElementsAre("create", "ok sees 1"));
}

// Each case plays on the same form, which shows that ending one show leaves it ready for the next.
TEST_F(FormsTest, KeysAndTheCloseBoxEndTheShow) {
    const struct {
        const char* what;
        TscriptedUser user;
        TModalResult expected;
    } cases[] = {
        {"Esc presses the cancel button", TscriptedUser().press(TformKey::escape), mrCancel},
        {"the close box cancels", TscriptedUser().closeWindow(), mrCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(play(c.user), c.expected);
    }
}

// The focused button takes Enter first. Without one, Enter goes to the default button, and when
// there is none it does nothing, so the script throws.
TEST_F(FormsTest, EnterPressesTheFocusedButtonElseTheDefaultButton) {
    form->setActiveControl(form->okButton);
    EXPECT_EQ(play(TscriptedUser().press(TformKey::enter)), mrOk);
    // A click moves the focus to the check box; with no default button Enter does nothing.
    EXPECT_THROW(play(TscriptedUser().click("checkBox").press(TformKey::enter)),
                 EscriptedUserError);
    // With a default button, Enter ends the show even though the check box holds the focus.
    form->okButton->setDefault(true);
    EXPECT_EQ(play(TscriptedUser().click("checkBox").press(TformKey::enter)), mrOk);
}

// The disabled cancel button ignores Esc, so the step changes nothing and the scripted user
// throws, naming the step.
TEST_F(FormsTest, DisabledCancelButtonIgnoresEsc) {
    form->cancelButton->setEnabled(false);
    try {
        play(TscriptedUser().press(TformKey::escape));
        FAIL() << "Esc should have done nothing";
    } catch (const EscriptedUserError& error) {
        EXPECT_THAT(error.what(), HasSubstr("press Esc"));
    }
}

// The close box needs the system menu, so turning that off also takes away the close box, and the
// step to close the window fails.
TEST_F(FormsTest, NoCloseBoxWithoutTheSystemMenu) {
    form->setBorderIcons({.biSystemMenu = false, .biMinimize = false, .biMaximize = false});
    EXPECT_FALSE(form->hasCloseBox());
    EXPECT_THROW(play(TscriptedUser().closeWindow()), EscriptedUserError);
}

// The program's setItemIndex raises no event. Traced step by step: pick 1 logs drop down, close up
// and change 1; picking 1 again logs only drop down and close up. openList, select 0 and closeList
// log drop down, change 0 and close up. A select with the list closed logs change 2 alone.
TEST_F(FormsTest, ComboBoxEventsComeFromTheUserOnly) {
    form->comboBox->setItemIndex(2); // the program: no event
    EXPECT_EQ(form->comboBox->Text(), u"c");
    TscriptedUser user;
    user.pick("comboBox", 1)
        .pick("comboBox", 1) // the same entry again: no change
        .openList("comboBox")
        .select("comboBox", 0)
        .closeList("comboBox")
        .select("comboBox", 2) // arrow keys with the list closed
        .click("okButton");
    play(user);
    EXPECT_THAT(form->log,
                ElementsAre("create", "drop down", "close up", "change 1", "drop down", "close up",
                            "drop down", "change 0", "close up", "change 2", "ok sees 1"));
}

// With AutoDropDown, typing 'b' opens the list and selects index 1, and the look confirms the list
// is still open. With AutoCloseUp, the next selection closes the list before its OnChange, so
// "close up" comes ahead of "change 2".
TEST_F(FormsTest, AutoDropDownOpensTheListAndAutoCloseUpClosesIt) {
    form->comboBox->setAutoDropDown(true);
    form->comboBox->setAutoCloseUp(true);
    TscriptedUser user;
    user.typeKey("comboBox", u'b')
        .look([](TForm& shown) {
            EXPECT_TRUE(dynamic_cast<TsampleForm&>(shown).comboBox->DroppedDown());
        })
        .select("comboBox", 2)
        .click("okButton");
    play(user);
    EXPECT_THAT(form->log, ElementsAre("create", "drop down", "change 1", "close up", "change 2",
                                       "ok sees 1"));
}

// Clearing the entries resets the index to -1 and empties the text. An index past the end, such as
// 5 among no entries, leaves the index at -1.
TEST_F(FormsTest, ClearingTheEntriesClearsTheSelection) {
    form->comboBox->setItemIndex(1);
    form->comboBox->Items().Clear();
    EXPECT_EQ(form->comboBox->ItemIndex(), -1);
    EXPECT_EQ(form->comboBox->Text(), u"");
    form->comboBox->setItemIndex(5);
    EXPECT_EQ(form->comboBox->ItemIndex(), -1);
}

// Unlike the combo box, the check box raises OnClick when the program changes its state. The first
// setChecked logs "ticked", the second changes nothing, and the user's click logs "cleared".
TEST_F(FormsTest, CheckBoxRaisesOnClickWhenItsStateChanges) {
    form->checkBox->setChecked(true);
    form->checkBox->setChecked(true);
    play(TscriptedUser().click("checkBox").click("okButton"));
    EXPECT_THAT(form->log, ElementsAre("create", "ticked", "cleared", "ok sees 1"));
}

// See the anchor traces in the constructor for the numbers below. The combo box keeps left 10
// because it is placed relative to the panel.
TEST_F(FormsTest, ResizeMovesAnchoredControlsAndRaisesOnResize) {
    TscriptedUser user;
    user.resize(400, 260).click("okButton");
    play(user);
    EXPECT_EQ(form->panel->Width(), 400);
    EXPECT_EQ(form->panel->Left(), 0);
    EXPECT_EQ(form->rightButton->Left(), 350);
    EXPECT_EQ(form->rightButton->Top(), 10);
    EXPECT_EQ(form->rightButton->Height(), 85); // anchored top and bottom: stretches
    EXPECT_EQ(form->comboBox->Left(), 10);
    EXPECT_THAT(form->log, ElementsAre("create", "resize", "ok sees 1"));
}

// A dialog border has a thinner frame, 6 pixels wide in all, and refuses a resize by the user.
TEST_F(FormsTest, FixedBorderCannotBeResizedByTheUser) {
    form->setBorderStyle(TFormBorderStyle::bsDialog);
    EXPECT_EQ(form->ClientWidth(), 300);
    EXPECT_EQ(form->Width(), 306);
    EXPECT_THROW(play(TscriptedUser().resize(400, 260)), EscriptedUserError);
}

// A script that stops while the form is still shown fails, and so does one whose steps outlast the
// show. Showing the form with no user queued fails too, and every failure leaves the form hidden.
TEST_F(FormsTest, ScriptMustEndTheShowWithItsLastStep) {
    try {
        play(TscriptedUser().click("checkBox"));
        FAIL();
    } catch (const EscriptedUserError& error) {
        EXPECT_THAT(error.what(), HasSubstr("still shown"));
    }
    try {
        play(TscriptedUser().click("okButton").click("checkBox"));
        FAIL();
    } catch (const EscriptedUserError& error) {
        EXPECT_THAT(error.what(), HasSubstr("closed before"));
    }
    EXPECT_THROW(form->ShowModal(), EscriptedUserError); // no user handed in
    EXPECT_FALSE(form->Visible());
}

// Controls that the user cannot reach are a combo box inside a hidden panel, an entry index past
// the three entries, an unknown name, and a pick on a button.
TEST_F(FormsTest, UserCannotReachHiddenOrMissingControls) {
    form->panel->setVisible(false);
    EXPECT_THROW(play(TscriptedUser().pick("comboBox", 0)), EscriptedUserError);
    form->panel->setVisible(true);
    EXPECT_THROW(play(TscriptedUser().pick("comboBox", 3)), EscriptedUserError);
    EXPECT_THROW(play(TscriptedUser().click("nothing")), EscriptedUserError);
    EXPECT_THROW(play(TscriptedUser().pick("okButton", 0)), EscriptedUserError);
}

// An exception from a handler leaves ShowModal but still hides the form and ends the modal state.
TEST_F(FormsTest, HandlerExceptionLeavesTheShowAndHidesTheForm) {
    form->checkBox->OnClick = [](TObject*) { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(play(TscriptedUser().click("checkBox")), std::runtime_error);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->showingModally());
    EXPECT_EQ(play(TscriptedUser().click("okButton")), mrOk); // it can be shown again
}

TEST_F(FormsTest, EditBoxTakesTheUsersText) {
    play(TscriptedUser().type("edit", u"kalameh").click("okButton"));
    EXPECT_EQ(form->edit->Text(), u"kalameh");
}

// Each character is 6 pixels wide, so "abcd" makes the label 24 wide. The left-to-right label
// keeps left 100. The right-to-left label keeps its right edge at 124, so at 48 wide it moves to
// left 76. With AutoSize off, the width stays 48.
TEST_F(FormsTest, LabelWidthFollowsItsText) {
    auto* label = form->make<TLabel>("label", form.get(), 100, 10, 0, 0);
    label->setCaption(u"abcd");
    EXPECT_EQ(label->Width(), 24);
    EXPECT_EQ(label->Height(), 13);
    EXPECT_EQ(label->Left(), 100);
    label->setCaption(u"ab"); // reads from the left: the left edge stays
    EXPECT_EQ(label->Left(), 100);

    auto* rightToLeft = form->make<TLabel>("rightToLeft", form.get(), 100, 30, 0, 0);
    rightToLeft->setBiDiMode(TBiDiMode::bdRightToLeft);
    rightToLeft->setCaption(u"abcd");
    const int rightEdge = rightToLeft->Left() + rightToLeft->Width();
    rightToLeft->setCaption(u"abcdefgh"); // reads from the right: the right edge stays
    EXPECT_EQ(rightToLeft->Width(), 48);
    EXPECT_EQ(rightToLeft->Left() + rightToLeft->Width(), rightEdge);

    rightToLeft->setAutoSize(false);
    rightToLeft->setCaption(u"a");
    EXPECT_EQ(rightToLeft->Width(), 48);
}

// A width of 60 holds ten characters a line, so the words wrap into "one two", "three four" and
// "five": 3 lines x 13 = 39 high.
TEST_F(FormsTest, WrappingLabelKeepsItsWidthAndGrowsInHeight) {
    auto* label = form->make<TLabel>("wrapping", form.get(), 0, 0, 60, 13);
    label->setAutoSize(true);
    label->setWordWrap(true);
    label->setWidth(60); // ten characters a line
    label->setCaption(u"one two three four five");
    EXPECT_THAT(label->wrappedLines(), ElementsAre(u"one two", u"three four", u"five"));
    EXPECT_EQ(label->Width(), 60);
    EXPECT_EQ(label->Height(), 39);

    // A carriage return, a line feed or both end a line, wrapped or not.
    label->setCaption(u"one\r\rtwo three four\r\nfive\nsix");
    // Here \r\r makes an empty line and \r\n a single break, while "two three four" wraps after
    // "three", giving six lines of 13.
    EXPECT_THAT(label->wrappedLines(),
                ElementsAre(u"one", u"", u"two three", u"four", u"five", u"six"));
    EXPECT_EQ(label->Height(), 6 * 13);
    // Without wrapping, the longest line, "two three", sets the width at 9 x 6 = 54, and two lines
    // make the height 26.
    label->setWordWrap(false);
    label->setCaption(u"one\rtwo three");
    EXPECT_THAT(label->wrappedLines(), ElementsAre(u"one", u"two three"));
    EXPECT_EQ(label->Width(), 54);
    EXPECT_EQ(label->Height(), 26);
}

// The default font is Tahoma with a pixel height of 11. The form's size 10 reaches the combo box
// through the panel. The edit keeps its own size 12 when the form goes back to TFont{}, whose size
// is 8.
TEST_F(FormsTest, ControlsTakeTheirParentsFontUntilGivenTheirOwn) {
    EXPECT_EQ(form->edit->Font().Name, u"Tahoma");
    EXPECT_EQ(form->edit->Font().pixelHeight(), 11);
    TFont larger = form->Font();
    larger.Size = 10;
    form->setFont(larger);
    EXPECT_EQ(form->comboBox->Font().Size, 10); // through the panel
    form->edit->setFontSize(12);
    form->setFont(TFont{});
    EXPECT_EQ(form->edit->Font().Size, 12);
    EXPECT_EQ(form->comboBox->Font().Size, 8);
}

// The pixel count must equal Width x Height. Six pixels fit 2 x 3, five throw EformError, and the
// picture already set stays.
TEST_F(FormsTest, PictureMustFillItsSize) {
    auto* image = form->make<TImage>("image", form.get(), 5, 5, 10, 10);
    image->setAutoSize(true);
    image->setPicture({2, 3, std::vector<std::uint32_t>(6, 0xFF000000)});
    EXPECT_EQ(image->Width(), 2);
    EXPECT_EQ(image->Height(), 3);
    EXPECT_THROW(image->setPicture({2, 3, std::vector<std::uint32_t>(5)}), EformError);
    EXPECT_EQ(image->Picture().Width, 2);
}

// A control aligned to the top takes the client width whatever width it was given, and it follows
// later width changes; its height stays its own.
TEST_F(FormsTest, TopAlignedControlSpansTheClientWidth) {
    auto* browser = form->make<TWebBrowser>("browser", form.get(), 0, 0, 10, 120);
    browser->setAlign(TAlign::alTop);
    EXPECT_EQ(browser->Width(), 300);
    browser->setHeight(80);
    EXPECT_EQ(browser->Height(), 80);
    form->setClientWidth(500);
    EXPECT_EQ(browser->Width(), 500);
}

// The headless toolkit records each Navigate with the browser's name, the location and whether
// that location is an existing file. A web address is recorded as not existing.
TEST_F(FormsTest, ToolkitHearsWhatABrowserShowsAndWhetherTheFileExists) {
    auto* browser = form->make<TWebBrowser>("browser", form.get(), 0, 0, 10, 120);
    const testing::TtemporaryFolder folder;
    const std::filesystem::path page = folder.write(u"راهنما.html", "<p>");
    const std::u16string pageLocation = page.u16string();
    const std::u16string missing = (folder.path() / "missing.html").u16string();
    browser->Navigate(pageLocation);
    browser->Navigate(missing);
    browser->Navigate(u"https://tolvirak.example/");
    EXPECT_EQ(browser->LocationURL(), u"https://tolvirak.example/");
    ASSERT_EQ(toolkit.navigations().size(), 3u);
    const struct {
        std::u16string location;
        bool exists;
    } expected[] = {{pageLocation, true}, {missing, false}, {u"https://tolvirak.example/", false}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(toolkit.navigations()[i].browser, "browser");
        EXPECT_EQ(toolkit.navigations()[i].location, expected[i].location);
        EXPECT_EQ(toolkit.navigations()[i].fileExists, expected[i].exists);
    }
}

} // namespace
} // namespace tolvirak

namespace tolvirak {
namespace {

// The three queued users are taken in order by the three showMessageBox calls: a click on OK, Esc,
// and the close box, which gives mrCancel.
TEST(messageBox, ShowsTitleTextAndOkAndIsAnsweredByTheUser) {
    TfixedWidthTextMeasurer measurer(7, 13);
    TheadlessToolkit toolkit(measurer);
    const std::u16string text = u"Tolvirak:  No text is selected.";
    toolkit.addModalUser(TscriptedUser()
                             .look([&](TForm& form) {
                                 EXPECT_EQ(form.Caption(), u"Tolvirak");
                                 auto* label =
                                     dynamic_cast<TLabel*>(form.FindComponent("MessageText"));
                                 ASSERT_NE(label, nullptr);
                                 EXPECT_EQ(label->Caption(), text);
                                 EXPECT_GT(form.ClientWidth(), label->Left() + label->Width());
                             })
                             .click("OKButton"));
    toolkit.addModalUser(TscriptedUser().press(TformKey::escape));
    toolkit.addModalUser(TscriptedUser().closeWindow());
    EXPECT_EQ(showMessageBox(toolkit, text, u"Tolvirak"), mrOk);
    EXPECT_EQ(showMessageBox(toolkit, text, u"Tolvirak"), mrOk) << "Esc presses OK";
    EXPECT_EQ(showMessageBox(toolkit, text, u"Tolvirak"), mrCancel);
    EXPECT_EQ(toolkit.shownForms(), std::vector<std::u16string>(3, u"Tolvirak"));
}

// A long text wraps at half the screen's width; its line breaks stay.
TEST(messageBox, LongTextWrapsAtHalfTheScreen) {
    // Thirty copies of "word word " make 300 characters, 3000 pixels at 10 each. That is far wider
    // than half the screen, so the text wraps, and \r\r leaves an empty line before "last".
    TfixedWidthTextMeasurer measurer(10, 13);
    TheadlessToolkit toolkit(measurer);
    std::u16string text;
    for (int i = 0; i < 30; ++i)
        text += u"word word ";
    text += u"\r\rlast";
    toolkit.addModalUser(TscriptedUser()
                             .look([&](TForm& form) {
                                 auto* label =
                                     static_cast<TLabel*>(form.FindComponent("MessageText"));
                                 const auto lines = label->wrappedLines();
                                 ASSERT_GE(lines.size(), 4u);
                                 EXPECT_EQ(lines[lines.size() - 2], u"");
                                 EXPECT_EQ(lines.back(), u"last");
                                 EXPECT_LE(label->Width(), toolkit.screenSize().width / 2);
                                 EXPECT_EQ(label->Height(), 13 * static_cast<int>(lines.size()));
                                 EXPECT_GE(form.ClientHeight(), label->Top() + label->Height());
                             })
                             .click("OKButton"));
    EXPECT_EQ(showMessageBox(toolkit, text, u"Tolvirak"), mrOk);
}

// The error icon is 32 pixels wide. The text starts right of it and the OK button sits below it.
TEST(messageBox, ErrorIconStandsLeftOfTheText) {
    TfixedWidthTextMeasurer measurer(7, 13);
    TheadlessToolkit toolkit(measurer);
    toolkit.addModalUser(
        TscriptedUser()
            .look([](TForm& form) {
                auto* icon = dynamic_cast<TImage*>(form.FindComponent("ErrorIcon"));
                ASSERT_NE(icon, nullptr);
                EXPECT_EQ(icon->Picture().Width, 32);
                auto* label = form.FindComponent("MessageText");
                EXPECT_GE(static_cast<TLabel*>(label)->Left(), icon->Left() + icon->Width());
                auto* ok = static_cast<TButton*>(form.FindComponent("OKButton"));
                EXPECT_GE(ok->Top(), icon->Top() + icon->Height());
            })
            .click("OKButton"));
    EXPECT_EQ(showMessageBox(toolkit, u"Failed", u"Tolvirak", TmessageBoxIcon::error), mrOk);
}

// A program's forms: the first is the main form, shown by Run, whose loop
// ends when it is closed, here by its close box.
TEST(application, RunsUntilTheMainFormCloses) {
    TfixedWidthTextMeasurer measurer(7, 13);
    TheadlessToolkit toolkit(measurer);
    TApplication application(toolkit);
    // Run with no form created has no main form and throws.
    EXPECT_THROW(application.Run(), EformError);
    application.setMainFormOnTaskbar(true);
    struct Tform : TForm {
        explicit Tform(TApplication& owner) : TForm(&owner, owner.formToolkit()) {
            setPosition(TPosition::poScreenCenter);
            setClientSize(200, 100);
        }
    };
    // The first form made becomes the main form, and with MainFormOnTaskbar only that form shows
    // in the taskbar.
    auto* main = application.CreateForm<Tform>();
    auto* other = application.CreateForm<Tform>();
    EXPECT_EQ(application.MainForm(), main);
    EXPECT_TRUE(main->ShowInTaskbar());
    EXPECT_FALSE(other->ShowInTaskbar());
    toolkit.addModalUser(TscriptedUser()
                             .look([&](TForm& shown) {
                                 EXPECT_EQ(&shown, main);
                                 EXPECT_TRUE(shown.Visible());
                                 EXPECT_FALSE(shown.showingModally());
                                 EXPECT_EQ(shown.Left(), (1920 - shown.Width()) / 2);
                                 EXPECT_FALSE(other->Visible());
                             })
                             .closeWindow());
    application.Run();
    EXPECT_TRUE(main->closed());
    EXPECT_FALSE(main->Visible());
    // Run closes and hides the main form, but both forms remain owned by the application.
    EXPECT_EQ(application.ComponentCount(), 2);
}

} // namespace
} // namespace tolvirak
