#pragma once
// Word's side of the add-in: the stand-in Word connects the add-in and
// reports each key press to it before handling the key itself.

#include "addinFramework/addinFrameworkU.h"
#include "hosts/wordsim/wordSim.h"

#include <memory>

namespace tolvirak {

class TwordSimAddinHost {
public:
    TwordSimAddinHost(std::shared_ptr<TwordSim> word,
                      TadxAddinConnection::TmoduleFactory makeModule);
    // Disconnects the add-in.
    ~TwordSimAddinHost();
    TwordSimAddinHost(const TwordSimAddinHost&) = delete;
    TwordSimAddinHost& operator=(const TwordSimAddinHost&) = delete;

    // Word connects the add-in: a new module is made; while connected, every
    // key press goes to it first.
    void connect();
    // The module is freed; keys go straight to Word.
    void disconnect();
    // The module while connected, else null.
    TadxCOMAddInModule* module() const { return connection.module(); }
    // The ribbon description that Word, when it has the ribbon, asked the
    // module for at connection; empty otherwise.
    const std::u16string& ribbonDescription() const { return ribbon; }

    // The key event record of a key press: repeat count 1, the context bit
    // for Alt, the previous-state bit for an auto-repeat (no scan code).
    static TadxKeyDownEventArgs keyDownEventArgs(const wordsim::TkeyStroke& key);

private:
    std::shared_ptr<TwordSim> word;
    TadxAddinConnection connection;
    std::u16string ribbon;
};

} // namespace tolvirak
