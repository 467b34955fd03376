// Benchmarks of the add-in against the stand-in Word: converting the whole
// story (Ctrl+T) of documents of 1,000, 10,000 and 100,000 words, and the
// road of one typed word and Space with automatic conversion on.
//
//   build/tools/bench/addinBenchmarks [--benchmark_repetitions=5]
//
// After the runs it prints how the time of the whole story grows with the
// words: ten times the words should take about ten times the time.

#include "addin/controllerU.h"
#include "engine/transliterationManagerU.h"
#include "engine/wordListU.h"
#include "hosts/wordsim/addinHost.h"
#include "hosts/wordsim/wordSim.h"
#include "platform/automation/standin/outlookSimU.h"
#include "platform/events/eventLoopU.h"
#include "platform/files/fileSystemU.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "platform/shell/shellU.h"
#include "platform/system/systemServicesU.h"
#include "tests/support/temporaryFolder.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tolvirak;
using testing::TtemporaryFolder;

// The user's corrections go to a folder of the run.
class TbenchFileSystem final : public TforwardingFileSystem {
public:
    // Only localAppDataDirectory is overridden here. It returns the run's appData folder, and
    // everything else is left to TforwardingFileSystem around platformFileSystem().
    explicit TbenchFileSystem(std::filesystem::path appData)
        : TforwardingFileSystem(platformFileSystem()), appData(std::move(appData)) {}
    std::filesystem::path localAppDataDirectory() override { return appData; }

private:
    std::filesystem::path appData;
};

// The library and the temporary folder in folders of the run; no fonts.
class TbenchSystemServices final : public TsystemServices {
public:
    // Both paths start empty; TbenchAddin sets them before host.connect().
    std::filesystem::path library;
    std::filesystem::path temporary;
    // Points at a file name inside the library folder, the same folder that holds combined.txt and
    // hash.txt.
    std::filesystem::path libraryFileName() override { return library; }
    std::filesystem::path temporaryFolder() override { return temporary; }
    // Returning 0 and an empty family list means no font is added or reported during the runs.
    int addFontResource(const std::filesystem::path&) override { return 0; }
    std::vector<std::u16string> fontFamilies() override { return {}; }
};

// These pairs are written, scrambled, to combined.txt. salam is the word BM_convertWholeStory
// looks for to decide whether conversion happened.
const std::vector<std::pair<std::u16string, std::u16string>> dictionary = {
    {u"salam", u"سلام"},  {u"donya", u"دنیا"}, {u"ketab", u"کتاب"},
    {u"khaneh", u"خانه"}, {u"man", u"من"},
};

// Words as a document holds them: dictionary words, words left to the
// rules, a Persian word, a number and a sign.
const std::u16string documentWords[] = {
    u"salam", u"donya", u"ketab",  u"من", u"khaneh", u"barAdar",
    u"2013",  u"man",   u"dAnesh", u"?",  u"ruz",    u"shab",
};

