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
// A show can be played by a script instead of a user (tests): a message
// posted to the form window takes each step in turn. The scripted users
// themselves are test support (Twin32ScriptedToolkit), not linked here.

#include "platform/forms/formsU.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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

// One step of a script that plays a shown form in place of a user (tests):
// what it does, its action, and how long the user waits after it.
struct Twin32ScriptStep {
    std::string description;
    std::function<void(Twin32Toolkit&, TForm&, const std::string&)> act;
    int pauseAfter = 0;
};

// What a web-browser view was asked to show, and whether that is a file
// that exists (a URL is not).
struct Twin32Navigation {
    std::string browser;
    std::u16string location;
    bool fileExists = false;
};

class Twin32Toolkit : public TformToolkit {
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

    const std::vector<Twin32Navigation>& navigations() const;

    // The system's browser control that a shown web-browser view hosts;
    // nullptr when the view is a white placeholder (no control could be made).
    Twin32BrowserControl* browserControlOf(const TWebBrowser& browser) const;
    // The window of a control while its form is shown (an HWND), or nullptr.
    void* windowOf(const TControl& control) const;
    // For the steps of a script: Enter or Esc as the message loop receives
    // it at the focused window, and the window menu's Close of a shown form;
    // true when the form took it.
    bool sendKey(TForm& form, TformKey key);
    bool sendClose(TForm& form);

    struct Timpl;

protected:
    // Called as each show starts: the steps that play it, or nullopt to leave
    // it to a real user (this default). An exception refuses the show.
    virtual std::optional<std::vector<Twin32ScriptStep>> scriptOf(TForm& form, bool modal);

private:
    std::unique_ptr<Timpl> impl;
};

// True when windows can be shown: always on Windows; under Wine, when an X
// display is set for it.
bool win32DisplayAvailable();

} // namespace tolvirak
