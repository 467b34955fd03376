#include "addin/controllerU.h"

#include "dialogs/aboutU.h"
#include "dialogs/helpU.h"
#include "dialogs/letterEditorU.h"
#include "dialogs/updateAvailableDialogPersianU.h"
#include "platform/forms/controlsU.h"
#include "platform/locale/codePageU.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace tolvirak {
namespace {

constexpr int commandBarAlternativesIndex = 2;

// Sets a flag for the lifetime of the object and clears it on every path.
class TflagGuard {
public:
    explicit TflagGuard(bool& flag) : flag(flag) { flag = true; }
    ~TflagGuard() { flag = false; }
    TflagGuard(const TflagGuard&) = delete;
    TflagGuard& operator=(const TflagGuard&) = delete;

private:
    bool& flag;
};

bool isTrimmed(char16_t unit) {
    return unit <= u' ';
}

// How far back the typing road looks for the start of an address that
// Word's word units split at its dots, slashes and at sign.
constexpr int addressLookBack = 256;

// The text glued to the story's position start from before it: back to the
// nearest blank or paragraph mark, within addressLookBack code units.
std::u16string textGluedBefore(TWordSelection& selection, int start) {
    if (start <= 0) {
        return {};
    }
    const auto before = selection.Range();
    before->setStart(std::max(0, start - addressLookBack));
    before->setEnd(start);
    const std::u16string text = before->Text();
    std::size_t from = text.size();
    while (from > 0 && !isTrimmed(text[from - 1])) {
        --from;
    }
    return text.substr(from);
}

// The stretches [begin, end) of text, by code unit, that are web or mail
// addresses: the blank-separated parts that are.
std::vector<std::pair<int, int>> addressesIn(std::u16string_view text) {
    std::vector<std::pair<int, int>> addresses;
    std::size_t at = 0;
    while (at < text.size()) {
        if (isTrimmed(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !isTrimmed(text[end])) {
            ++end;
        }
        if (isWebOrMailAddress(text.substr(at, end - at))) {
            addresses.emplace_back(static_cast<int>(at), static_cast<int>(end));
        }
        at = end;
    }
    return addresses;
}

} // namespace

TCorrectionForWord::TCorrectionForWord(TadxCOMAddInModule& addinModule,
                                       TalternativeWordsManager& alternativeWordsManager,
                                       std::u16string dropDownId, std::u16string latinEditorId,
                                       std::u16string latinEditorButtonId,
                                       std::u16string letterEditButtonId,
                                       TadxCommandBar* commandBar)
    : addinModule(addinModule), timer(new TTimer(&addinModule)),
      alternativeWordsManager(alternativeWordsManager), dropDownId(std::move(dropDownId)),
      latinEditorId(std::move(latinEditorId)), latinEditorButtonId(std::move(latinEditorButtonId)),
      letterEditButtonId(std::move(letterEditButtonId)), commandBar(commandBar),
      itemIdSource(std::random_device{}()) {
    timer->setEnabled(false);
    timer->setInterval(200);
    timer->OnTimer = [this](TObject* sender) { onSelectionTimer(sender); };
    ribbonControl<TadxRibbonDropDown>(this->dropDownId).OnChange = [this](TObject* sender) {
        onDropDownChange(sender);
    };
    ribbonControl<TadxRibbonEditBox>(this->latinEditorId).OnChange = [this](TObject* sender) {
        onLatinEditorChange(sender);
    };
}

template <class Tcontrol> Tcontrol& TCorrectionForWord::ribbonControl(const std::u16string& id) {
    auto* control = dynamic_cast<Tcontrol*>(addinModule.FindRibbonControl(id));
    if (!control) {
        throw std::logic_error("The ribbon has no control of the expected kind for an Id");
    }
    return *control;
}

TCorrectionForWord::TwordAtSelection
TCorrectionForWord::wordAtSelection(TWordSelection& selection) {
    TwordAtSelection result;
    result.range = selection.Range();
    result.range->Expand(wdWord);
    const std::u16string text = result.range->Text();
    const auto first = std::find_if_not(text.begin(), text.end(), isTrimmed);
    const auto last =
        std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), isTrimmed).base();
    result.leading.assign(text.begin(), first);
    result.word.assign(first, last);
    // What follows the word; blanks in front of it are not carried behind it.
    result.trailing.assign(last, text.end());
    return result;
}

void TCorrectionForWord::writeOverWord(const TwordAtSelection& current,
                                       const std::u16string& newWord) {
    auto& range = *current.range;
    const int trailing = static_cast<int>(current.trailing.size());
    if (!current.leading.empty()) {
        range.setStart(range.Start() + static_cast<int>(current.leading.size()));
    }
    if (trailing > 0) {
        range.setEnd(range.End() - trailing);
    }
    range.Select();
    range.setText(newWord);
    if (trailing > 0) {
        range.setEnd(range.End() + trailing);
    }
}

bool TCorrectionForWord::textContainsFarsiLetters(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t unit) {
        return farsiLetters.find(unit) != std::u16string_view::npos;
    });
}

std::shared_ptr<TWordSelection> TCorrectionForWord::wordSelection() const {
    const auto& application = addinModule.WordApp();
    return application ? application->Selection() : nullptr;
}

