#pragma once
// How the stand-in Word reaches an add-in: a loader finds and loads it for a
// run, and the loaded add-in is connected to Word, sees every key press
// before Word does and shows the controls of its module.

#include "addinFramework/addinFrameworkU.h"
#include "hosts/wordsim/wordSim.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tolvirak {

class TeventLoop;

// What the run gives the add-in: folders that the run made or the user
// named, in place of the user's own, and the system's code page.
struct TaddinEnvironment {
    // The user's local application-data folder (the correction file, the
    // machine identifier).
    std::filesystem::path localAppData;
    // The user's folder for temporary files.
    std::filesystem::path temporaryFolder;
    // The system's ANSI code page, as Word and the add-in see it.
    int ansiCodePage = 0;
    // The loop of Word's thread, on which the add-in's timers and posted
    // messages run.
    TeventLoop* eventLoop = nullptr;
    // Told of each dialog that the add-in shows, with the text of a message
    // box (empty for other dialogs); nobody answers there, so each one is
    // closed at once.
    using TdialogShown =
        std::function<void(const std::u16string& caption, const std::u16string& message)>;
    TdialogShown dialogShown;
};

class TloadedAddin {
public:
    // Disconnects first.
    virtual ~TloadedAddin() = default;

    // Word connects the add-in: its module is made and sees Word's events.
    virtual void connect(std::shared_ptr<TwordSim> word) = 0;
    virtual void disconnect() = 0;
    // A key press before Word handles it; true when the key goes on to Word.
    virtual bool keyDown(const TadxKeyDownEventArgs& args) = 0;
    // The module while connected, else null: its ribbon controls are what
    // the user clicks.
    virtual TadxCOMAddInModule* module() const = 0;
};

class TaddinLoader {
public:
    virtual ~TaddinLoader() = default;
    // Throws std::runtime_error saying what could not be found or loaded.
    virtual std::unique_ptr<TloadedAddin> load(const TaddinEnvironment& environment) = 0;
};

} // namespace tolvirak
