/*
 * Joins a simulated Word to an add-in connection. connect makes the module, keeps its ribbon text
 * when Word has a ribbon, and installs a key hook that hands each key stroke to the module as
 * key-down arguments. disconnect undoes these steps, and the destructor calls it.
 */
#include "hosts/wordsim/addinHost.h"

namespace tolvirak {

TwordSimAddinHost::TwordSimAddinHost(std::shared_ptr<TwordSim> word,
                                     TadxAddinConnection::TmoduleFactory makeModule)
    : word(std::move(word)), connection(std::move(makeModule)) {}

TwordSimAddinHost::~TwordSimAddinHost() {
    disconnect();
}

void TwordSimAddinHost::connect() {
    connection.connect(word);
    ribbon = connection.module()->WordHasRibbon() ? connection.module()->ribbonDescription()
                                                  : std::u16string();
    word->setKeyHook([this](const wordsim::TkeyStroke& key) {
        return connection.keyDown(keyDownEventArgs(key));
    });
}

void TwordSimAddinHost::disconnect() {
    // The hook is removed first because its lambda captures this and calls the connection, so it
    // must not run once the module is freed.
    word->setKeyHook(nullptr);
    connection.disconnect();
    ribbon.clear();
}

TadxKeyDownEventArgs TwordSimAddinHost::keyDownEventArgs(const wordsim::TkeyStroke& key) {
    TadxKeyDownEventArgs args;
    args.Ctrl = key.ctrl;
    args.Alt = key.alt;
    args.Shift = key.shift;
    args.VirtualKey = key.virtualKey;
    std::uint32_t flags = 1;
    if (key.alt) flags |= 1u << 29;
    if (key.autoRepeat) flags |= keyStrokeWasDown;
    args.KeyStrokeFlags = static_cast<std::int32_t>(flags);
    return args;
}

} // namespace tolvirak
