#pragma once
// The host that plays Office with the stand-in Word behind IDispatch, as a
// test fixture: the library registered by regsvr32 into the test's Wine
// prefix, created by its program identifier and connected, every error box
// read and closed; and keys typed through the add-in's real keyboard hook.
// For the test programs of the Office host; one source of each includes it.
#include "addin/Tolvirak_for_office_IMPL.h"
#include "addin/Tolvirak_for_office_TLB.h"
#include "addinFramework/adxComServerU.h"
#include "hosts/office/officeHostU.h"
#include "hosts/wordsim/com/wordSimDispatchU.h"
#include "hosts/wordsim/wordSim.h"
#include "platform/registry/registryU.h"
#include "platform/text/textU.h"
#include "tests/support/windows/typingWindow.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>
#include <windows.h>

namespace tolvirak::office {

using dispatch::argumentsOf;
using dispatch::Tvariant;

inline const std::filesystem::path libraryFile{TOLVIRAK_LIBRARY_FILE};
inline const std::u16string programId{tolvirakProgramId};

inline const std::u16string convertSelectionButton =
    u"adxRibbonButton6C01912FD58440A1A25A7CDE30F3808E";
inline const std::u16string rightToLeftButton = u"adxRibbonButton6671F2427F7445B5A5918562A97E0D12";
inline const std::u16string automaticConversionButton = u"automaticConversionRibbonButton";
inline const std::u16string numbersCheckBox = u"typeInFarsiNumbersCheckbox";
inline const std::u16string alternativesDropDown = u"alternativeWordsAdxRibbonDropDown";
inline const std::u16string salam = u"سلام";
inline const std::u16string khoobam = u"خوبم";

inline std::u16string defaultText(TregistryRoot root, const std::u16string& key,
                                  const std::u16string& name = u"") {
    const auto value = platformRegistry().readValue(root, key, name);
    return value && std::holds_alternative<std::u16string>(*value)
               ? std::get<std::u16string>(*value)
               : u"(none)";
}

// Runs this thread's messages (the add-in's timers among them) until done
// or ten seconds have passed.
template <typename Tdone> bool runMessagesUntil(Tdone done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return true;
}

inline void runMessagesFor(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    runMessagesUntil([&] { return std::chrono::steady_clock::now() >= until; });
}

inline bool contains(const std::u16string& text, std::u16string_view part) {
    return text.find(part) != std::u16string::npos;
}

// Office's side: the registered library, the stand-in Word behind IDispatch
// as Application, and the host that plays Office. Every error box is read
// and closed by the catcher.
class OfficeHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(runRegsvr32(library, false), 0u);
        registered = true;
        word->newDocument();
        host = std::make_unique<TofficeHost>(programId);
    }
    void TearDown() override {
        if (host) host->disconnect();
        host.reset();
        application = {};
        if (registered) {
            EXPECT_EQ(runRegsvr32(library, true), 0u);
        }
        CoUninitialize();
    }

    // Connects as Office does; nothing is refused, so no error box shows.
    void connect() {
        const auto before = catcher.forms().size();
        EXPECT_EQ(host->connect(application.get()), S_OK)
            << encodeUtf8(TofficeHost::errorInfoText());
        runMessagesFor(100);
        for (auto i = before; i < catcher.forms().size(); ++i) {
            ADD_FAILURE() << "error box at connection: " << encodeUtf8(catcher.forms()[i]);
        }
    }

    std::u16string documentText() { return word->activeDocument().text(); }

    // The library that is registered and loaded.
    std::filesystem::path library = libraryFile;
    bool registered = false;
    TformCatcher catcher;
    std::shared_ptr<TwordSim> word = std::make_shared<TwordSim>();
    dispatch::TcomRef<IDispatch> application = wordsim::dispatchOfWord(word);
    std::unique_ptr<TofficeHost> host;
};

// Keys typed with SendInput into a focused window of the host (Word's
// document window, of its class): the add-in's hook sees each before the
// window does, and the keys it lets through are Word's key presses.
class OfficeHostKeys : public OfficeHost {
protected:
    std::optional<testing::TtypingWindow> window;

    void SetUp() override {
        OfficeHost::SetUp();
        window.emplace(
            L"Word",
            [this](UINT message, WPARAM wParam, LPARAM) {
                if (message != WM_KEYDOWN && message != WM_KEYUP) return false;
                if (message == WM_KEYDOWN && wParam != VK_CONTROL) {
                    wordsim::TkeyStroke key;
                    key.virtualKey = static_cast<int>(wParam);
                    key.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
                    key.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                    word->pressKey(key);
                }
                return true;
            },
            testing::TmessageTaking::remove, L"_WwG");
        ASSERT_NE(window->handle(), nullptr);
        ASSERT_TRUE(window->focus()) << "no keyboard focus";
    }
    void TearDown() override {
        window.reset();
        OfficeHost::TearDown();
    }

    // Lower-case letters and spaces, each key down and up, into Word's
    // window or another; with ctrl, Ctrl is held around them.
    void type(const std::string& text, bool ctrl = false, testing::TtypingWindow* into = nullptr) {
        std::vector<testing::TtypedKey> keys;
        if (ctrl) keys.push_back({VK_CONTROL});
        for (const char character : text) {
            const WORD key = character == ' ' ? VK_SPACE : static_cast<WORD>(character - 'a' + 'A');
            keys.push_back({key});
            keys.push_back({key, true});
        }
        if (ctrl) keys.push_back({VK_CONTROL, true});
        ASSERT_NO_FATAL_FAILURE((into ? *into : *window).type(keys));
        // The add-in's timers after Space and its posted actions.
        runMessagesFor(300);
    }
};

} // namespace tolvirak::office