// The add-in as Word loads it, with the controls that the controller reaches.
class TbenchAddin {
public:
    // host is declared after word, files, system, shell and outlook, which the lambda reaches
    // through this, so all of them exist before host is built. controller is assigned only in the
    // module's OnCreate, and the Ctrl+T and key handlers dereference it, so they rely on OnCreate
    // having run. connect() is called in the body, once every member, including controller, is
    // constructed.
    TbenchAddin()
        : host(word, [this] {
              auto module = std::make_unique<TadxCOMAddInModule>(&toolkit);
              module->setAddInName(u"tolvirak");
              module->setHandleShortcuts(true);
              addControls(*module);
              auto& shortcut = *new TadxKeyboardShortcut(*module);
              shortcut.setShortcutText(u"Ctrl+T");
              shortcut.OnAction = [this](TObject*) {
                  controller->convertWordSelectionToFarsi(true);
              };
              module->OnKeyDown = [this](TObject*, TadxKeyDownEventArgs& args) {
                  controller->handleKeyDown(args);
              };
              // made keeps a reference to the module object itself. OnCreate can still reach it
              // after the unique_ptr module has been returned.
              TadxCOMAddInModule& made = *module;
              module->OnCreate = [this, &made](TObject*) {
                  controller = std::make_unique<TTolvirakForWord>(
                      made, u"alternativeWordsAdxRibbonDropDown", u"editLatinAdxRibbonEdit",
                      u"editLatinButton", u"editLettersAdxRibbonButton",
                      u"automaticConversionRibbonButton", u"typeInFarsiNumbersCheckbox",
                      u"typeInFarsiSignsCheckbox", nullptr,
                      TTolvirakPlatform{files, system, word->keyboardLayouts(), shell, outlook,
                                        u"http://127.0.0.1:9/download/kqzversion.php"});
              };
              return module;
          }) {
        // Both sides of every line go through scrambleDictionaryWord before SaveToBuffer. This is
        // the same form that engineBenchmarks uses for a synthetic combined.txt.
        TwordList combined;
        for (const auto& [latin, farsi] : dictionary) {
            combined.Add(scrambleDictionaryWord(latin) + u"=" + scrambleDictionaryWord(farsi));
        }
        library.write("combined.txt", combined.SaveToBuffer());
        library.write("hash.txt", "");
        system.library = library.path() / "Tolvirak_for_office.dll";
        system.temporary = temporary.path();
        host.connect();
    }
    // The destructor body runs before any member is destroyed, so disconnect still finds the word,
    // the folders and the controller alive.
    ~TbenchAddin() { host.disconnect(); }

    TmanualEventLoop loop;
    // currentLoop is built from loop right after it and destroyed before it. The benchmarks drive
    // loop by hand with runPostedMessages and advance.
    TcurrentEventLoop currentLoop{loop};
    TheadlessToolkit toolkit;
    TtemporaryFolder library;
    TtemporaryFolder appData;
    TtemporaryFolder temporary;
    TbenchFileSystem files{appData.path()};
    TbenchSystemServices system;
    TrecordingShellOpener shell;
    ToutlookSim outlook;
    std::shared_ptr<TwordSim> word = std::make_shared<TwordSim>();
    TwordSimAddinHost host;
    std::unique_ptr<TTolvirakForWord> controller;

private:
    // Besides the seven names given to the controller's constructor, newVersionAvailableButton and
    // adxExpressionRibbonGallery are added. The drop-down gets one item with an empty caption.
    static void addControls(TadxCOMAddInModule& module) {
        module.addRibbonControl<TadxRibbonDropDown>(u"alternativeWordsAdxRibbonDropDown")
            .Items()
            .Add(u"adxRibbonItem43B587C2B6B647FEA99D8A76FA17B650", u"");
        module.addRibbonControl<TadxRibbonEditBox>(u"editLatinAdxRibbonEdit");
        module.addRibbonControl<TadxRibbonButton>(u"editLatinButton");
        module.addRibbonControl<TadxRibbonButton>(u"editLettersAdxRibbonButton");
        module.addRibbonControl<TadxRibbonButton>(u"automaticConversionRibbonButton");
        module.addRibbonControl<TadxRibbonCheckBox>(u"typeInFarsiNumbersCheckbox");
        module.addRibbonControl<TadxRibbonCheckBox>(u"typeInFarsiSignsCheckbox");
        module.addRibbonControl<TadxRibbonButton>(u"newVersionAvailableButton");
        module.addRibbonControl<TadxRibbonGallery>(u"adxExpressionRibbonGallery");
    }
};

// words words in paragraphs of 20, separated by blanks.
std::u16string documentOf(int words) {
    std::u16string text;
    for (int i = 0; i < words; ++i) {
        text += documentWords[i % std::size(documentWords)];
        // Every 20th word ends with \r, a paragraph mark, and the others end with a space. For
        // example, 40 words give two paragraphs, and the 13th word (i = 12) is salam again, since
        // the list holds 12 words.
        text += (i + 1) % 20 == 0 ? u'\r' : u' ';
    }
    return text;
}

void pressCtrlT(TbenchAddin& addin) {
    // 0x54 is the virtual-key code of T, the key the shortcut is registered for as Ctrl+T.
    addin.word->pressKey({0x54, false, true});
    // Running the posted messages here keeps whatever the key press queued inside the timed part
    // of the iteration.
    addin.loop.runPostedMessages();
}

