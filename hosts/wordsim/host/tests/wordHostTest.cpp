/*
 * Drives runWordHost end to end through an in-process add-in loader over a library folder of the
 * fixture's own. Input lines and commands are fed in as a string, and each test checks the exit
 * status, the printed document, the error text, the saved files and the folders left behind. The
 * WordHost fixture writes a small combined word file and a hash file into the library, and points
 * TMPDIR and TMP at a temporary folder of its own. Each run() call goes through runWordHost anew
 * over the same loader, so several calls in one test do not share a document.
 */
#include "engine/alternativeWordsManagerU.h"
#include "engine/tests/engineFixture.h"
#include "hosts/wordsim/host/tests/inProcessAddin.h"
#include "hosts/wordsim/host/wordHostU.h"
#include "platform/text/textU.h"
#include "tests/support/temporaryFolder.h"

#include <gtest/gtest.h>
#include <sstream>

namespace tolvirak::testing {
namespace {

// The Latin spellings typed in the input (salam, donya, ketaab) are paired with these Farsi forms
// in combined.txt, and salamSad is the alternative that the hash file lists under salam.
const std::string salam = "سلام";
const std::string salamSad = "صلام";
const std::string donya = "دنیا";
const std::string ketaab = "کتاب";

// What one runWordHost call gave back: its exit status and everything it wrote to the output and
// error streams.
struct Tresult {
    int status;
    std::string output;
    std::string errors;
};

// The host with the in-process add-in over a library folder of its own; its
// run folder goes into the test's temporary folder.
class WordHost : public ::testing::Test {
protected:
    // combinedFileOf pairs each Latin spelling with its Farsi form, so typing salam, donya or
    // ketaab converts. The hash file puts salam and salamSad under salam's hash key, which the
    // alternative-pick tests rely on.
    WordHost() {
        const std::u16string salamWide = *decodeUtf8(salam);
        library.write("combined.txt", combinedFileOf({{u"salam", salamWide},
                                                      {u"donya", *decodeUtf8(donya)},
                                                      {u"ketaab", *decodeUtf8(ketaab)}}));
        TwordList hash;
        hash.Add(hashKeyFromFarsiWord(salamWide) + u"=" + salamWide + u" " + *decodeUtf8(salamSad));
        library.write("hash.txt", hash.SaveToBuffer());
    }

    // The input is a string stream, so the run ends where the string ends. With terminal set and
    // neither --input nor --open given, the host types its sample instead of reading this input.
    Tresult run(std::vector<std::string> arguments, const std::string& input = {},
                bool terminal = false) {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        const int status = runWordHost(arguments, *loader, {in, terminal, out, err});
        return {status, out.str(), err.str()};
    }
    // Arguments that name files use this full path inside the work folder.
    std::string file(const char* name) const { return (work.path() / name).string(); }