void TCorrectionForWord::releaseTimer() {
    delete timer;
    timer = nullptr;
}

void TCorrectionForWord::resetTimePassedFromLastSelectionChange() {
    timePassedFromLastSelectionChange = 0;
    timer->setEnabled(true);
}

void TCorrectionForWord::onSelectionTimer(TObject*) {
    // The count stops at its largest value: a selection may rest for weeks.
    const std::int64_t quiet = std::int64_t{timePassedFromLastSelectionChange} + timer->Interval();
    timePassedFromLastSelectionChange = static_cast<std::int32_t>(
        std::min<std::int64_t>(quiet, std::numeric_limits<std::int32_t>::max()));
    if (timePassedFromLastSelectionChange <= 500 || !addinModule.WordApp()) {
        return;
    }
    showWordAtSelection();
}

void TCorrectionForWord::showWordAtSelection() {
    auto& dropDown = ribbonControl<TadxRibbonDropDown>(dropDownId);
    auto& latinEditor = ribbonControl<TadxRibbonEditBox>(latinEditorId);
    auto& latinEditorButton = ribbonControl<TadxRibbonControl>(latinEditorButtonId);
    auto& letterEditButton = ribbonControl<TadxRibbonControl>(letterEditButtonId);
    try {
        refresh(dropDown, latinEditor, latinEditorButton, letterEditButton);
    } catch (...) {
        // A failing refresh ends here; the timer stops like after a refresh.
        timer->setEnabled(false);
    }
}

void TCorrectionForWord::refresh(TadxRibbonDropDown& dropDown, TadxRibbonEditBox& latinEditor,
                                 TadxRibbonControl& latinEditorButton,
                                 TadxRibbonControl& letterEditButton) {
    const auto selection = wordSelection();
    if (!selection) {
        timer->setEnabled(false);
        return;
    }
    const auto current = wordAtSelection(*selection);
    if (!textContainsFarsiLetters(current.word)) {
        wordShown.clear();
        dropDown.Items().Item(dropDown.SelectedItemIndex()).Caption.clear();
        dropDown.setEnabled(false);
        {
            TflagGuard writing(updatingLatinBoxTextInProgress);
            latinEditor.setText(u" ");
        }
        latinEditor.setEnabled(false);
        latinEditorButton.setEnabled(false);
        letterEditButton.setEnabled(false);
        return; // the timer keeps polling
    }
    letterEditButton.setEnabled(true);
    wordShown = current.word;
    originalFarsiWordToBeCorrected = current.word;
    extraStringAfterSelectedWord = current.trailing;
    if (current.word != dropDown.Items()[0].Caption) {
        TflagGuard rebuilding(updatingDropDownItemsInProgress);
        dropDown.Items().Clear();
        dropDown.Items().Add(u"randomIDdjghduh", current.word);
        dropDown.setSelectedItemIndex(0);
        const TstringList alternatives =
            alternativeWordsManager.alternativeFarsiWords(current.word);
        dropDown.setEnabled(!alternatives.empty());
        std::uniform_int_distribution<int> itemNumber(0, 999999);
        for (const auto& alternative : alternatives) {
            const auto number = std::to_string(itemNumber(itemIdSource));
            dropDown.Items().Add(
                u"adxRibbonItem_hjklh" + std::u16string(number.begin(), number.end()), alternative);
        }
        dropDown.setSelectedItemIndex(0);
        if (commandBar) {
            auto& list = dynamic_cast<TadxCommandBarDropDownList&>(
                *commandBar->Controls(commandBarAlternativesIndex));
            list.setItems(alternatives);
            list.Insert(0, current.word);
            list.setListIndex(1);
        }
        const std::u16string latin = engine().latinFromFarsiWord(current.word);
        latinEditor.setEnabled(!latin.empty());
        latinEditorButton.setEnabled(latinEditor.Enabled());
        TflagGuard writing(updatingLatinBoxTextInProgress);
        latinEditor.setText(latin);
    }
    timer->setEnabled(false);
}

void TCorrectionForWord::onDropDownChange(TObject*) {
    auto& dropDown = ribbonControl<TadxRibbonDropDown>(dropDownId);
    onAlternativeWordsDropDownChange(dropDown.Items()[dropDown.SelectedItemIndex()].Caption);
}

void TCorrectionForWord::onAlternativeWordsDropDownChange(const std::u16string& alternativeWord) {
    if (updatingDropDownItemsInProgress) {
        return;
    }
    const auto selection = wordSelection();
    const auto shown = selection ? shownWordAtSelection(*selection) : std::nullopt;
    if (!shown) {
        return;
    }
    const auto& current = *shown;
    // The user list first: the session call then moves the replaced word's
    // reverse line to the new word.
    engine().addOrUpdateWordConversionToUserLatinToFarsiList(u"", alternativeWord,
                                                             originalFarsiWordToBeCorrected);
    engine().addOrUpdateWordConversionToSessionLatinToFarsiList(u"", alternativeWord,
                                                                originalFarsiWordToBeCorrected);
    writeOverWord(current, alternativeWord);
    current.range->Select();
    selection->Collapse(wdCollapseEnd);
}

