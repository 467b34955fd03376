#pragma once
// The form toolkit on Win32: a form and its controls become real windows
// while the form is shown modally (a form window of our own class; buttons,
// check boxes, edit boxes and drop-down lists of the common controls; labels,
// panels, pictures and the web-browser view as windows of our own classes,
// the view hosting the system's browser control when it can be made).
// The window messages become the user actions of the forms; the forms'
// changes are mirrored into the windows. Reading order only follows
// BiDiMode: coordinates are screen places, no layout is mirrored.
//
// For tests, a scripted user plays a modal show through window messages:
// a message posted to the form window takes each step in turn.

#include "platform/forms/formsU.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvirak {

class Twin32Toolkit;
class Twin32BrowserControl;

// A script that cannot be played on the form it met (as for the headless
// toolkit): the message names the form and the step.
class Ewin32ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The steps one user takes at one modal form, each through the messages
// that the user's mouse or keys would send to the windows.
class Twin32ScriptedUser {
public:
    // Opens the list of a drop-down list and clicks entry index in it.
    Twin32ScriptedUser& pick(std::string comboBox, int index);
    // Moves the selection to entry index with the arrow keys.
    Twin32ScriptedUser& select(std::string comboBox, int index);
    Twin32ScriptedUser& openList(std::string comboBox);
    Twin32ScriptedUser& closeList(std::string comboBox);
    // Clicks a button, a check box or a label.
    Twin32ScriptedUser& click(std::string control);
    // Selects all of an edit box's text and types text over it.
    Twin32ScriptedUser& type(std::string edit, std::u16string text);
    Twin32ScriptedUser& press(TformKey key);
    // Clicks the close box (the window menu's Close).
    Twin32ScriptedUser& closeWindow();
    Twin32ScriptedUser& look(std::function<void(TForm&)> observer);
    // Lets the thread's messages (timers among them) run for milliseconds
    // before the next step, as a user who waits.
    Twin32ScriptedUser& wait(int milliseconds);
    // Saves the form window as it is drawn to NAME.png in the toolkit's
    // screenshot folder.
    Twin32ScriptedUser& screenshot(std::string name);

    std::size_t stepCount() const { return steps.size(); }

private:
    friend class Twin32Toolkit;
    struct Tstep {
        std::string description;
        std::function<void(Twin32Toolkit&, TForm&, const std::string&)> act;
        int pauseAfter = 0;
    };
    Twin32ScriptedUser& add(std::string description,
                            std::function<void(Twin32Toolkit&, TForm&, const std::string&)> act);
    std::vector<Tstep> steps;
};

// What a web-browser view was asked to show, and whether that is a file
// that exists (a URL is not).
struct Twin32Navigation {
    std::string browser;
    std::u16string location;
    bool fileExists = false;
};

class Twin32Toolkit final : public TformToolkit {
public:
    Twin32Toolkit();
    ~Twin32Toolkit() override;
    Twin32Toolkit(const Twin32Toolkit&) = delete;
    Twin32Toolkit& operator=(const Twin32Toolkit&) = delete;

    TtextMeasurer& textMeasurer() override;
    TframeExtent frameExtent(TFormBorderStyle style, TBorderIcons icons) const override;
    TscreenSize screenSize() const override;
    int comboBoxHeight(const TFont& font, int itemHeight) const override;
    // Creates the windows, shows the form over the forms already shown
    // (which are disabled meanwhile), runs the message loop until the form
    // has a modal result, and destroys the windows. An exception of a
    // handler or of a scripted step ends the loop and passes on.
    void runModal(TForm& form) override;
    // Runs the thread's messages while mainForm is open, shown as a program's
    // main form (owned by no window; a taskbar button when it asks for one).
    // The next scripted user, if any, plays it; an exception of a handler or
    // of a step ends the loop and passes on.
    void runMessageLoop(TForm& mainForm) override;
    void browserNavigates(TWebBrowser& browser, const std::u16string& location) override;
    void controlChanged(TControl& control, TcontrolChange change) override;

    // The next modal show is played by user; shows take the users in order.
    void addModalUser(Twin32ScriptedUser user);
    std::size_t modalUsersLeft() const;
    // A show without a scripted user fails at once instead of waiting for a
    // real user (for tests).
    void setScriptedUsersOnly(bool value);
    // Where screenshot steps write; created when missing.
    void setScreenshotFolder(std::filesystem::path folder);
    const std::vector<Twin32Navigation>& navigations() const;

    // The system's browser control that a shown web-browser view hosts;
    // nullptr when the view is a white placeholder (no control could be made).
    Twin32BrowserControl* browserControlOf(const TWebBrowser& browser) const;
    // The window of a control while its form is shown (an HWND), or nullptr.
    void* windowOf(const TControl& control) const;
    // Saves the window of a shown form as drawn into a PNG file.
    void saveScreenshot(const TForm& form, const std::filesystem::path& file) const;

    struct Timpl;

private:
    friend class Twin32ScriptedUser;
    std::unique_ptr<Timpl> impl;
};

// True when windows can be shown: always on Windows; under Wine, when an X
// display is set for it.
bool win32DisplayAvailable();

} // namespace tolvirak
