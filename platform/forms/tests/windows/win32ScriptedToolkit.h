#pragma once
// Test support: scripted users that play the shows of the Win32 toolkit
// through window messages, and screenshots of the shown forms. The library
// and the program never link it.

#include "platform/forms/windows/win32ToolkitU.h"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvirak {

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
    friend class Twin32ScriptedToolkit;
    Twin32ScriptedUser& add(std::string description,
                            std::function<void(Twin32Toolkit&, TForm&, const std::string&)> act);
    std::vector<Twin32ScriptStep> steps;
};

// The Win32 toolkit whose shows the scripted users handed in play.
class Twin32ScriptedToolkit final : public Twin32Toolkit {
public:
    // The next show is played by user; shows take the users in order.
    void addModalUser(Twin32ScriptedUser user);
    std::size_t modalUsersLeft() const { return users.size(); }
    // A show without a scripted user fails at once instead of waiting for a
    // real user.
    void setScriptedUsersOnly(bool value) { scriptedUsersOnly = value; }
    // Where screenshot steps write; created when missing.
    void setScreenshotFolder(std::filesystem::path folder) { screenshots = std::move(folder); }
    const std::filesystem::path& screenshotFolder() const { return screenshots; }
    // Saves the window of a shown form as drawn into a PNG file.
    void saveScreenshot(const TForm& form, const std::filesystem::path& file) const;

protected:
    std::optional<std::vector<Twin32ScriptStep>> scriptOf(TForm& form, bool modal) override;

private:
    std::deque<Twin32ScriptedUser> users;
    bool scriptedUsersOnly = false;
    std::filesystem::path screenshots = "screenshots";
};

} // namespace tolvirak