std::optional<TCorrectionForWord::TwordAtSelection>
TCorrectionForWord::shownWordAtSelection(TWordSelection& selection) {
    auto current = wordAtSelection(selection);
    if (!wordShown.empty() && current.word == wordShown) {
        return current;
    }
    // The selection has moved since the controls were filled, or they were
    // left from an earlier word: they catch up, and nothing is written.
    showWordAtSelection();
    return std::nullopt;
}

void TCorrectionForWord::onLatinEditorChange(TObject*) {
    if (updatingLatinBoxTextInProgress) {
        return;
    }
    const std::u16string latin = ribbonControl<TadxRibbonEditBox>(latinEditorId).Text();
    if (std::all_of(latin.begin(), latin.end(), isTrimmed)) {
        return; // an emptied box is no word to convert
    }
    const auto selection = wordSelection();
    const auto shown = selection ? shownWordAtSelection(*selection) : std::nullopt;
    if (!shown) {
        return;
    }
    const auto& current = *shown;
    current.range->Select();
    writeOverWord(current, engine().farsiFromLatinWord(latin));
    current.range->Select();
    selection->Collapse(wdCollapseEnd);
    selection->setStart(selection->Start() - 1);
    selection->setEnd(selection->End() - 1);
}

void TCorrectionForWord::editWordLetters() {
    const auto selection = wordSelection();
    if (!selection) {
        return;
    }
    const auto current = wordAtSelection(*selection);
    const auto& word = current.range;
    word->Select();
    if (!textContainsFarsiLetters(word->Text())) {
        return;
    }
    // The context windows stay inside the story, also near its start and end.
    auto story = selection->Range();
    story->Expand(wdStory);
    const int storyStart = story->Start();
    const int storyEnd = story->End();

    std::u16string before;
    if (word->Start() >= 2) {
        auto range = selection->Range();
        range->setStart(std::max(storyStart, word->Start() - 11));
        range->setEnd(word->Start() - 1);
        range->Expand(wdWord);
        before = range->Text();
    }
    std::u16string after;
    {
        auto range = selection->Range();
        range->setStart(std::min(storyEnd, selection->Range()->End() + 1));
        range->setEnd(std::min(storyEnd, range->Start() + 10));
        range->Expand(wdWord);
        after = range->Text();
    }

    const auto form = std::make_unique<TletterEditorForm>(&addinModule, addinModule.formToolkit());
    const std::u16string result = form->launchLetterEditor(
        current.word, engine().latinFromFarsiWord(current.word), before, after, engine());
    if (!result.empty()) {
        writeOverWord(current, result);
    }
    word->Select();
    selection->Collapse(wdCollapseEnd);
}

// The controller's watch on the module: freed with the module, it stops what
// the controller made before anything of the module is gone.
class TTolvirakForWord::TmoduleWatch final : public TComponent {
public:
    TmoduleWatch(TadxCOMAddInModule& module, TTolvirakForWord& controller)
        : TComponent(&module), controller(&controller) {}
    ~TmoduleWatch() override {
        if (controller != nullptr) {
            controller->moduleIsGone();
        }
    }
    TTolvirakForWord* controller;
};

TTolvirakForWord::TTolvirakForWord(TadxCOMAddInModule& addinModule, std::u16string dropDownId,
                                   std::u16string latinEditorId, std::u16string latinEditorButtonId,
                                   std::u16string letterEditButtonId,
                                   std::u16string automaticConversionToggleRibbonButtonId,
                                   std::u16string typeInFarsiNumbersCheckboxId,
                                   std::u16string typeInFarsiSignsCheckboxId,
                                   TadxCommandBar* commandBar, TTolvirakPlatform platform)
    : addinModule(addinModule),
      typeInFarsiNumbersCheckboxId(std::move(typeInFarsiNumbersCheckboxId)),
      typeInFarsiSignsCheckboxId(std::move(typeInFarsiSignsCheckboxId)),
      automaticConversionToggleRibbonButtonId(std::move(automaticConversionToggleRibbonButtonId)),
      commandBar(commandBar), platform(std::move(platform)) {
    // The watch first, so that a failing step below leaves nothing behind in
    // the module but the watch, which then has no controller to tell.
    moduleWatch = new TmoduleWatch(addinModule, *this);
    try {
        updateManager = std::make_unique<TUpdateManager>(
            12000, this->platform.versionFileUrl, currentPublicVersion, this->platform.fileSystem);
        updateManager->onUpdateFound = [this](TObject* sender) {
            showNewVersionAvailableButton(sender);
        };
        transliterationManager =
            std::make_unique<TtransliterationManager>(getDllDirectory(), this->platform.fileSystem);
        alternativeWordsManager = std::make_unique<TalternativeWordsManager>(
            *transliterationManager, getDllDirectory(), this->platform.fileSystem);
        lastSpaceDownStart = -1;
        correction = std::make_unique<TCorrectionForWord>(
            addinModule, *alternativeWordsManager, std::move(dropDownId), std::move(latinEditorId),
            std::move(latinEditorButtonId), std::move(letterEditButtonId), commandBar);
        timer = new TTimer(&addinModule);
        timer->setEnabled(false);
        timer->setInterval(100);
        timer->OnTimer = [this](TObject* sender) { onSpaceTimer(sender); };
        const std::filesystem::path fontFile =
            std::filesystem::path(getDllDirectory()) / std::filesystem::path(nastaliqFontFileName);
        this->platform.system.addFontResource(fontFile);
    } catch (...) {
        releaseModuleParts();
        throw;
    }
}

