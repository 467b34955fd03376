/*
 * Runs forms without a display: each scripted user is a list of named steps, stored as closures
 * that look up a control by name and call its user action. A false return or a missing control
 * becomes an EscriptedUserError naming the form and the step. The toolkit keeps handed-in users in
 * a queue and takes the next one each time a form is shown modally or run as a main form. It
 * records the caption of every form shown and every browser navigation for tests to inspect.
 * Frame, screen and combo-box sizes are fixed numbers, so layouts come out the same on every
 * machine.
 */
#include "platform/forms/headless/headlessToolkitU.h"

#include "platform/forms/controlsU.h"
#include "platform/forms/platformTextMeasurerU.h"
#include "platform/text/textU.h"

#include <filesystem>
#include <iterator>
#include <system_error>

namespace tolvirak {

namespace {

// The form's name is used when set; otherwise the caption is converted to UTF-8, so unnamed forms
// can still be told apart in messages.
std::string formName(const TForm& form) {
    if (!form.Name().empty()) {
        return form.Name();
    }
    return encodeUtf8(form.Caption());
}

// Every script failure goes through here, so each message has the same form-and-step shape.
[[noreturn]] void fail(const TForm& form, const std::string& step, const std::string& why) {
    throw EscriptedUserError("Scripted user at form \"" + formName(form) + "\", step " + step +
                             ": " + why);
}

// Two failures are kept apart: no component with the name, and a component whose dynamic type is
// not Tcontrol.
template <typename Tcontrol>
Tcontrol& findControl(TForm& form, const std::string& step, const std::string& name) {
    TComponent* component = form.FindComponent(name);
    if (component == nullptr) {
        fail(form, step, "no control named \"" + name + "\"");
    }
    auto* control = dynamic_cast<Tcontrol*>(component);
    if (control == nullptr) {
        fail(form, step, "\"" + name + "\" is not a control of the kind this step acts on");
    }
    return *control;
}

// A control's user action returns false when a real user could not do it; that false becomes a
// script failure.
void require(bool done, const TForm& form, const std::string& step) {
    if (!done) {
        fail(form, step, "a user cannot do this here (hidden, disabled or absent)");
    }
}

} // namespace

// Steps are kept in the order added, and *this is returned so calls can be chained.
TscriptedUser& TscriptedUser::add(std::string description,
                                  std::function<void(TForm&, const std::string&)> act) {
    steps.push_back({std::move(description), std::move(act)});
    return *this;
}

// The lambda captures the name and the index by value, so the step still works when it is played
// long after this call returns.
TscriptedUser& TscriptedUser::pick(std::string comboBox, int index) {
    return add("pick " + std::to_string(index) + " in " + comboBox,
               [comboBox, index](TForm& form, const std::string& step) {
                   require(findControl<TComboBox>(form, step, comboBox).userPicks(index), form,
                           step);
               });
}

TscriptedUser& TscriptedUser::select(std::string comboBox, int index) {
    return add("select " + std::to_string(index) + " in " + comboBox,
               [comboBox, index](TForm& form, const std::string& step) {
                   require(findControl<TComboBox>(form, step, comboBox).userSelects(index), form,
                           step);
               });
}

TscriptedUser& TscriptedUser::openList(std::string comboBox) {
    return add("open the list of " + comboBox, [comboBox](TForm& form, const std::string& step) {
        require(findControl<TComboBox>(form, step, comboBox).userOpensList(), form, step);
    });
}

TscriptedUser& TscriptedUser::closeList(std::string comboBox) {
    return add("close the list of " + comboBox, [comboBox](TForm& form, const std::string& step) {
        require(findControl<TComboBox>(form, step, comboBox).userClosesList(), form, step);
    });
}

TscriptedUser& TscriptedUser::typeKey(std::string comboBox, char16_t key) {
    return add("type a key in " + comboBox, [comboBox, key](TForm& form, const std::string& step) {
        require(findControl<TComboBox>(form, step, comboBox).userTypesKey(key), form, step);
    });
}

// Unlike the other steps, this one accepts three control kinds, so it does its own lookup; a
// missing name gives a null pointer, every cast fails, and the step ends in the else branch.
TscriptedUser& TscriptedUser::click(std::string control) {
    return add("click " + control, [control](TForm& form, const std::string& step) {
        TComponent* component = form.FindComponent(control);
        bool done = false;
        if (auto* button = dynamic_cast<TButton*>(component)) {
            done = button->userClicks();
        } else if (auto* checkBox = dynamic_cast<TCheckBox*>(component)) {
            done = checkBox->userClicks();
        } else if (auto* label = dynamic_cast<TLabel*>(component)) {
            done = label->userClicks();
        } else {
            fail(form, step, "no button, check box or label named \"" + control + "\"");
        }
        require(done, form, step);
    });
}

TscriptedUser& TscriptedUser::type(std::string edit, std::u16string text) {
    return add("type into " + edit, [edit, text](TForm& form, const std::string& step) {
        require(findControl<TEdit>(form, step, edit).userTypes(text), form, step);
    });
}

TscriptedUser& TscriptedUser::press(TformKey key) {
    // Only escape gets its own label; any other key is described as Enter, but the step passes the
    // key it was given.
    return add(key == TformKey::escape ? "press Esc" : "press Enter",
               [key](TForm& form, const std::string& step) {
                   require(form.userPressesKey(key), form, step);
               });
}

TscriptedUser& TscriptedUser::resize(int clientWidth, int clientHeight) {
    return add("resize to " + std::to_string(clientWidth) + " x " + std::to_string(clientHeight),
               [clientWidth, clientHeight](TForm& form, const std::string& step) {
                   require(form.userResizes(clientWidth, clientHeight), form, step);
               });
}

TscriptedUser& TscriptedUser::closeWindow() {
    return add("close the window", [](TForm& form, const std::string& step) {
        require(form.userCloses(), form, step);
    });
}

// A look step never fails on its own; only the observer can throw.
TscriptedUser& TscriptedUser::look(std::function<void(TForm&)> observer) {
    return add("look", [observer](TForm& form, const std::string&) { observer(form); });
}

void TscriptedUser::play(TForm& form) const {
    // Whether the show is modal is read once, before any step. The end test is a modal result for
    // a modal show and being closed for a main form.
    const bool modal = form.showingModally();
    const auto ended = [&] { return modal ? form.ModalResult() != mrNone : form.closed(); };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Step labels count from 1, e.g. "3 (click OK)".
        const std::string step = std::to_string(i + 1) + " (" + steps[i].description + ")";
        // The end is checked before each step, so a form that closes early fails at the first step
        // left over rather than running it.
        if (ended()) {
            fail(form, step, "the form closed before this step");
        }
        steps[i].act(form, step);
    }
    // After the last step the show must have ended, so steps that are missing are reported too.
    if (!ended()) {
        fail(form, "after the last", "the form is still shown");
    }
}

