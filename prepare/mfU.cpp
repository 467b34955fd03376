/*
 * Holds the main form's behaviour and the Preload update it runs. The form's two answer buttons
 * start disabled, and a one-shot timer enables them after 2000 ms. Yes activates the Persian
 * layout, updates Preload, reports success and closes the form. No updates Preload, hides the
 * form, runs the picture dialog modally and then closes. Preload failures come as EpreloadError,
 * which updatePreload shows to the user and turns into false.
 */
#include "prepare/mfU.h"

#include "platform/forms/placeControlU.h"
#include "platform/text/textU.h"
#include "prepare/complexscriptU.h"

#include <algorithm>

namespace tolvirak {
namespace {

// Label4's sample: the user presses Yes when its letters show joined.
constexpr std::u16string_view sampleSentence = u"در صورتی\u200C که این "
                                               u"متن را بدون مشکل "
                                               u"(با حروف فارسی\u200C به "
                                               u"درستی\u200C چسبیده "
                                               u"شده) مشاهده "
                                               u"می\u200Cکنید، لطفا روی "
                                               u"دکمه\u0654 Yes در پایین "
                                               u"کلیک کنید.";

std::u16string decimalName(int number) {
    std::u16string name;
    // std::to_string gives ASCII digits only, so widening each char yields the same digits: 12
    // becomes u"12".
    for (const char digit : std::to_string(number)) {
        name += static_cast<char16_t>(digit);
    }
    return name;
}

} // namespace

EpreloadError::EpreloadError(std::u16string text)
    : std::runtime_error(encodeUtf8(text)), message(std::move(text)) {}

void activateFarsiKeyboardLayout(TkeyboardLayoutService& keyboardLayouts) {
    keyboardLayouts.LoadKeyboardLayoutW(std::u16string(farsiKeyboardLayout), klfActivate);
}

void addFarsiKeyboardLayoutToPreload(Tregistry& registry) {
    constexpr TregistryRoot root = TregistryRoot::currentUser;
    // A key that can be neither opened nor made has no values, and then the
    // write of "1" fails.
    try {
        registry.createKey(root, preloadKey);
    } catch (const EregistryError&) {
    }
    std::vector<std::u16string> names;
    try {
        names = registry.valueNames(root, preloadKey);
    } catch (const EregistryError&) {
    }
    // The loop stops at the first number that is not listed, so it runs at most names.size() + 1
    // times. With names {"1", "3"} the layout is written as "2" and "3" is never read. With "1"
    // naming another layout and "2" naming Persian, nothing is written.
    for (int number = 1;; ++number) {
        const std::u16string name = decimalName(number);
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            try {
                registry.setValue(root, preloadKey, name,
                                  TregistryValue(std::u16string(farsiKeyboardLayout)));
            } catch (const EregistryError&) {
                throw EpreloadError(u"Failed to set data for '" + name + u"'");
            }
            return;
        }
        std::optional<TregistryValue> value;
        try {
            // The listing can be stale, so each listed name is read again rather than trusted.
            value = registry.readValue(root, preloadKey, name);
        } catch (const EregistryError&) {
            // Data that the registry cannot give as a string or a number.
            throw EpreloadError(u"Invalid data type for '" + name + u"'");
        }
        // A value gone since the listing reads as empty.
        if (!value) {
            continue;
        }
        // A numeric value is rejected instead of being skipped.
        if (!std::holds_alternative<std::u16string>(*value)) {
            throw EpreloadError(u"Invalid data type for '" + name + u"'");
        }
        // Exact comparison with the eight-digit identifier.
        if (std::get<std::u16string>(*value) == farsiKeyboardLayout) {
            return;
        }
    }
}

std::u16string readyMessage() {
    // The Windows test compares the box's text with this function's result, so both use one
    // source.
    return u"Your computer is now ready for using Tolvirak. Please start MS Word and look for "
           u"تلویرک."
           u"\r\r"
           u"Please close and then re-open all MS Word instances that are running. If farsi text "
           u"still looked incorrect in MS Word, Restart the computer and try again.";
}