TTolvirakForWord::~TTolvirakForWord() {
    releaseModuleParts();
}

void TTolvirakForWord::releaseModuleParts() {
    if (!moduleAlive) {
        return;
    }
    delete timer;
    timer = nullptr;
    if (correction) {
        correction->releaseTimer();
    }
    moduleWatch->controller = nullptr;
    delete moduleWatch;
    moduleWatch = nullptr;
}

void TTolvirakForWord::moduleIsGone() {
    moduleAlive = false;
    // The module frees the typing timer itself; the delayed update check
    // must not reach the module's ribbon afterwards.
    timer = nullptr;
    moduleWatch = nullptr;
    if (updateManager && updateManager->delayTimer) {
        updateManager->delayTimer->setEnabled(false);
    }
}

template <class Tcontrol> Tcontrol& TTolvirakForWord::ribbonControl(std::u16string_view id) {
    auto* control = dynamic_cast<Tcontrol*>(addinModule.FindRibbonControl(id));
    if (!control) {
        throw std::logic_error("The ribbon has no control of the expected kind for an Id");
    }
    return *control;
}

TWordApplication& TTolvirakForWord::wordApp() {
    const auto& application = addinModule.WordApp();
    if (!application) {
        throw EwordCallRefused("WordApp", "Word is not connected");
    }
    return *application;
}

std::shared_ptr<TWordSelection> TTolvirakForWord::currentSelection() {
    const auto& application = addinModule.WordApp();
    return application ? application->Selection() : nullptr;
}

std::shared_ptr<TWordSelection> TTolvirakForWord::requireSelection() {
    auto selection = wordApp().Selection();
    if (!selection) {
        throw EwordCallRefused("Selection", "Word has no document window");
    }
    return selection;
}

std::u16string TTolvirakForWord::getDllDirectory() {
    const std::filesystem::path library = platform.system.libraryFileName();
    std::u16string folder = library.parent_path().u16string();
    if (folder.empty() || folder.back() != std::filesystem::path::preferred_separator) {
        folder += static_cast<char16_t>(std::filesystem::path::preferred_separator);
    }
    return folder;
}

void TTolvirakForWord::showNewVersionAvailableButton(TObject*) {
    if (!moduleAlive) {
        return;
    }
    ribbonControl<TadxRibbonButton>(u"newVersionAvailableButton").setVisible(true);
}

void TTolvirakForWord::setTypeInFarsiNumbers(bool newValue, bool setByCheckbox) {
    typeInFarsiNumbers = newValue;
    if (!setByCheckbox) {
        ribbonControl<TadxRibbonCheckBox>(typeInFarsiNumbersCheckboxId).setPressed(newValue);
    }
}

void TTolvirakForWord::setTypeInFarsiSigns(bool newValue, bool setByCheckbox) {
    typeInFarsiSigns = newValue;
    if (!setByCheckbox) {
        ribbonControl<TadxRibbonCheckBox>(typeInFarsiSignsCheckboxId).setPressed(newValue);
    }
}

bool TTolvirakForWord::toggleAutomaticConversion() {
    automaticConversionIsActive = !automaticConversionIsActive;
    auto& button = ribbonControl<TadxRibbonButton>(automaticConversionToggleRibbonButtonId);
    if (automaticConversionIsActive) {
        button.setCaption(std::u16string(stopAutomaticConversionCaption));
        button.setImageIndex(4);
        if (commandBar) {
            commandBar->Controls(0)->setCaption(button.Caption());
        }
        setTypeInFarsiNumbers(true, false);
        requireSelection()->RtlPara();
    } else {
        button.setCaption(std::u16string(startAutomaticConversionCaption));
        button.setImageIndex(0);
        if (commandBar) {
            commandBar->Controls(0)->setCaption(button.Caption());
        }
        setTypeInFarsiNumbers(false, false);
    }
    return automaticConversionIsActive;
}

void TTolvirakForWord::showAboutForm() {
    const auto form =
        std::make_unique<TaboutForm>(&addinModule, addinModule.formToolkit(), platform.shell);
    form->launchAboutForm(currentPublicVersion);
}

void TTolvirakForWord::showHelpForm() {
    const auto form = std::make_unique<ThelpForm>(&addinModule, addinModule.formToolkit());
    form->launchHelpDialog(getDllDirectory());
}

void TTolvirakForWord::showUpdateForm() {
    const auto form = std::make_unique<TupdateAvailableDialogForm>(
        &addinModule, addinModule.formToolkit(), platform.shell);
    form->launchUpdateAvailableDialog(*updateManager, std::u16string(productFullName));
}

// ---- Typing and automatic conversion ----