// ownMeasurer is declared before measurer and so is built first, which makes the get() here valid.
TheadlessToolkit::TheadlessToolkit()
    : ownMeasurer(createPlatformTextMeasurer()), measurer(ownMeasurer.get()) {}

// ownMeasurer stays empty, so the caller keeps ownership of measurer.
TheadlessToolkit::TheadlessToolkit(TtextMeasurer& measurer) : measurer(&measurer) {}

void TheadlessToolkit::addModalUser(TscriptedUser user) {
    users.push_back(std::move(user));
}

// Border icons do not change the frame. Any style that breaks out of the switch gets the single
// and dialog frame after it.
TframeExtent TheadlessToolkit::frameExtent(TFormBorderStyle style, TBorderIcons) const {
    switch (style) {
    case TFormBorderStyle::bsNone: return {};
    case TFormBorderStyle::bsSizeable: return {8, 31, 8, 8};
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsDialog: break;
    }
    return {3, 26, 3, 3};
}

TscreenSize TheadlessToolkit::screenSize() const {
    return {1920, 1040};
}

// The font is ignored; the result depends only on the item height.
int TheadlessToolkit::comboBoxHeight(const TFont&, int itemHeight) const {
    return itemHeight + 6;
}

void TheadlessToolkit::runModal(TForm& form) {
    playNextUser(form, "modal show");
}

void TheadlessToolkit::runMessageLoop(TForm& mainForm) {
    playNextUser(mainForm, "main form");
}

// The caption is recorded before the queue is checked, so even a show that fails with no user
// appears in shownForms.
void TheadlessToolkit::playNextUser(TForm& form, const std::string& what) {
    shown.push_back(form.Caption());
    if (users.empty()) {
        // Step "0" marks a failure that happens before any step.
        fail(form, "0", "no scripted user was handed in for this " + what);
    }
    // The user is taken out of the queue before playing, so a script that throws is still used up
    // and does not replay on the next show.
    const TscriptedUser user = std::move(users.front());
    users.pop_front();
    user.play(form);
}

void TheadlessToolkit::browserNavigates(TWebBrowser& browser, const std::u16string& location) {
    // The error_code overload keeps an unreadable or odd path from throwing. Such a path, or an
    // empty location, is recorded as not existing.
    std::error_code error;
    const bool exists = !location.empty() &&
                        std::filesystem::is_regular_file(std::filesystem::path(location), error);
    navigated.push_back({browser.Name(), location, exists});
}

// The font is ignored and size() counts UTF-16 code units, so a surrogate pair is two characters
// wide; e.g. charWidth 7 and "abc" give a width of 21.
TtextExtent TfixedWidthTextMeasurer::textExtent(const TFont&, std::u16string_view text) {
    return {charWidth * static_cast<int>(text.size()), lineHeight};
}

} // namespace tolvirak