void BM_convertWholeStory(benchmark::State& state) {
    TbenchAddin addin;
    // The text is built once, outside the loop, so only the conversion is timed.
    const std::u16string text = documentOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // With timing paused, the previous document is closed and a fresh copy of the text is
        // opened. Each timed press therefore converts unconverted text and starts with an empty
        // call log.
        state.PauseTiming();
        if (addin.word->documentCount() > 0) {
            addin.word->closeActiveDocument();
        }
        addin.word->newDocument(text);
        addin.word->clearCallLog();
        state.ResumeTiming();
        pressCtrlT(addin);
    }
    // The last document must no longer contain salam, the first word of every document, and no
    // form may have been shown. Otherwise the run is marked as an error, and TratioReporter leaves
    // it out of the ratios.
    if (addin.word->activeDocument().text().find(u"salam") != std::u16string::npos ||
        !addin.toolkit.shownForms().empty()) {
        state.SkipWithError("the story was not converted");
    }
    // Items per second means words converted per second; for example, 100 iterations of 10,000
    // words count 1,000,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_convertWholeStory)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// One Latin word and Space through the key path, with the typing timer's run
// after Space; a fresh paragraph now and then keeps the document small.
void BM_typeWordAndSpace(benchmark::State& state) {
    TbenchAddin addin;
    addin.word->newDocument();
    // This single toggle turns automatic conversion on for the whole run.
    addin.controller->toggleAutomaticConversion();
    int typed = 0;
    for (auto _ : state) {
        addin.word->typeText(u"salam ");
        // Moves the manual loop's clock on by 100, so the typing timer gets its run after Space.
        addin.loop.advance(100);
        // Every 64 words the document is replaced while timing is paused. The two toggles that
        // follow leave automatic conversion on, as it was.
        if (++typed % 64 == 0) {
            state.PauseTiming();
            addin.word->closeActiveDocument();
            addin.word->newDocument();
            addin.word->clearCallLog();
            addin.controller->toggleAutomaticConversion();
            addin.controller->toggleAutomaticConversion();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_typeWordAndSpace)->Unit(benchmark::kMicrosecond);

// Keeps the real time of each benchmark by its name, for the ratios at the
// end: the median with --benchmark_repetitions, else the one run.
class TratioReporter final : public benchmark::ConsoleReporter {
public:
    // The console output is printed first. Then runs with errors are skipped, and each name keeps
    // the real time of its median aggregate if there is one, otherwise that of its iteration run.
    // Once a median is stored, later iteration runs of that name do not overwrite it.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                // The time is in the benchmark's own unit, milliseconds for the whole-story runs.
                // The ratio is the same whatever the unit.
                times[name] = run.GetAdjustedRealTime();
                medians[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !medians[name]) {
                times[name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, bool> medians;
};

void printRatio(const TratioReporter& reporter, const std::string& larger,
                const std::string& smaller) {
    const auto big = reporter.times.find(larger);
    const auto small = reporter.times.find(smaller);
    // A missing name, for example when a filter left out a size or the run failed, prints nothing;
    // so does a smaller time of zero.
    if (big == reporter.times.end() || small == reporter.times.end() || small->second <= 0) {
        return;
    }
    // For example, 30 ms for 1,000 words and 320 ms for 10,000 give 10.67, within the limit of 12.
    const double ratio = big->second / small->second;
    std::printf("%s / %s = %.2f (linear: 10, at most 12)%s\n", larger.c_str(), smaller.c_str(),
                ratio, ratio <= 12 ? "" : "  <-- grows faster than linearly");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Exits with 1 when an argument is left that benchmark::Initialize did not take.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TratioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string name = "BM_convertWholeStory/";
    const std::string suffix = "/process_time/real_time";
    // Each ratio compares adjacent sizes, so ten times the words is expected to take about ten
    // times the time.
    printRatio(reporter, name + "10000" + suffix, name + "1000" + suffix);
    printRatio(reporter, name + "100000" + suffix, name + "10000" + suffix);
    benchmark::Shutdown();
    return 0;
}