void TTolvirakForWord::handleKeyDown(TadxKeyDownEventArgs& args) {
    constexpr std::int32_t vkReturn = 0x0D;
    constexpr std::int32_t vkSpace = 0x20;
    bool taken = false;
    if (typeInFarsiNumbers || typeInFarsiSigns) {
        insertFarsiNumberOrSign(args);
        taken = args.Handled;
    }
    if (!automaticConversionIsActive) {
        return;
    }
    checkAndSwicthToDifferentLanguageThanFarsiKeyboardLayout();
    const bool space = args.VirtualKey == vkSpace;
    if (space && args.Ctrl) {
        insertVirtualSpace();
    }
    if (space || args.VirtualKey == vkReturn) {
        convertLastWordAfterSpaceIsPressed();
        checkAndSwicthToDifferentLanguageThanFarsiKeyboardLayout();
    }
    // A Persian character was recorded where it went, as a letter is.
    if (!space && !taken) {
        recordSpaceDownLocation();
    }
    if (timer) {
        // A running timer keeps the schedule of the first Space.
        timer->setEnabled(space);
    }
}

void TTolvirakForWord::insertFarsiNumberOrSign(TadxKeyDownEventArgs& args) {
    constexpr std::int32_t vkOemSemicolon = 0xBA; // VK_OEM_1
    constexpr std::int32_t vkOemComma = 0xBC;
    constexpr std::int32_t vkOemSlash = 0xBF; // VK_OEM_2
    const std::int32_t key = args.VirtualKey;
    const bool plain = !args.Shift && !args.Ctrl && !args.Alt;
    const bool digitKey = typeInFarsiNumbers && plain && key >= 0x30 && key <= 0x39;
    const bool signKey =
        typeInFarsiSigns && ((plain && (key == vkOemComma || key == vkOemSemicolon)) ||
                             (args.Shift && key == vkOemSlash));
    const bool released =
        (static_cast<std::uint32_t>(args.KeyStrokeFlags) & keyStrokeReleased) != 0;
    if ((!digitKey && !signKey) || released) {
        return;
    }
    args.Handled = true;
    char16_t written = u'؟'; // question mark
    if (digitKey) {
        written = static_cast<char16_t>(u'۰' + (key - 0x30));
    } else if (key == vkOemComma) {
        written = u'،';
    } else if (key == vkOemSemicolon) {
        written = u'؛';
    }
    const auto selection = requireSelection();
    const int story = automaticConversionIsActive ? selection->StoryType() : wdMainTextStory;
    const int position = automaticConversionIsActive ? selection->Start() : -1;
    selection->setText(std::u16string(1, written));
    selection->Collapse(wdCollapseEnd);
    if (automaticConversionIsActive) {
        lastSpaceDownStart = position;
        lastSpaceDownStoryType = story;
    }
}

void TTolvirakForWord::insertVirtualSpace() {
    const auto selection = requireSelection();
    selection->setText(std::u16string(1, virtualSpace));
    selection->RtlRun();
    const int end = selection->End();
    selection->SetRange(end, end);
}

void TTolvirakForWord::recordSpaceDownLocation() {
    const auto selection = currentSelection();
    if (!selection) {
        return;
    }
    const int story = selection->StoryType();
    const int end = selection->End();
    selection->Collapse(wdCollapseStart);
    lastSpaceDownStart = selection->Start();
    lastSpaceDownStoryType = story;
    selection->setEnd(end);
}

void TTolvirakForWord::convertLastWordAfterSpaceIsPressed() {
    const auto selection = currentSelection();
    if (!selection) {
        return;
    }
    // -1 is the only position that says nothing was recorded: a word at
    // the very start of the document stands at 0. A position counts in the
    // story where it was recorded only (the main text, a footnote, a header).
    if (!selection->Document() || lastSpaceDownStart < 0 ||
        selection->StoryType() != lastSpaceDownStoryType) {
        return;
    }
    // The word that ends at the insertion point, from the character before
    // it: one Expand, no search of the text.
    const auto word = selection->Range();
    const int caret = word->End();
    if (word->Start() != caret || caret == 0) {
        return;
    }
    word->setStart(caret - 1);
    word->Expand(wdWord);
    // What stands behind the insertion point was not typed now: it stays.
    word->setEnd(caret);
    // A one-character word unit of these joins the word before it; a mark
    // at the start of the story has no word before it.
    constexpr std::u16string_view joiningMarks = u"!\"'(),./:;?[]\u2019\u201C\u201D،؛؟";
    int start = word->Start();
    const std::u16string unit = word->Text();
    const bool joined = start > 0 && unit.size() == 1 &&
                        joiningMarks.find(unit.front()) != std::u16string_view::npos;
    if (joined) {
        word->setStart(start - 1);
        word->Expand(wdWord);
        word->setEnd(caret);
        start = word->Start();
    }
    // Only a word typed up to this key: the position recorded at its last
    // key lies in it, or just behind it after a Backspace. After a click
    // elsewhere nothing is converted.
    if (lastSpaceDownStart < start || lastSpaceDownStart > caret + 1) {
        return;
    }
    const std::u16string latin = joined ? word->Text() : unit;
    if (!TtransliterationManager::textContainsLatinLettersOrSigns(latin)) {
        return;
    }
    // An address stays as typed, also where Word's word units split it.
    if (isWebOrMailAddress(textGluedBefore(*selection, start) + latin)) {
        return;
    }
    // Where the key that goes on to Word is to type.
    int behindText = caret;
    try {
        word->Select();
        const std::u16string farsi = transliterationManager->farsiFromLatinWord(latin);
        word->setText(farsi);
        behindText = start + static_cast<int>(farsi.size());
        word->Select();
        const auto units = word->Words();
        // The last unit may run on into a word behind the new text.
        const auto last = units->Item(units->Count());
        if (last->End() > behindText) {
            last->setEnd(behindText);
        }
        last->Select();
        if (joined) {
            selection->RtlRun();
        }
        selection->Collapse(wdCollapseEnd);
        selection->RtlPara();
    } catch (const std::exception&) {
        // The key still reaches Word: it must type over nothing, or the
        // word left selected would be lost.
        try {
            selection->SetRange(behindText, behindText);
        } catch (const std::exception&) {
            // Word refuses the selection altogether: nothing to put back.
        }
        throw;
    }
}

