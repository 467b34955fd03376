/*
 * Checks the about box on a headless toolkit: where its controls sit and how they look, the
 * version line under several decimal separators, and which links it hands to a recording shell
 * opener. Each test queues a scripted user on the toolkit and then calls launchAboutForm, which
 * runs the modal dialog against that script. The fixture builds one form in advance, and tests
 * that need a fresh box build one with the same toolkit, shell and links. TearDown clears the
 * separator override so that no case's separator carries into the next test.
 */
#include "dialogs/aboutU.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "platform/locale/decimalSeparatorU.h"

#include <gtest/gtest.h>
#include <memory>

namespace tolvirak {
namespace {

// These strings become both the link captions and what the shell is asked to open, so the tests
// below compare against them.
const TproductLinks testLinks{u"https://site.test/", u"site.test", u"help@site.test"};

class AboutBoxTest : public ::testing::Test {
protected:
    void TearDown() override { setUserDecimalSeparatorOverride(std::nullopt); }

    // Every character measures 7 px wide and 15 px high, which makes a label's width 7 times the
    // length of its caption.
    TfixedWidthTextMeasurer measurer{7, 15};
    TheadlessToolkit toolkit{measurer};
    TrecordingShellOpener shell;
    std::unique_ptr<TaboutForm> form =
        std::make_unique<TaboutForm>(nullptr, toolkit, shell, testLinks);
};

TEST_F(AboutBoxTest, FormHasItsControlsAtTheirPlaces) {
    EXPECT_EQ(form->Name(), "aboutForm");
    EXPECT_EQ(form->Caption(), u"دربارهٔ Tolvirak for MS Word");
    EXPECT_EQ(form->ClientWidth(), 469);
    EXPECT_EQ(form->ClientHeight(), 257);
    EXPECT_TRUE(form->isResizable());
    EXPECT_FALSE(form->hasCloseBox());
    EXPECT_FALSE(form->BorderIcons().biSystemMenu);
    EXPECT_EQ(form->Color(), clWhite);
    EXPECT_EQ(form->BiDiMode(), TBiDiMode::bdRightToLeft);
    EXPECT_EQ(form->Position(), TPosition::poScreenCenter);
    EXPECT_EQ(form->Font().Name, u"Tahoma");
    EXPECT_EQ(form->Font().pixelHeight(), 11);

    const struct {
        const char* name;
        TControl* control;
        int left, top, width, height;
    } places[] = {
        {"Image1", form->Image1, 20, 20, 229, 228},
        {"Button1", form->Button1, 274, 180, 75, 25},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_EQ(form->FindComponent(place.name), place.control);
        EXPECT_EQ(place.control->Left(), place.left);
        EXPECT_EQ(place.control->Top(), place.top);
        EXPECT_EQ(place.control->Width(), place.width);
        EXPECT_EQ(place.control->Height(), place.height);
    }
    // Right-to-left labels that size themselves keep their right edge.
    const struct {
        const char* name;
        TLabel* label;
        int right, top;
        std::u16string caption;
    } labels[] = {
        {"Label6", form->Label6, 452, 111, u"پشتیبانی:"},
        {"Label7", form->Label7, 391, 111, u"help@site.test"},
        {"Label3", form->Label3, 452, 130, u"محصولی از:"},
        {"Label5", form->Label5, 391, 130, u"site.test"},
        {"versionLabel", form->versionLabel, 452, 185, u"نگارش: XXXX"},
    };
    for (const auto& label : labels) {
        SCOPED_TRACE(label.name);
        EXPECT_EQ(form->FindComponent(label.name), label.label);
        EXPECT_EQ(label.label->Caption(), label.caption);
        // A right-to-left label that sizes itself grows leftward, so Left plus Width stays fixed;
        // for example "site.test" has 9 characters, giving width 63 and left 328 for right edge
        // 391.
        EXPECT_EQ(label.label->Left() + label.label->Width(), label.right);
        EXPECT_EQ(label.label->Top(), label.top);
        EXPECT_EQ(label.label->Width(), 7 * static_cast<int>(label.caption.size()));
    }
    // Only the site and support labels act as links; both take the blue, underlined, hand-cursor
    // look.
    for (TLabel* link : {form->Label5, form->Label7}) {
        EXPECT_EQ(link->Font().Color, clBlue);
        EXPECT_TRUE(link->Font().Style.underline);
        EXPECT_EQ(link->Cursor(), TCursor::crHandPoint);
    }
    EXPECT_EQ(form->Image1->Picture().Width, 229);
    EXPECT_EQ(form->Image1->Picture().Height, 228);
    EXPECT_TRUE(form->Image1->Transparent());
    EXPECT_EQ(form->Button1->Caption(), u"بازگشت");
    EXPECT_EQ(form->Button1->BiDiMode(), TBiDiMode::bdLeftToRight);
    EXPECT_EQ(form->Button1->TabOrder(), 0);
    EXPECT_TRUE(form->Button1->Default());
    EXPECT_EQ(form->Button1->ModalResult(), mrOk);
    EXPECT_EQ(form->ActiveControl(), form->Button1);
}

TEST_F(AboutBoxTest, VersionHasOneDigitAfterTheUsersSeparator) {
    const struct {
        double version;
        std::u16string separator;
        std::u16string line;
    } cases[] = {
        {1.1, u".", u"نگارش: 1.1"},  {2, u".", u"نگارش: 2.0"},      {1.1, u",", u"نگارش: 1,1"},
        {1.25, u"٫", u"نگارش: 1٫2"}, {10.96, u".", u"نگارش: 11.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version));
        setUserDecimalSeparatorOverride(c.separator);
        // A new box for each case, built after that case's separator override is set.
        TaboutForm box(nullptr, toolkit, shell, testLinks);
        // The script must be queued before launchAboutForm starts the modal loop; look runs while
        // the box is shown, and Enter presses the default Button1, which ends with mrOk.
        toolkit.addModalUser(TscriptedUser()
                                 .look([&](TForm&) {
                                     EXPECT_EQ(box.versionLabel->Caption(), c.line);
                                     // The label keeps its right edge as its text changes.
                                     EXPECT_EQ(box.versionLabel->Left() + box.versionLabel->Width(),
                                               452);
                                 })
                                 .press(TformKey::enter));
        box.launchAboutForm(c.version);
        EXPECT_EQ(box.ModalResult(), mrOk);
    }
}

TEST_F(AboutBoxTest, LinksOpenAndTheBoxStaysOpen) {
    toolkit.addModalUser(TscriptedUser()
                             .click("Label5")
                             .click("Label7")
                             .look([](TForm& shown) { EXPECT_TRUE(shown.showingModally()); })
                             .click("Button1"));
    form->launchAboutForm(1.1);
    // Clicks open in order, and the support address gains a mailto: prefix.
    EXPECT_EQ(shell.opened(),
              (std::vector<std::u16string>{u"https://site.test/", u"mailto:help@site.test"}));
    // No close box: the title bar cannot close it.
    TaboutForm box(nullptr, toolkit, shell, testLinks);
    // The form has no close box, so the scripted close-window step fails and launchAboutForm
    // passes on that failure.
    toolkit.addModalUser(TscriptedUser().closeWindow());
    EXPECT_THROW(box.launchAboutForm(1.1), EscriptedUserError);
}

// A site address that is no web link is not handed to the shell.
TEST_F(AboutBoxTest, SiteThatIsNoWebLinkOpensNothing) {
    // The site is a file address and the support address is empty, so neither link click reaches
    // the shell.
    TaboutForm box(nullptr, toolkit, shell, {u"file:///bin/sh", u"site", u""});
    toolkit.addModalUser(TscriptedUser().click("Label5").click("Label7").click("Button1"));
    box.launchAboutForm(1.1);
    EXPECT_TRUE(shell.opened().empty());
}

// Only the shape of the built-in links is checked: a web scheme, a non-empty name and an address
// with @.
TEST_F(AboutBoxTest, DefaultLinksAreBuildSettings) {
    const auto links = defaultProductLinks();
    EXPECT_TRUE(links.webSiteAddress.starts_with(u"https://") ||
                links.webSiteAddress.starts_with(u"http://"));
    EXPECT_FALSE(links.webSiteName.empty());
    EXPECT_NE(links.supportAddress.find(u'@'), std::u16string::npos);
}

} // namespace
} // namespace tolvirak
