#pragma once
// The main form of the keyboard preparation program: it asks whether the
// Persian sample sentence shows correctly, adds the Persian keyboard layout
// to the user's preloaded layouts, and then either activates the layout or
// shows how to switch on Windows' support for complex scripts.

#include "platform/events/timerU.h"
#include "platform/forms/controlsU.h"
#include "platform/forms/formsU.h"
#include "platform/keyboard/keyboardLayoutServiceU.h"
#include "platform/registry/registryU.h"

#include <stdexcept>
#include <string>

namespace tolvirak {

class TcomplexScriptForm;

// What the program works on.
struct TprepareServices {
    Tregistry& registry;
    TkeyboardLayoutService& keyboardLayouts;
};

// The identifier of the standard Persian keyboard layout.
inline constexpr std::u16string_view farsiKeyboardLayout = u"00000429";
// Below HKEY_CURRENT_USER: the layouts that Windows loads at logon, in
// values named "1", "2", ...
inline constexpr std::u16string_view preloadKey = u"Keyboard Layout\\Preload";

// The Preload update stopped; text is what the user is shown.
class EpreloadError : public std::runtime_error {
public:
    explicit EpreloadError(std::u16string text);
    const std::u16string& text() const { return message; }

private:
    std::u16string message;
};

// Loads the Persian layout and activates it; a failure goes unnoticed.
void activateFarsiKeyboardLayout(TkeyboardLayoutService& keyboardLayouts);
// Gives the Persian layout the first free number of Preload unless a value
// numbered before it already names it. Throws EpreloadError when the value
// cannot be written or a numbered value is no string.
void addFarsiKeyboardLayoutToPreload(Tregistry& registry);

// The text of the message box that ends the Yes path.
std::u16string readyMessage();

class Tmf : public TForm {
public:
    // Made by application, which owns it; the timer runs on the current
    // event loop from now on.
    Tmf(TApplication& application, TprepareServices services);

    void buttonTimerTimer(TObject* sender);
    // Yes: activates the layout, adds it to Preload, says that all is ready
    // and closes the form.
    void Button3Click(TObject* sender);
    // No: adds the layout to Preload, hides this form, shows the picture
    // of complexScriptForm until it closes, and closes this form.
    void Button2Click(TObject* sender);

    TLabel* Label7;
    TLabel* Label3;
    TLabel* Label4;
    TButton* Button3;
    TButton* Button2;
    TTimer* buttonTimer;
    // The picture dialog of the No path; set by the program's entry.
    TcomplexScriptForm* complexScriptForm = nullptr;

private:
    // Runs the Preload update; an EpreloadError is shown in an error box
    // and gives false.
    bool updatePreload();

    TApplication& application;
    TprepareServices services;
};

} // namespace tolvirak