void TTolvirakForWord::onSpaceTimer(TObject*) {
    // Off before any call into Word, so that a failing call cannot leave
    // the tick repeating.
    if (timer) {
        timer->setEnabled(false);
    }
    std::shared_ptr<TWordSelection> selection;
    int end = -1;
    try {
        selection = requireSelection();
        end = selection->End();
        // The space that Word typed and the character before it; at the
        // start of the document, what there is.
        selection->SetRange(std::max(0, end - 2), end);
        selection->RtlRun();
        end = selection->End();
        selection->SetRange(end, end);
        checkAndSwicthToDifferentLanguageThanFarsiKeyboardLayout();
    } catch (const std::exception&) {
        // The event loop lets nothing escape a tick. The tick finishes the
        // handling of a Space, and its failure is dropped as the framework
        // drops the key handler's: no box in the middle of typing. The
        // insertion point goes back, so the next key types over nothing.
        if (selection && end >= 0) {
            try {
                selection->SetRange(end, end);
            } catch (const std::exception&) {
                // Word refuses the selection altogether: nothing to put back.
            }
        }
    }
}

void TTolvirakForWord::checkAndSwicthToDifferentLanguageThanFarsiKeyboardLayout() {
    // The standard Persian keyboard; other Persian keyboards are left active.
    constexpr TkeyboardLayoutHandle persianKeyboardLayoutHandle = 0x04290429;
    auto& layouts = platform.keyboardLayouts;
    if (layouts.GetKeyboardLayout(0) == persianKeyboardLayoutHandle) {
        layouts.ActivateKeyboardLayout(hklPrevious, klfReorder);
    }
}

// ---- Selection commands ----

namespace {

constexpr std::u16string_view conversionInProgressText = u"در حال تبدیل...";
constexpr std::u16string_view conversionCompleteText = u"تبدیل کامل شد.";
constexpr std::u16string_view messageBoxTitle = u"Tolvirak";
constexpr std::u16string_view nastaliqFontMissingMessage =
    u"Tolvirak: IranNastaliq font is required for this feature but it is not installed. Please "
    u"add this font by copying it into your Fonts directory and try again.";
constexpr std::u16string_view nothingSelectedMessage =
    u"Tolvirak:  No text is selected. Please select Persian text before using this feature.";
constexpr float leastNastaliqSize = 14.0F;
constexpr int mostGrowthSteps = 20;

constexpr char16_t asciiZero = u'0';
constexpr char16_t persianZero = u'۰';

// ASCII digits to Persian digits, or back.
std::u16string withDigitsConverted(std::u16string text, bool toFarsi) {
    const char16_t from = toFarsi ? asciiZero : persianZero;
    const char16_t to = toFarsi ? persianZero : asciiZero;
    for (int k = 0; k <= 9; ++k) {
        std::replace(text.begin(), text.end(), static_cast<char16_t>(from + k),
                     static_cast<char16_t>(to + k));
    }
    return text;
}

struct TsizedPart {
    std::shared_ptr<TWordRange> range;
    int end;
    float size;
};

// The parts of part, [start, end) of the selection's story, that are smaller
// than points, each of one size, in order: a stretch of mixed sizes
// (Font.Size undefined) is split in halves until each half has one size, and
// neighbours of one size join again.
void addSmallerParts(TWordSelection& selection, std::shared_ptr<TWordRange> part, int start,
                     int end, float points, std::vector<TsizedPart>& parts) {
    const float size = part->Font()->Size();
    if (size != wdUndefined) {
        if (size >= points) {
            return;
        }
        if (!parts.empty() && parts.back().end == start && parts.back().size == size) {
            parts.back().range->setEnd(end);
            parts.back().end = end;
        } else {
            parts.push_back({std::move(part), end, size});
        }
        return;
    }
    if (end - start < 2) {
        return;
    }
    const int middle = start + (end - start) / 2;
    for (const auto& [from, to] : {std::pair{start, middle}, std::pair{middle, end}}) {
        auto half = selection.Range();
        half->setStart(from);
        half->setEnd(to);
        addSmallerParts(selection, std::move(half), from, to, points, parts);
    }
}

// Word unit d of the range's current extent, fetched anew: an earlier write
// may have moved it.
std::shared_ptr<TWordRange> wordOf(TWordRange& range, int d) {
    return range.Words()->Item(d);
}

} // namespace