    TtemporaryFolder library;
    TtemporaryFolder work;
    TtemporaryFolder temporary;
    // Both variables point at temporary for the whole test, so the host's run folder can be
    // checked as gone through temporary.listing().
    TscopedEnvironment tmpdir{"TMPDIR", temporary.path().string()};
    TscopedEnvironment tmp{"TMP", temporary.path().string()};
    // A test may replace this loader before calling run, as TheShippedDataConvertsTheSample does.
    std::unique_ptr<TaddinLoader> loader = createInProcessAddinLoader(library.path());
};

// Enter after each line converts that line's last word. The empty temporary listing shows that the
// host removed its run folder when it finished.
TEST_F(WordHost, TypedLinesConvertAtSpaceAndEnterAndLeaveNothingBehind) {
    const Tresult result = run({}, "salam donya\nketaab\n");
    EXPECT_EQ(result.status, wordHostDone) << result.errors;
    EXPECT_EQ(result.output, salam + " " + donya + "\n" + ketaab + "\n");
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(temporary.listing(), ""); // the run's folder is gone
}

// --no-automatic skips the click on automaticConversionRibbonButton, so nothing converts the typed
// words.
TEST_F(WordHost, WithoutAutomaticConversionTheTextStaysLatin) {
    EXPECT_EQ(run({"--no-automatic"}, "salam donya\n").output, "salam donya\n");
}

// The shipped data, and the sample sentence that a terminal shows when
// nothing is given.
TEST_F(WordHost, TheShippedDataConvertsTheSample) {
    // Loads the data in TOLVIRAK_DATA_DIR instead of the fixture's three words. The expected text
    // also turns the comma and the question mark into the Farsi marks.
    loader = createInProcessAddinLoader(TOLVIRAK_DATA_DIR);
    const std::string converted = salam + "، چطوری؟ "
                                          "من خوبم\n";
    const Tresult result = run({}, "salam, chetori? man khoobam\n");
    EXPECT_EQ(result.status, wordHostDone) << result.errors;
    EXPECT_EQ(result.output, converted);

    // Empty input with terminal set and no --input or --open makes the host print the sample line
    // and then type it, so the output is the Latin line followed by its converted form.
    const Tresult sample = run({}, "", true);
    EXPECT_EQ(sample.status, wordHostDone) << sample.errors;
    EXPECT_EQ(sample.output, "salam, chetori? man khoobam\n" + converted);
}

// Commands reach the ribbon by Id and by caption (blanks and the zero-width
// non-joiner aside), and the shortcut by its key.
TEST_F(WordHost, CommandsByIdCaptionAndShortcut) {
    // Every case opens in.txt with automatic conversion off, so only the commands convert.
    // Positions count UTF-16 units: in "salam donya", :select 0 5 covers salam alone and leaves
    // donya Latin. In the digit case, "12" is typed at 11 and 12, and :select 11 13 covers both
    // digits.
    const std::string typed = "--no-automatic";
    struct Tcase {
        const char* commands;
        std::string printed;
    } cases[] = {
        {":select 0 end\n:click adxRibbonButton6C01912FD58440A1A25A7CDE30F3808E\n",
         salam + " " + donya + "\n"},
        {":select 0 5\n:click تبدیل منتخب "
         "به فارسی\n",
         salam + " donya\n"},
        {":ctrl+t\n", salam + " " + donya + "\n"},
        {":key ctrl+t\n", salam + " " + donya + "\n"},
        {":select 0 0\n:click ورود "
         "نشانه\u200Cها\n"
         ":type ;\n",
         "؛salam donya\n"},
        {":select end end\n:pick عبارت 1\n", "salam donyaبسم تعالی\n"},
        {":select end end\n:type 12\n:select 11 13\n:click "
         "adxRibbonButtonBE9C26723BA74A5286E06E3E71CFFF67\n",
         "salam donya۱۲\n"},
    };
    // Each case opens this file again, and nothing is saved back to it, so every case starts from
    // the same text.
    work.write("in.txt", "salam donya");
    for (const auto& [commands, printed] : cases) {
        SCOPED_TRACE(commands);
        const Tresult result = run({typed, "--open", file("in.txt")}, commands);
        EXPECT_EQ(result.status, wordHostDone) << result.errors;
        EXPECT_EQ(result.output, printed);
    }
}

// Automatic conversion turns salam into its Farsi form. :select 1 1 puts the caret inside that
// word and rests, and picking item 1 of the alternatives drop-down replaces the word with
// salamSad.
TEST_F(WordHost, AnAlternativePickedAfterTheSelectionRested) {
    const Tresult result =
        run({}, "salam donya\n:select 1 1\n:pick alternativeWordsAdxRibbonDropDown 1\n");
    EXPECT_EQ(result.status, wordHostDone) << result.errors;
    EXPECT_EQ(result.output, salamSad + " " + donya + "\n");

    // The same pick by the drop-down's caption and the item's.
    const Tresult byCaption = run({}, "salam donya\n:select 1 1\n:pick کلمات "
                                      "جایگزین: " +
                                          salamSad + "\n");
    // The drop-down is found by its caption, and the item by its caption rather than by its
    // number.
    EXPECT_EQ(byCaption.output, salamSad + " " + donya + "\n") << byCaption.errors;
}

// The converted "salam donya" fills units 0-8, so its paragraph mark sits at 9 and the story's
// last mark at 10. Paragraph ranges end at their mark inclusively, while run 3-10 is half-open:
// units 3 to 9, shown with ¶ for the mark.
TEST_F(WordHost, PrintsDirectionsAndRuns) {
    const Tresult result = run({"--show-runs"}, "salam donya\n");
    EXPECT_EQ(result.output, salam + " " + donya + "\n" +
                                 "paragraph 0-9 right to left\n"
                                 "paragraph 10-10 right to left\n"
                                 "right-to-left run 3-10 \"م " +
                                 donya + "\u00B6\"\n");

    // Left to right: the paragraph and the run of the selection.
    const Tresult leftToRight = run({}, "salam\n:select 0 end\n:click خواندن از "
                                        "چپ\n:runs\n");
    // :runs prints while the input is still being read, so its paragraph lines come before the
    // document that is printed at the end.
    EXPECT_EQ(leftToRight.output, "paragraph 0-4 left to right\n"
                                  "paragraph 5-5 right to left\n" +
                                      salam + "\n");
}

// The file starts with a UTF-8 byte order mark and mixes CRLF and LF line ends. The saved text
// ends each paragraph with CRLF.
TEST_F(WordHost, OpensATextFileAndSavesTextAndHtml) {
    work.write("in.txt", "\xEF\xBB\xBFsalam donya\r\nketaab\n");
    Tresult result = run({"--open", file("in.txt"), "--save", file("out.txt")}, ":ctrl+t\n");
    EXPECT_EQ(result.status, wordHostDone) << result.errors;
    EXPECT_EQ(work.read("out.txt"), salam + " " + donya + "\r\n" + ketaab + "\r\n");

    result = run({"--open", file("in.txt"), "--save", file("out.html"), "--html"}, ":ctrl+t\n");
    EXPECT_EQ(result.status, wordHostDone) << result.errors;
    const std::string html = work.read("out.html");
    EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(html.find("<p dir=\"rtl\">"), std::string::npos);
    EXPECT_NE(html.find(">" + salam + " " + donya + "</span>"), std::string::npos) << html;
    // Shows that both saves wrote only their own files and left no other file in the work folder.
    EXPECT_EQ(work.listing(), "in.txt out.html out.txt");
}

// Bad input stops the run with a message; the file to save keeps what it held.
TEST_F(WordHost, BadInputStopsWithAMessageAndSavesNothing) {
    // Each case names the exit status and a part of the message that must appear on the error
    // stream.
    struct Tcase {
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string message;
    } cases[] = {
        {{},
         "salam\nsal\xFF"
         "am\n",
         wordHostFailed,
         "line 2: the text is not UTF-8 text"},
        {{}, std::string("sa\0lam\n", 7), wordHostFailed, "line 1: the text holds a NUL byte"},
        {{},
         std::string(maximumInputLineBytes + 1, 'a'),
         wordHostFailed,
         "line 1 is longer than 1048576 bytes"},
        {{}, "salam\n:frobnicate\n", wordHostFailed, "line 2: unknown command \":frobnicate\""},
        {{}, "caf\xC3\xA9\n", wordHostFailed, "line 1: the keyboard cannot type U+00E9"},
        {{}, "\xF0\x9F\x98\x80\n", wordHostFailed,
         "line 1: the keyboard cannot type U+1F600 \"\xF0\x9F\x98\x80\" "
         "(no key of keyboard layout 00000409 types \"\xF0\x9F\x98\x80\")"},
        {{}, "salam\n:select 0 99\n", wordHostFailed, "line 2: Word refused selection by the user"},
        {{},
         ":select 0 end\n:refuse Selection.RtlPara\n:click "
         "adxRibbonButton6671F2427F7445B5A5918562A97E0D12\n",
         wordHostFailed,
         "line 3: the add-in's error box: tolvirak error: the add-in has fired an "
         "exception. Word refused Selection.RtlPara"},
        {{},
         ":click nothing\n",
         wordHostFailed,
         "no ribbon control has the Id or caption \"nothing\""},
        {{}, ":click editLatinButton\n", wordHostFailed, "editLatinButton is disabled"},
        {{},
         ":pick adxExpressionRibbonGallery 7\n",
         wordHostFailed,
         "has 3 items, none numbered 7"},
        {{"--open", "missing.txt"}, "", wordHostFailed, "cannot open the text file"},
        {{"--open", "bad.txt"}, "", wordHostFailed, "bad.txt is not UTF-8 text"},
        {{"--input", "missing.txt"}, "", wordHostFailed, "cannot read the input file"},
        {{"--bogus"}, "", wordHostUsage, "unknown option \"--bogus\""},
        {{"--input"}, "", wordHostUsage, "--input needs a value"},
    };
    // Holds the bytes C0 AF, which are not valid UTF-8, for the --open case.
    work.write("bad.txt", "sal\xC0\xAF");
    // Before each case, out.txt is reset to "kept" and --save out.txt is put in front of the
    // arguments, so a failed run has to leave the file as it was.
    for (auto& [arguments, input, status, message] : cases) {
        SCOPED_TRACE(input + message);
        work.write("out.txt", "kept");
        for (auto& argument : arguments) {
            // Only names ending in .txt, missing.txt included, become full paths inside the work
            // folder.
            if (argument.ends_with(".txt")) argument = file(argument.c_str());
        }
        // The --save pair goes in front so that a trailing --input with no value stays the last
        // argument and still gets "--input needs a value".
        arguments.insert(arguments.begin(), {"--save", file("out.txt")});
        const Tresult result = run(arguments, input);
        EXPECT_EQ(result.status, status);
        EXPECT_NE(result.errors.find("tolvirak-word: "), std::string::npos);
        EXPECT_NE(result.errors.find(message), std::string::npos) << result.errors;
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(work.read("out.txt"), "kept");
        // No case may write any other file into the work folder.
        EXPECT_EQ(work.listing(), "bad.txt out.txt");
        EXPECT_EQ(temporary.listing(), "");
    }
}

// Dialogs only go to the error stream and do not stop the run, so the status stays wordHostDone.
TEST_F(WordHost, DialogsAreReportedAndClosed) {
    // With the font there, the calligraphy asks for a selection.
    std::filesystem::copy_file(std::filesystem::path(TOLVIRAK_DATA_DIR) / "IranNastaliq.ttf",
                               library.path() / "IranNastaliq.ttf");
    // The first click shows a dialog whose caption the error text must hold. The click by caption
    // then reports that no text is selected.
    const Tresult result = run({}, ":click adxRibbonButton6B8ADAA8E2C1414AACD561FB6C8DB25A\n:click "
                                   "خطاطی\n");
    EXPECT_EQ(result.status, wordHostDone) << result.errors;
    EXPECT_NE(result.errors.find("showed the dialog \"درباره"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("saying \"Tolvirak:  No text is selected."), std::string::npos);
}

// With --input given, a terminal gets no sample. Empty input that is not a terminal prints
// nothing, because print adds no newline to an empty document.
TEST_F(WordHost, NoSampleWhenInputIsGiven) {
    work.write("in.txt", "donya\n");
    EXPECT_EQ(run({"--input", file("in.txt")}, "", true).output, donya + "\n");
    EXPECT_EQ(run({}, "", false).output, "");
}

// --help prints the help text and returns before any host or add-in is made.
TEST_F(WordHost, HelpListsOptionsAndCommands) {
    const Tresult result = run({"--help"});
    EXPECT_EQ(result.status, wordHostDone);
    for (const char* listed :
         {"--input FILE", "--open TEXTFILE", "--save FILE", "--html", "--no-automatic",
          "--show-runs", ":click CONTROL", ":pick", ":ctrl+t", ":select START END", ":runs"}) {
        EXPECT_NE(result.output.find(listed), std::string::npos) << listed;
    }
}

} // namespace
} // namespace tolvirak::testing
