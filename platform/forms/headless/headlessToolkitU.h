#pragma once
// The toolkit that runs without a display: a modal show is played by a
// scripted user that the caller hands in, step by step, through the same
// user actions a desktop toolkit calls. Deterministic: a fixed screen and
// fixed frame sizes; text is measured by the measurer it is given.

#include "platform/forms/formsU.h"

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvirak {

// A script that cannot be played on the form it met: a missing control, a
// control of another kind, an action a user could not do there, steps left
// over or missing. The message names the form and the step.
class EscriptedUserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The steps one user takes at one modal form, or at a program's main form,
// in order. Every step must be possible for a real user (the control shown
// and enabled, the entry there); the form must have closed after the last
// step and not before.
class TscriptedUser {
public:
    // Picks entry index of a drop-down list with the mouse.
    TscriptedUser& pick(std::string comboBox, int index);
    // Selects entry index with the arrow keys, the list open or not.
    TscriptedUser& select(std::string comboBox, int index);
    TscriptedUser& openList(std::string comboBox);
    TscriptedUser& closeList(std::string comboBox);
    TscriptedUser& typeKey(std::string comboBox, char16_t key);
    // Clicks a button, a check box or a label.
    TscriptedUser& click(std::string control);
    // Replaces the text of an edit box.
    TscriptedUser& type(std::string edit, std::u16string text);
    TscriptedUser& press(TformKey key);
    // Drags the frame to a new client size.
    TscriptedUser& resize(int clientWidth, int clientHeight);
    // Clicks the close box of the title bar.
    TscriptedUser& closeWindow();
    // Looks at the form without acting (checks in tests).
    TscriptedUser& look(std::function<void(TForm&)> observer);

    // Plays the steps on form until it has a modal result (a main form:
    // until it is closed); throws
    // EscriptedUserError when a step cannot be taken or the steps do not end
    // the show exactly with the last one.
    void play(TForm& form) const;
    std::size_t stepCount() const { return steps.size(); }

private:
    struct Tstep {
        std::string description;
        std::function<void(TForm&, const std::string&)> act;
    };
    TscriptedUser& add(std::string description,
                       std::function<void(TForm&, const std::string&)> act);
    std::vector<Tstep> steps;
};

// What a web-browser view was asked to show, and whether that is a file
// that exists (a URL is not).
struct TheadlessNavigation {
    std::string browser;
    std::u16string location;
    bool fileExists = false;
};

class TheadlessToolkit final : public TformToolkit {
public:
    // Measures with the platform's text measurer.
    TheadlessToolkit();
    // Measures with measurer, which must outlive the toolkit.
    explicit TheadlessToolkit(TtextMeasurer& measurer);

    // The next modal show is played by user; shows take the users in the
    // order they were handed in.
    void addModalUser(TscriptedUser user);
    std::size_t modalUsersLeft() const { return users.size(); }
    // Captions of the forms shown modally and of main forms run, in order.
    const std::vector<std::u16string>& shownForms() const { return shown; }
    // Every navigation of a web-browser view, in order.
    const std::vector<TheadlessNavigation>& navigations() const { return navigated; }

    TtextMeasurer& textMeasurer() override { return *measurer; }
    // Sizeable: 8 px on each side and a 31 px title bar above; single and
    // dialog: 3 px and 26 px; none: nothing.
    TframeExtent frameExtent(TFormBorderStyle style, TBorderIcons icons) const override;
    // 1920 x 1040.
    TscreenSize screenSize() const override;
    // The item height and 3 px above and below.
    int comboBoxHeight(const TFont& font, int itemHeight) const override;
    // Plays the next user; EscriptedUserError when none is left.
    void runModal(TForm& form) override;
    // Plays the next user on the main form, as runModal does.
    void runMessageLoop(TForm& mainForm) override;
    void browserNavigates(TWebBrowser& browser, const std::u16string& location) override;

private:
    void playNextUser(TForm& form, const std::string& what);

    std::unique_ptr<TtextMeasurer> ownMeasurer;
    TtextMeasurer* measurer;
    std::deque<TscriptedUser> users;
    std::vector<std::u16string> shown;
    std::vector<TheadlessNavigation> navigated;
};

// Every code unit is charWidth pixels wide and every line lineHeight high,
// whatever the font: for tests of layout arithmetic.
class TfixedWidthTextMeasurer final : public TtextMeasurer {
public:
    TfixedWidthTextMeasurer(int charWidth, int lineHeight)
        : charWidth(charWidth), lineHeight(lineHeight) {}
    TtextExtent textExtent(const TFont& font, std::u16string_view text) override;

private:
    int charWidth;
    int lineHeight;
};

} // namespace tolvirak