void TTolvirakForWord::convertWordSelectionToFarsi(bool convertAll) {
    auto& application = wordApp();
    application.System()->setCursor(wdCursorWait);
    application.setStatusBar(std::u16string(conversionInProgressText));
    const auto selection = requireSelection();
    selection->Expand(convertAll ? wdStory : wdWord);
    selection->RtlRun();
    // Word keeps r over the span while the words inside it are rewritten.
    const auto r = selection->Range();
    selection->Collapse(wdCollapseEnd);
    // Addresses stay as typed, also where Word's word units split them. The
    // units are rewritten last first, so the text before a unit, and so its
    // place among these, stays as it was read here.
    const auto addresses = addressesIn(r->Text());
    const int first = addresses.empty() ? 0 : r->Start();
    const int n = r->Words()->Count();
    for (int d = n; d >= 1; --d) {
        if (!TtransliterationManager::textContainsLatinLettersOrSigns(wordOf(*r, d)->Text())) {
            continue;
        }
        if (!addresses.empty()) {
            const int at = wordOf(*r, d)->Start() - first;
            if (std::any_of(addresses.begin(), addresses.end(),
                            [at](const auto& address) {
                                return at >= address.first && at < address.second;
                            })) {
                continue;
            }
        }
        wordOf(*r, d)->Select();
        const std::u16string latin = wordOf(*r, d)->Text();
        wordOf(*r, d)->setText(transliterationManager->farsiFromLatinWord(latin));
    }
    selection->RtlPara();
    const int e = r->End();
    selection->SetRange(e, e);
    application.setStatusBar(std::u16string(conversionCompleteText));
    application.System()->setCursor(wdCursorNormal);
}

void TTolvirakForWord::convertNumbersInWordSelection(bool toFarsi) {
    auto& application = wordApp();
    application.System()->setCursor(wdCursorWait);
    const auto selection = requireSelection();
    selection->Expand(wdWord);
    const auto r = selection->Range();
    selection->Collapse(wdCollapseEnd);
    const int n = r->Words()->Count();
    for (int d = n; d >= 1; --d) {
        const auto unit = wordOf(*r, d);
        const std::u16string t = unit->Text();
        const std::u16string converted = withDigitsConverted(t, toFarsi);
        if (converted == t) {
            continue;
        }
        unit->Select();
        // Each run of digits on its own, the last first: the characters
        // around them keep their fonts and directions, and a paragraph mark,
        // which holds no digit, is never written.
        const int start = unit->Start();
        for (std::size_t end = t.size(); end > 0; --end) {
            if (t[end - 1] == converted[end - 1]) {
                continue;
            }
            std::size_t first = end - 1;
            while (first > 0 && t[first - 1] != converted[first - 1]) {
                --first;
            }
            unit->setStart(start + static_cast<int>(first));
            unit->setEnd(start + static_cast<int>(end));
            unit->setText(converted.substr(first, end - first));
            end = first + 1;
        }
    }
    const int e = r->End();
    selection->SetRange(e, e);
    application.System()->setCursor(wdCursorNormal);
}

void TTolvirakForWord::insertExpression() {
    auto& gallery = ribbonControl<TadxRibbonGallery>(u"adxExpressionRibbonGallery");
    const std::u16string text = gallery.Items()[gallery.SelectedItemIndex()].Caption;
    const auto selection = requireSelection();
    selection->setText(text);
    const int e = selection->End();
    selection->SetRange(e, e);
}

void TTolvirakForWord::setTextFontToNastaliq() {
    auto& application = wordApp();
    application.System()->setCursor(wdCursorWait);
    if (!nastaliqFontIsFound) {
        const auto names = application.FontNames();
        const int count = names->Count();
        for (int i = 1; i <= count; ++i) {
            if (names->Item(i) == nastaliqFontName) {
                nastaliqFontIsFound = true;
            }
        }
    }
    const auto endWithMessage = [&](std::u16string_view message) {
        showMessageBox(addinModule.formToolkit(), std::u16string(message),
                       std::u16string(messageBoxTitle));
        application.System()->setCursor(wdCursorNormal);
    };
    if (!nastaliqFontIsFound) {
        return endWithMessage(nastaliqFontMissingMessage);
    }
    const auto selection = requireSelection();
    if (selection->Start() == selection->End()) {
        return endWithMessage(nothingSelectedMessage);
    }
    if (selection->Range()->Font()->Name() != nastaliqFontName) {
        selection->Range()->Font()->setName(std::u16string(nastaliqFontName));
        // Text of mixed sizes grows part by part, each part below the least
        // size one step at each growth step; the larger parts keep theirs.
        const auto whole = selection->Range();
        std::vector<TsizedPart> parts;
        addSmallerParts(*selection, whole, whole->Start(), whole->End(), leastNastaliqSize, parts);
        for (int steps = 0; !parts.empty() && steps < mostGrowthSteps; ++steps) {
            std::vector<TsizedPart> smaller;
            for (auto& part : parts) {
                part.range->Font()->Grow();
                if (part.range->Font()->Size() < leastNastaliqSize) {
                    smaller.push_back(std::move(part));
                }
            }
            parts = std::move(smaller);
        }
    }
    application.System()->setCursor(wdCursorNormal);
}

// ---- Document to e-mail ----

