#include "controllerU.h"

#include "aboutU.h"
#include "controlsU.h"
#include "helpU.h"
#include "letterEditorU.h"
#include "updateAvailableDialogPersianU.h"

#include <algorithm>
#include <stdexcept>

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
    result.word.assign(first, last);
    // What follows the word; blanks in front of it are not carried behind it.
    result.trailing.assign(last, text.end());
    return result;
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
    timePassedFromLastSelectionChange += static_cast<std::int32_t>(timer->Interval());
    if (timePassedFromLastSelectionChange <= 500 || !addinModule.WordApp()) {
        return;
    }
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
    // The user list first: the session call then moves the replaced word's
    // reverse line to the new word.
    engine().addOrUpdateWordConversionToUserLatinToFarsiList(u"", alternativeWord,
                                                             originalFarsiWordToBeCorrected);
    engine().addOrUpdateWordConversionToSessionLatinToFarsiList(u"", alternativeWord,
                                                                originalFarsiWordToBeCorrected);
    const auto selection = wordSelection();
    if (!selection) {
        return;
    }
    const auto current = wordAtSelection(*selection);
    current.range->Select();
    current.range->setText(alternativeWord + extraStringAfterSelectedWord);
    current.range->Select();
    selection->Collapse(wdCollapseEnd);
}

void TCorrectionForWord::onLatinEditorChange(TObject*) {
    if (updatingLatinBoxTextInProgress) {
        return;
    }
    const auto selection = wordSelection();
    if (!selection) {
        return;
    }
    const auto current = wordAtSelection(*selection);
    current.range->Select();
    const auto& latin = ribbonControl<TadxRibbonEditBox>(latinEditorId).Text();
    current.range->setText(engine().farsiFromLatinWord(latin) + extraStringAfterSelectedWord);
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
        word->Select();
        word->setText(result + current.trailing);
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

void TTolvirakForWord::handleKeyDown(TadxKeyDownEventArgs&) {}

void TTolvirakForWord::insertFarsiNumberOrSign(TadxKeyDownEventArgs&) {}

void TTolvirakForWord::insertVirtualSpace() {}

void TTolvirakForWord::recordSpaceDownLocation() {}

void TTolvirakForWord::convertLastWordAfterSpaceIsPressed() {}

void TTolvirakForWord::onSpaceTimer(TObject*) {}

void TTolvirakForWord::checkAndSwicthToDifferentLanguageThanFarsiKeyboardLayout() {}

// ---- Selection commands ----

namespace {

// در حال تبدیل...
constexpr std::u16string_view conversionInProgressText =
    u"\u062F\u0631 \u062D\u0627\u0644 \u062A\u0628\u062F\u06CC\u0644...";
// تبدیل کامل شد.
constexpr std::u16string_view conversionCompleteText =
    u"\u062A\u0628\u062F\u06CC\u0644 \u06A9\u0627\u0645\u0644 \u0634\u062F.";
constexpr std::u16string_view messageBoxTitle = u"Tolvirak";
constexpr std::u16string_view nastaliqFontMissingMessage =
    u"Tolvirak: IranNastaliq font is required for this feature but it is not installed. Please "
    u"add this font by copying it into your Fonts directory and try again.";
constexpr std::u16string_view nothingSelectedMessage =
    u"Tolvirak:  No text is selected. Please select Persian text before using this feature.";
constexpr float leastNastaliqSize = 14.0F;
constexpr int mostGrowthSteps = 20;

constexpr char16_t asciiZero = u'0';
constexpr char16_t persianZero = u'\u06F0';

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
    const int n = r->Words()->Count();
    for (int d = n; d >= 1; --d) {
        if (!TtransliterationManager::textContainsLatinLettersOrSigns(wordOf(*r, d)->Text())) {
            continue;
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
        wordOf(*r, d)->Select();
        const std::u16string t = withDigitsConverted(wordOf(*r, d)->Text(), toFarsi);
        wordOf(*r, d)->setText(t);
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
        for (int steps = 0;; ++steps) {
            if (selection->Range()->Font()->Size() >= leastNastaliqSize ||
                steps == mostGrowthSteps) {
                break;
            }
            selection->Range()->Font()->Grow();
        }
    }
    application.System()->setCursor(wdCursorNormal);
}

// ---- Document to e-mail ----

std::u16string TTolvirakForWord::getTempDirectory() {
    return {};
}

void TTolvirakForWord::saveDocumentAsTempHtml() {}

std::u16string TTolvirakForWord::getDocumentContentAsHtml() {
    return {};
}

void TTolvirakForWord::sendDocumentContentAsEmail() {}

void TTolvirakForWord::sendDocumentAsAttachment() {}

} // namespace tolvirak