Tmf::Tmf(TApplication& owner, TprepareServices services)
    : TForm(&owner, owner.formToolkit()), application(owner), services(services) {
    setName("mf");
    setCaption(u"Preparing your system for Tolvirak");
    setBorderIcons({.biSystemMenu = false, .biMinimize = false, .biMaximize = false});
    setFormStyle(TFormStyle::fsStayOnTop);
    setPosition(TPosition::poScreenCenter);
    setColor(clBtnFace);
    setFont(TFont{.Name = u"Tahoma", .Size = 8, .Color = clWindowText, .Style = {}});
    setClientSize(439, 174);

    const auto label = [&](const char* name, int left, int top, int width, int height,
                           std::u16string caption) {
        auto* control = placeControl(new TLabel(this), name, this, left, top, width, height);
        control->setAutoSize(false);
        control->setCaption(std::move(caption));
        return control;
    };
    Label7 = label("Label7", 33, 22, 369, 13,
                   u"This program will help you configure Windows for using Tolvirak in MS Word.");
    Label7->setWordWrap(true);
    Label3 = label("Label3", 33, 46, 275, 13,
                   u"Is the text below displayed correctly in Persian language:");
    Label4 = label("Label4", 76, 73, 295, 39, std::u16string(sampleSentence));
    // The Persian sample is laid out right to left.
    Label4->setBiDiMode(TBiDiMode::bdRightToLeft);
    Label4->setFont(TFont{.Name = u"Tahoma", .Size = 8, .Color = clBlue, .Style = {}});
    Label4->setWordWrap(true);

    const auto button = [&](const char* name, int left, int width, int tabOrder,
                            std::u16string caption) {
        auto* control = placeControl(new TButton(this), name, this, left, 128, width, 25);
        control->setCaption(std::move(caption));
        // Both answer buttons start disabled and wait for buttonTimerTimer to enable them.
        control->setEnabled(false);
        control->setTabOrder(tabOrder);
        return control;
    };
    Button3 = button("Button3", 33, 146, 1, u"Yes, it is diplayed correctly");
    Button3->OnClick = [this](TObject* sender) { Button3Click(sender); };
    // Tab order 0, so the No button comes first in keyboard navigation even though it sits to the
    // right.
    Button2 = button("Button2", 207, 195, 0, u"No, it is incorrect (disconnected)");
    Button2->OnClick = [this](TObject* sender) { Button2Click(sender); };

    buttonTimer = new TTimer(this);
    buttonTimer->setName("buttonTimer");
    // Milliseconds. The Windows test waits 2200 to see the buttons enabled.
    buttonTimer->setInterval(2000);
    buttonTimer->OnTimer = [this](TObject* sender) { buttonTimerTimer(sender); };
    afterConstruction();
}

void Tmf::buttonTimerTimer(TObject*) {
    Button2->setEnabled(true);
    Button3->setEnabled(true);
    // Disabling the timer makes it fire once, so the buttons are enabled a single time.
    buttonTimer->setEnabled(false);
}

bool Tmf::updatePreload() {
    try {
        addFarsiKeyboardLayoutToPreload(services.registry);
        return true;
    } catch (const EpreloadError& error) {
        showMessageBox(application.formToolkit(), error.text(), application.Title(),
                       TmessageBoxIcon::error);
        return false;
    }
}

void Tmf::Button3Click(TObject*) {
    // Activation comes first and runs even when the Preload update then fails.
    activateFarsiKeyboardLayout(services.keyboardLayouts);
    if (!updatePreload()) {
        return;
    }
    showMessageBox(application.formToolkit(), readyMessage(), application.Title());
    Close();
}

void Tmf::Button2Click(TObject*) {
    if (!updatePreload()) {
        return;
    }
    // Hidden first, so the picture dialog shows over no visible main form.
    Hide();
    if (complexScriptForm != nullptr) {
        // ShowModal returns once Button1's mrOk ends the dialog.
        complexScriptForm->ShowModal();
    }
    // Runs whether or not the dialog was set, so the No path always ends the program's main form.
    Close();
}

} // namespace tolvirak