namespace {

constexpr std::u16string_view exportFolderPrefix = u"tolvirak-";

// SaveAs in its eleven-argument form as the export calls it: only the name
// and the format vary.
void saveDocumentAs(TWordDocument& document, const std::u16string& fileName, int fileFormat) {
    document.SaveAs(fileName, fileFormat, false, wordOmitted, false, wordOmitted, false, false,
                    false, false, false);
}

bool isPathSeparator(char16_t unit) {
    return unit == u'/' || unit == std::filesystem::path::preferred_separator;
}

// Writes the main text of a document that was never saved to file as HTML
// through a hidden copy, so that the document itself stays unlinked to any
// file. The copy is closed on every path.
void saveCopyAsHtml(TWordApplication& word, TWordDocument& original, const std::u16string& file) {
    const auto copy = word.Documents()->Add(wordOmitted, wordOmitted, wordOmitted, false);
    try {
        const auto source = original.Range(0, 0);
        source->Expand(wdStory);
        const auto target = copy->Range(0, 0);
        target->Expand(wdStory);
        target->setFormattedText(source->FormattedText());
        saveDocumentAs(*copy, file, wdFormatHTML);
    } catch (...) {
        try {
            copy->Close(wdDoNotSaveChanges, wordOmitted, wordOmitted);
        } catch (const std::exception&) {
            // The first failure is the one to report.
        }
        throw;
    }
    copy->Close(wdDoNotSaveChanges, wordOmitted, wordOmitted);
}

// The export's folder, removed with what is in it unless kept.
class TexportFolderGuard {
public:
    TexportFolderGuard(TfileSystem& fileSystem, std::filesystem::path folder)
        : fileSystem(fileSystem), folder(std::move(folder)) {}
    ~TexportFolderGuard() {
        if (!kept) {
            fileSystem.removeDirectoryTree(folder);
        }
    }
    TexportFolderGuard(const TexportFolderGuard&) = delete;
    TexportFolderGuard& operator=(const TexportFolderGuard&) = delete;
    void keep() { kept = true; }

private:
    TfileSystem& fileSystem;
    std::filesystem::path folder;
    bool kept = false;
};

// The text split into lines at CR LF, CR or LF, each line ended by CR LF.
std::u16string linesEndedByCrLf(std::u16string_view text) {
    std::u16string lines;
    lines.reserve(text.size() + text.size() / 32 + 2);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of(u"\r\n", start), text.size());
        lines.append(text.substr(start, end - start));
        lines += u"\r\n";
        start = end + 1;
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') {
            ++start;
        }
    }
    return lines;
}

} // namespace

std::u16string TTolvirakForWord::getTempDirectory() {
    std::u16string folder = platform.system.temporaryFolder().u16string();
    if (folder.empty()) {
        throw EsystemError("The system gave no temporary folder");
    }
    if (!isPathSeparator(folder.back())) {
        folder += static_cast<char16_t>(std::filesystem::path::preferred_separator);
    }
    return folder;
}

void TTolvirakForWord::saveDocumentAsTempHtml() {
    const std::filesystem::path temporaryFolder(getTempDirectory());
    const auto document = wordApp().ActiveDocument();
    const std::u16string formerName = document->FullName();
    const int formerFormat = document->SaveFormat();
    const bool savedBefore = std::any_of(formerName.begin(), formerName.end(), isPathSeparator);

    // The temporary folder may be shared with other users: the file goes into
    // a folder of this user's alone, so that nobody else's file or link there
    // is ever written, read or removed.
    const auto folder =
        platform.fileSystem.createPrivateDirectory(temporaryFolder, exportFolderPrefix);
    const auto file = folder / std::filesystem::path(temporaryHtmlFileName);
    TexportFolderGuard guard(platform.fileSystem, folder);
    if (savedBefore) {
        saveDocumentAs(*document, file.u16string(), wdFormatHTML);
        // The document is linked to the file now: it stays until the
        // document is back under its own name and format.
        guard.keep();
        saveDocumentAs(*document, formerName, formerFormat);
    } else {
        saveCopyAsHtml(wordApp(), *document, file.u16string());
        guard.keep();
    }
    temporaryHtmlFile = file;
}

std::u16string TTolvirakForWord::getDocumentContentAsHtml() {
    saveDocumentAsTempHtml();
    const std::filesystem::path file = std::exchange(temporaryHtmlFile, {});
    // A file that cannot be read stays, and its folder with it.
    const std::string bytes = platform.fileSystem.readFileDenyingWrites(file);
    platform.fileSystem.removeFile(file);
    // With what Word wrote beside the file.
    platform.fileSystem.removeDirectoryTree(file.parent_path());
    return linesEndedByCrLf(decodeTextWithByteOrderMark(bytes, platform.ansiCodePage));
}

void TTolvirakForWord::sendDocumentContentAsEmail() {
    const auto outlook = bindAutomationObject(platform.automation, u"Outlook.Application");
    const TautomationValue item = outlook->callMethod(u"CreateItem", {olMailItem});
    const auto* mail = std::get_if<std::shared_ptr<TautomationObject>>(&item);
    if (mail == nullptr || !*mail) {
        throw EautomationError(TautomationFailure::refused, "Outlook's CreateItem gave no item");
    }
    (*mail)->setProperty(u"HTMLBody", getDocumentContentAsHtml());
    try {
        (*mail)->callMethod(u"Display");
    } catch (const std::exception&) {
        // The mail is released unseen.
    }
}

void TTolvirakForWord::sendDocumentAsAttachment() {
    wordApp().ActiveDocument()->SendMail();
}

} // namespace tolvirak
