/*
 * Runs a simulated Word session for the add-in, driven by a command line and an input stream.
 * runWordHost parses the options first. A TwordHost then loads and connects the add-in, opens a
 * text file or a new document, and clicks automatic conversion on. Next it types each input line
 * key by key, or runs the line as a command, and at the end it prints and saves the document. Time
 * passes only on a manual event loop: after every key, click, pick, wait or selection the host
 * advances that loop, and an error box the add-in raised meanwhile becomes an EhostStop. The
 * host's destructor releases the add-in and removes the folder it made for the run.
 */
#include "hosts/wordsim/host/wordHostU.h"

#include "hosts/wordsim/addinHost.h"
#include "platform/events/eventLoopU.h"
#include "platform/files/fileSystemU.h"
#include "platform/locale/codePageU.h"
#include "platform/system/systemServicesU.h"
#include "platform/text/textU.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace tolvirak {
namespace {

// Prefixes every message that the host and runWordHost write to the error stream.
constexpr const char* programName = "tolvirak-word";
// How long a user takes for one key or one click, and how long a selection
// rests before the alternatives show.
constexpr Tmilliseconds keyInterval = 150;
constexpr Tmilliseconds selectionRest = 600;
// The largest text file that --open takes.
constexpr std::size_t maximumOpenedFileBytes = std::size_t{64} << 20;
// In the document text, \r ends a paragraph and \v is a line break. print turns both into \n, and
// printRuns shows \r as ¶.
constexpr char16_t paragraphMark = u'\r';
constexpr char16_t lineBreak = u'\v';
// Typed by runSample, which prints it before typing it.
constexpr std::u16string_view sampleLine = u"salam, chetori? man khoobam";

// Printed by --help and by the :help command.
const char* const helpText = R"(usage: tolvirak-word [options] < input

The stand-in Word with the Tolvirak add-in: it connects the add-in, switches
automatic conversion on (the ribbon button "automaticConversionRibbonButton"),
types each line of the input key by key with Enter after it (the add-in
converts each word at Space and Enter), runs the commands among the lines and
prints the document when the input ends.

Options:
  --input FILE     read lines and commands from FILE ("-": standard input)
  --open TEXTFILE  open a UTF-8 text file as the document first
  --save FILE      at the end, save the document as UTF-8 text (Word's SaveAs)
  --html           save it as HTML instead
  --no-automatic   leave automatic conversion off
  --show-runs      also print the paragraph directions and right-to-left runs
  --user-data DIR  the user's application-data folder (the correction file);
                   by default a folder made for the run and removed after it
  --help           show this text

Without input on a terminal, a sample sentence is typed and printed.

Commands are lines that begin with ":" ("::" types a line that begins with
one). CONTROL is a ribbon control's Id or caption (blanks at either end, runs
of blanks and zero-width non-joiners do not count); positions count UTF-16
code units from the start of the document.
  :click CONTROL        click a button or a check box
  :pick CONTROL ITEM    pick an item of a drop-down or the gallery by its
                        number (from 0) or caption
  :enter CONTROL TEXT   enter text into an edit box
  :ctrl+t               press Ctrl+T (convert the whole story)
  :key KEY              press a key: a letter, a digit, space, enter, tab,
                        backspace, delete, left, right, after any of ctrl+,
                        shift+, alt+
  :type TEXT            type text without Enter after it
  :select START END     select (START and END may be "end"), then let the
                        selection rest so the alternatives show
  :wait MS              let MS milliseconds pass
  :print                print the document
  :runs                 print its paragraph directions and right-to-left runs
  :controls             list the ribbon controls
  :save FILE            save the document as UTF-8 text now
  :save-html FILE       save it as HTML now
  :refuse MEMBER        Word refuses calls of MEMBER ("Selection.RtlPara")
  :accept               Word accepts every call again
  :# ...                a comment
  :help                 show this text

Bad input (not UTF-8, a NUL byte, a line over 1 MiB, an unknown command, a
character the keyboard cannot type), a call Word refuses and the add-in's
error box stop the run with a message and exit status 1; nothing is saved
then. A wrong command line gives exit status 2.
)";

// Bad input or a failure: the run stops with this message.
class EhostStop : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A wrong command line. runWordHost catches it apart from EhostStop so that it returns
// wordHostUsage instead of wordHostFailed.
class EusageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An empty optional means the option was not given. An --input of "-" reads standard input, the
// same as giving no --input.
struct Toptions {
    std::optional<std::string> input;
    std::optional<std::string> open;
    std::optional<std::string> save;
    std::optional<std::string> userData;
    bool html = false;
    bool automatic = true;
    bool showRuns = false;
    bool help = false;
};

// Walks the arguments once. A value option takes the next argument as it stands, even one that
// begins with "--", and may appear only once.
Toptions parseOptions(const std::vector<std::string>& arguments) {
    Toptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&](std::optional<std::string>& target) {
            if (target) throw EusageError(argument + " is given twice");
            // Checked before ++i, so a value option given as the last argument stops here instead
            // of reading past the end.
            if (i + 1 >= arguments.size()) throw EusageError(argument + " needs a value");
            target = arguments[++i];
        };
        if (argument == "--input")
            value(options.input);
        else if (argument == "--open")
            value(options.open);
        else if (argument == "--save")
            value(options.save);
        else if (argument == "--user-data")
            value(options.userData);
        else if (argument == "--html")
            options.html = true;
        else if (argument == "--no-automatic")
            options.automatic = false;
        else if (argument == "--show-runs")
            options.showRuns = true;
        else if (argument == "--help" || argument == "-h")
            options.help = true;
        else
            throw EusageError("unknown option \"" + argument + "\"");
    }
    // HTML is only a format for --save, so --html alone is a usage error.
    if (options.html && !options.save) throw EusageError("--html needs --save FILE");
    return options;
}

// A path given as UTF-8 (any bytes are taken as they are where it is not).
std::filesystem::path pathOf(const std::string& text) {
    if (const auto wide = decodeUtf8(text)) return std::filesystem::path(*wide);
    return std::filesystem::path(text);
}

std::string utf8(std::u16string_view text) {
    return encodeUtf8(text);
}

// Formats a code point as U+ followed by at least four uppercase hex digits. 0xE9 gives "e9" from
// to_chars, "E9" after uppercasing, and "U+00E9" after padding. 0x1F600 needs no padding and gives
// "U+1F600".
std::string codePointName(char32_t codePoint) {
    char buffer[16];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint32_t>(codePoint), 16);
    std::string digits(buffer, result.ptr);
    for (char& c : digits)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "U+" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

// Blanks at either end, runs of blanks and zero-width non-joiners do not count.
std::u16string normalizedCaption(std::u16string_view caption) {
    std::u16string result;
    bool blank = false;
    for (const char16_t unit : caption) {
        if (unit == u'\u200C') continue;
        if (unit == u' ' || unit == u'\u00A0') {
            blank = !result.empty();
            continue;
        }
        if (blank) result += u' ';
        blank = false;
        result += unit;
    }
    return result;
}

// Accepts only a whole string of ASCII decimal digits that fits in an int; from_chars also allows
// a leading minus. "", "12x", "+3" and values out of range give nullopt, while "-5" gives -5, so
// callers check the sign where it matters.
std::optional<int> numberOf(std::u16string_view text) {
    const std::string digits = utf8(text);
    int value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// The first cast that succeeds names the kind. Gallery is tested before drop-down because :pick
// treats a gallery as a TadxRibbonDropDown.
const char* kindName(const TadxRibbonControl& control) {
    if (dynamic_cast<const TadxRibbonGallery*>(&control)) return "gallery";
    if (dynamic_cast<const TadxRibbonDropDown*>(&control)) return "drop-down";
    if (dynamic_cast<const TadxRibbonCheckBox*>(&control)) return "check box";
    if (dynamic_cast<const TadxRibbonEditBox*>(&control)) return "edit box";
    if (dynamic_cast<const TadxRibbonButton*>(&control)) return "button";
    return "control";
}

// Reads one line of at most maximumInputLineBytes bytes; false at the end.
bool readLine(std::istream& in, std::string& line, int number) {
    // Reads byte by byte from the stream buffer, so a line that is too long stops as soon as the
    // byte after the limit arrives. The newline is not stored, and a trailing \r is dropped so
    // CRLF input works. The function returns true for a last line with no newline, and false only
    // when no byte at all was read.
    line.clear();
    std::streambuf& buffer = *in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buffer.sbumpc();
        if (c == std::char_traits<char>::eof()) break;
        any = true;
        if (c == '\n') break;
        if (line.size() == maximumInputLineBytes) {
            throw EhostStop("line " + std::to_string(number) + " is longer than " +
                            std::to_string(maximumInputLineBytes) + " bytes");
        }
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// NUL bytes are checked on their own before decoding, and the reported position counts from 1:
// "sa\0lam" reports byte 3.
std::u16string checkedText(std::string_view bytes, const std::string& what) {
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) {
        throw EhostStop(what + " holds a NUL byte (at byte " + std::to_string(nul + 1) + ")");
    }
    auto text = decodeUtf8(bytes);
    if (!text) throw EhostStop(what + " is not UTF-8 text");
    return std::move(*text);
}

// start must come first, then runSample or run, then finish. If any of them throws, the destructor
// still removes the run folder.
class TwordHost {
public:
    TwordHost(const Toptions& options, const TwordHostStreams& streams)
        : options(options), streams(streams) {}

    // The add-in is released before the folders it was given under runFolder are removed.
    // runFolder stays empty when start threw before creating it.
    ~TwordHost() {
        addin.reset();
        if (!runFolder.empty()) platformFileSystem().removeDirectoryTree(runFolder);
    }

    // Order matters here. The environment's folders exist before load. Error boxes shown during
    // start-up are checked before OnShowErrorBox is hooked, so they are reported as a failed
    // start. The key hook needs addin to be set, and automatic conversion is clicked only once a
    // document exists.
    void start(TaddinLoader& loader) {
        word->setAnsiCodePage(codePageUtf8);
        word->listFontFamiliesOf(&platformSystemServices());
        TaddinEnvironment environment;
        runFolder = platformFileSystem().createPrivateDirectory(
            platformSystemServices().temporaryFolder(), u"tolvirak-word-");
        // --user-data replaces the appdata folder that would otherwise be made under runFolder.
        // The folder given must already exist, which is checked below, while made() creates its
        // own folders.
        environment.localAppData = options.userData ? pathOf(*options.userData) : made(u"appdata");
        environment.temporaryFolder = made(u"temp");
        environment.ansiCodePage = codePageUtf8;
        environment.eventLoop = &loop;
        environment.dialogShown = [this](const std::u16string& caption,
                                         const std::u16string& message) {
            streams.errors << programName << ": the add-in showed the dialog \"" << utf8(caption)
                           << "\"";
            if (!message.empty()) streams.errors << " saying \"" << utf8(message) << "\"";
            streams.errors << "; it was closed\n";
        };
        if (options.userData && !platformFileSystem().directoryExists(environment.localAppData)) {
            throw EhostStop("the folder " + displayPath(environment.localAppData) +
                            " given with --user-data does not exist");
        }

        addin = loader.load(environment);
        addin->connect(word);
        module = addin->module();
        if (module == nullptr) throw EhostStop("the add-in made no module when Word connected it");
        if (!module->shownErrorBoxes().empty()) {
            throw EhostStop("the add-in did not start: " + utf8(module->shownErrorBoxes().front()));
        }
        // Only the first error box is kept. userPause reports it once the current action ends.
        module->OnShowErrorBox = [this](const std::u16string& text) {
            if (!errorBox) errorBox = text;
        };
        // Every key stroke that Word receives goes to the add-in's keyDown, and its result is
        // returned to Word.
        word->setKeyHook([this](const wordsim::TkeyStroke& key) {
            return addin->keyDown(TwordSimAddinHost::keyDownEventArgs(key));
        });

        if (options.open) {
            open(pathOf(*options.open));
        } else {
            word->newDocument();
        }
        if (options.automatic) click(u"automaticConversionRibbonButton");
    }

    // The sample line is written before it is typed, so the output holds the Latin line, and
    // finish then prints the converted document after it.
    void runSample() {
        streams.errors << programName << ": a sample; give lines on standard input (--help)\n";
        streams.output << utf8(sampleLine) << "\n";
        typeLine(sampleLine, true);
    }

    // Lines are numbered from 1. A line starting with ":" is a command. A line starting with "::"
    // is typed with its first colon removed, followed by Enter.
    void run(std::istream& in) {
        std::string bytes;
        for (int number = 1; readLine(in, bytes, number); ++number) {
            const std::string where = "line " + std::to_string(number);
            try {
                const std::u16string line = checkedText(bytes, "the text");
                if (line.starts_with(u"::")) {
                    typeLine(std::u16string_view(line).substr(1), true);
                } else if (line.starts_with(u":")) {
                    command(std::u16string_view(line).substr(1));
                } else {
                    typeLine(line, true);
                }
                word->clearCallLog();
            } catch (const std::runtime_error& error) {
                throw EhostStop(where + ": " + error.what());
            }
        }
        if (in.bad()) throw EhostStop("the input could not be read");
    }

    // Reached only when the input ended without an error, so a failed run prints and saves
    // nothing.
    void finish() {
        print();
        if (options.showRuns) printRuns();
        if (options.save) save(pathOf(*options.save), options.html);
    }

private:
    // Makes one subfolder of runFolder. A false result from createDirectory stops the run.
    std::filesystem::path made(std::u16string_view name) {
        const auto folder = runFolder / std::filesystem::path(std::u16string(name));
        if (!platformFileSystem().createDirectory(folder)) {
            throw EhostStop("cannot make the folder " + displayPath(folder));
        }
        return folder;
    }

    // After each user action: time passes, and an error box stops the run.
    void userPause(Tmilliseconds milliseconds = keyInterval) {
        // Advancing the manual loop is the only way time passes for the add-in between the user's
        // actions.
        loop.advance(milliseconds);
        if (errorBox) {
            // One line: the box's line break becomes a blank.
            std::u16string text;
            // Turns the box into one line: "a\r\nb" becomes "a b", because \n is dropped and \r
            // becomes a blank.
            for (const char16_t unit : *errorBox) {
                if (unit != u'\n') text += unit == u'\r' ? u' ' : unit;
            }
            throw EhostStop("the add-in's error box: " + utf8(text));
        }
    }

    // Sends one code point at a time. A high surrogate that has a following unit goes out together
    // with it. U+1F600 arrives as D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x10000 + 0xF400 +
    // 0x200 = 0x1F600.
    void typeText(std::u16string_view text) {
        for (std::size_t i = 0; i < text.size();) {
            std::size_t length = 1;
            char32_t codePoint = text[i];
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size()) {
                length = 2;
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            }
            try {
                word->typeText(text.substr(i, length));
            } catch (const EwordCallRefused&) {
                throw;
            } catch (const std::runtime_error& error) {
                throw EhostStop("the keyboard cannot type " + codePointName(codePoint) + " \"" +
                                utf8(text.substr(i, length)) + "\" (" + error.what() + ")");
            }
            // Each code point costs keyInterval, 150 ms, of loop time.
            userPause();
            i += length;
        }
    }

    void typeLine(std::u16string_view text, bool enter) {
        typeText(text);
        if (enter) press({wordsim::vkReturn});
    }

    void press(const wordsim::TkeyStroke& key) {
        word->pressKey(key);
        userPause();
    }

    // Reads the whole file only to check it: at most 64 MiB, an optional UTF-8 byte order mark
    // skipped, no NUL byte, and valid UTF-8. Word then opens the file from its path.
    void open(const std::filesystem::path& path) {
        std::string bytes;
        try {
            bytes = platformFileSystem().readFile(path);
        } catch (const EfileError& error) {
            throw EhostStop(std::string("cannot open the text file: ") + error.what());
        }
        if (bytes.size() > maximumOpenedFileBytes) {
            throw EhostStop("the text file " + displayPath(path) + " is larger than " +
                            std::to_string(maximumOpenedFileBytes >> 20) + " MiB");
        }
        std::string_view text = bytes;
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        checkedText(text, "the text file " + displayPath(path));
        word->openTextFile(path);
    }

    // --html and :save-html use filtered HTML, otherwise plain text. Only a refusal by Word
    // becomes a "cannot save" stop; other errors pass up unchanged.
    void save(const std::filesystem::path& path, bool html) {
        try {
            word->ActiveDocument()->SaveAs(path.u16string(),
                                           html ? wdFormatFilteredHTML : wdFormatText, {}, {}, {},
                                           {}, {}, {}, {}, {}, {});
        } catch (const EwordCallRefused& error) {
            throw EhostStop(std::string("cannot save: ") + error.what());
        }
    }

    // ---- commands ----

    void command(std::u16string_view line) {
        // The name is the text up to the first space, lowercased in ASCII. The argument is
        // everything after that one space, not normalized, so :type keeps its blanks. needArgument
        // treats an argument of only blanks or zero-width non-joiners as missing.
        const std::size_t blank = line.find(u' ');
        std::string name = utf8(line.substr(0, blank));
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::u16string_view argument =
            blank == std::u16string_view::npos ? std::u16string_view() : line.substr(blank + 1);
        const auto noArgument = [&] {
            if (!argument.empty()) throw EhostStop(":" + name + " takes no argument");
        };
        const auto needArgument = [&] {
            if (normalizedCaption(argument).empty())
                throw EhostStop(":" + name + " needs an argument");
        };

        // Checked first, so the text of a comment is never parsed. Any name that begins with #
        // counts as a comment.
        if (name.starts_with("#")) return;
        if (name == "click") {
            needArgument();
            click(argument);
        } else if (name == "pick") {
            needArgument();
            pick(argument);
        } else if (name == "enter") {
            needArgument();
            enter(argument);
        } else if (name == "ctrl+t") {
            noArgument();
            press({'T', false, true});
        } else if (name == "key") {
            needArgument();
            press(keyStrokeOf(argument));
        } else if (name == "type") {
            typeLine(argument, false);
        } else if (name == "select") {
            select(argument);
        } else if (name == "wait") {
            // The minus sign that numberOf accepts is rejected here, so :wait -5 stops the run.
            const auto milliseconds = numberOf(normalizedCaption(argument));
            if (!milliseconds || *milliseconds < 0)
                throw EhostStop(":wait needs a number of milliseconds");
            userPause(*milliseconds);
        } else if (name == "print") {
            noArgument();
            print();
        } else if (name == "runs") {
            noArgument();
            printRuns();
        } else if (name == "controls") {
            noArgument();
            listControls();
        } else if (name == "save" || name == "save-html") {
            needArgument();
            // The path is taken from the raw argument, so blanks inside the file name are kept.
            save(std::filesystem::path(std::u16string(argument)), name == "save-html");
        } else if (name == "refuse") {
            needArgument();
            word->refuseCalls(utf8(normalizedCaption(argument)));
        } else if (name == "accept") {
            noArgument();
            word->acceptAllCalls();
        } else if (name == "help") {
            noArgument();
            streams.output << helpText;
        } else {
            throw EhostStop("unknown command \":" + name + "\" (\":help\" lists the commands)");
        }
    }

    // The control that name is the Id or caption of, or null.
    TadxRibbonControl* findControl(std::u16string_view name, std::string* ambiguity = nullptr) {
        // An exact Id match through FindRibbonControl wins outright. Otherwise captions are
        // compared after normalization: the first match is kept, and a second match is reported
        // through ambiguity when the caller asks for it. An empty normalized name matches no
        // caption.
        if (auto* control = module->FindRibbonControl(name)) return control;
        const std::u16string wanted = normalizedCaption(name);
        TadxRibbonControl* found = nullptr;
        for (auto* control : module->ribbonControlList()) {
            if (!wanted.empty() && normalizedCaption(control->Caption()) == wanted) {
                if (found && ambiguity) {
                    *ambiguity = "the caption \"" + utf8(wanted) + "\" is that of " +
                                 utf8(found->Id()) + " and " + utf8(control->Id());
                }
                if (!found) found = control;
            }
        }
        return found;
    }

    TadxRibbonControl& control(std::u16string_view name) {
        std::string ambiguity;
        auto* found = findControl(name, &ambiguity);
        // Ambiguity is checked before not-found, because found is set even when two captions
        // match.
        if (!ambiguity.empty()) throw EhostStop(ambiguity + "; give its Id");
        if (!found) {
            throw EhostStop("no ribbon control has the Id or caption \"" + utf8(name) +
                            "\" (\":controls\" lists them)");
        }
        return *found;
    }

    // Always throws. A visible control that refused is reported as disabled, and an invisible one
    // as hidden.
    void unavailable(const TadxRibbonControl& control) {
        throw EhostStop(std::string("the ") + kindName(control) + " " + utf8(control.Id()) +
                        (control.Visible() ? " is disabled" : " is hidden") +
                        ", so it cannot be used");
    }

    // Only buttons and check boxes take clicks. userClicks returning false sends the control to
    // unavailable.
    void click(std::u16string_view name) {
        auto& found = control(name);
        bool done;
        if (auto* button = dynamic_cast<TadxRibbonButton*>(&found)) {
            done = button->userClicks();
        } else if (auto* box = dynamic_cast<TadxRibbonCheckBox*>(&found)) {
            done = box->userClicks();
        } else {
            throw EhostStop(std::string("the ") + kindName(found) + " " + utf8(found.Id()) +
                            " is not clicked (:pick or :enter it)");
        }
        if (!done) unavailable(found);
        userPause();
    }

    // Splits "CONTROL REST" at the blank after which CONTROL names a control
    // that takes REST; exactly one split must.
    template <class Taccepts>
    std::pair<TadxRibbonControl*, std::u16string_view> split(std::u16string_view argument,
                                                             const char* what, Taccepts accepts) {
        // Tries every blank as the split point, from left to right: "a b 3" is tried as "a" with
        // "b 3", then as "a b" with "3". Two different controls that both accept their rest make
        // the argument ambiguous. The same control found at several splits, because of extra
        // blanks, is not ambiguous, and the last such split is kept. An argument with no blank
        // names nothing.
        std::pair<TadxRibbonControl*, std::u16string_view> chosen{nullptr, {}};
        bool ambiguous = false;
        for (std::size_t at = argument.find(u' '); at != std::u16string_view::npos;
             at = argument.find(u' ', at + 1)) {
            auto* found = findControl(argument.substr(0, at));
            const auto rest = argument.substr(at + 1);
            if (found && accepts(*found, rest)) {
                // Blanks before the rest may fall on either side.
                if (chosen.first && chosen.first != found) ambiguous = true;
                chosen = {found, rest};
            }
        }
        if (!chosen.first) {
            throw EhostStop("\"" + utf8(argument) + "\" names no " + what +
                            " (\":controls\" lists the controls)");
        }
        if (ambiguous) throw EhostStop("\"" + utf8(argument) + "\" can be read two ways");
        return chosen;
    }

    // A number is returned as the index without a range check. Otherwise the result is the first
    // item whose normalized caption equals the wanted one.
    static std::optional<int> itemIndex(const TadxRibbonDropDown& list, std::u16string_view item) {
        if (const auto number = numberOf(item)) return number;
        const std::u16string wanted = normalizedCaption(item);
        for (int i = 0; i < list.Items().Count(); ++i) {
            if (normalizedCaption(list.Items()[i].Caption) == wanted) return i;
        }
        return std::nullopt;
    }

    void pick(std::u16string_view argument) {
        const auto [found, item] =
            split(argument, "drop-down or gallery and item", [](auto& control, auto rest) {
                auto* list = dynamic_cast<TadxRibbonDropDown*>(&control);
                return list && itemIndex(*list, rest);
            });
        auto& list = dynamic_cast<TadxRibbonDropDown&>(*found);
        // Cannot be empty here, because split only keeps a control for which itemIndex gave a
        // value.
        const int index = *itemIndex(list, item);
        if (index < 0 || index >= list.Items().Count()) {
            throw EhostStop("the " + std::string(kindName(list)) + " " + utf8(list.Id()) + " has " +
                            std::to_string(list.Items().Count()) + " items, none numbered " +
                            std::to_string(index));
        }
        if (!list.userPicks(index)) unavailable(list);
        userPause();
    }

    void enter(std::u16string_view argument) {
        // Any split whose left part names an edit box is taken, and the text after it is entered
        // as it stands.
        const auto [found, text] = split(argument, "edit box", [](auto& control, auto) {
            return dynamic_cast<TadxRibbonEditBox*>(&control) != nullptr;
        });
        if (!dynamic_cast<TadxRibbonEditBox&>(*found).userEntersText(std::u16string(text)))
            unavailable(*found);
        userPause();
    }

    // Takes modifier prefixes in any order, repeats allowed, then a named key or a single letter
    // or digit, which is uppercased to its virtual-key code: "ctrl+t" gives ctrl with 'T'.
    // Anything else leaves virtualKey at 0 and throws.
    static wordsim::TkeyStroke keyStrokeOf(std::u16string_view argument) {
        std::string rest = utf8(normalizedCaption(argument));
        for (char& c : rest)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string given = rest;
        wordsim::TkeyStroke key;
        for (;;) {
            if (rest.starts_with("ctrl+"))
                key.ctrl = true;
            else if (rest.starts_with("shift+"))
                key.shift = true;
            else if (rest.starts_with("alt+"))
                key.alt = true;
            else
                break;
            // The prefix has just matched at the start, so the first '+' found is that prefix's
            // own.
            rest.erase(0, rest.find('+') + 1);
        }
        static const std::pair<const char*, int> named[] = {
            {"space", wordsim::vkSpace},   {"enter", wordsim::vkReturn},
            {"tab", wordsim::vkTab},       {"backspace", wordsim::vkBack},
            {"delete", wordsim::vkDelete}, {"left", wordsim::vkLeft},
            {"right", wordsim::vkRight}};
        for (const auto& [keyName, virtualKey] : named) {
            if (rest == keyName) key.virtualKey = virtualKey;
        }
        if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
            key.virtualKey = std::toupper(static_cast<unsigned char>(rest[0]));
        }
        if (key.virtualKey == 0) throw EhostStop("no key is called \"" + given + "\"");
        return key;
    }

    void select(std::u16string_view argument) {
        const std::u16string text = normalizedCaption(argument);
        const std::size_t blank = text.find(u' ');
        // storyEnd is the position of the story's last paragraph mark. For "salam donya" the text
        // has 12 units and "end" is 11. Positions are not range-checked here: Word itself refuses
        // ones such as 99.
        const int storyEnd = static_cast<int>(word->activeDocument().text().size()) - 1;
        const auto position = [&](std::u16string_view part) -> int {
            if (part == u"end") return storyEnd;
            if (const auto number = numberOf(part)) return *number;
            throw EhostStop(":select needs two positions (numbers or \"end\")");
        };
        // Exactly two positions must remain after normalization. A third blank, or no blank at
        // all, is an error.
        if (blank == std::u16string::npos || text.find(u' ', blank + 1) != std::u16string::npos) {
            throw EhostStop(":select needs two positions (numbers or \"end\")");
        }
        word->userSelect(position(std::u16string_view(text).substr(0, blank)),
                         position(std::u16string_view(text).substr(blank + 1)));
        userPause(selectionRest);
    }

    // ---- output ----

    void print() {
        // Drops the story's last unit, its own paragraph mark. The remaining \r and \v become \n,
        // and a newline is added unless the text is empty or already ends with one. So "a\rb\r"
        // prints "a\nb\n".
        std::u16string text = word->activeDocument().text();
        text.pop_back(); // the story's own paragraph mark
        for (char16_t& unit : text) {
            if (unit == paragraphMark || unit == lineBreak) unit = u'\n';
        }
        if (!text.empty() && text.back() != u'\n') text += u'\n';
        streams.output << utf8(text);
        streams.output.flush();
    }

    void printRuns() {
        auto& document = word->activeDocument();
        const std::u16string text = document.text();
        // rightToLeftRuns is read in step with text: a run starts at an 'R' and ends at the next
        // '.', or at the end of the string.
        const std::u16string runs = document.rightToLeftRuns();
        const auto shown = [&](std::size_t start, std::size_t end) {
            std::u16string part = text.substr(start, end - start);
            for (char16_t& unit : part) {
                if (unit == paragraphMark) unit = u'\u00B6';
            }
            return utf8(part);
        };
        // A paragraph line gives its start and the position of its own mark, inclusive. A run line
        // gives a half-open range.
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t mark = text.find(paragraphMark, start);
            streams.output << "paragraph " << start << "-" << mark << " "
                           << (document.paragraphIsRightToLeft(static_cast<int>(start))
                                   ? "right to left"
                                   : "left to right")
                           << "\n";
            start = mark + 1;
        }
        for (std::size_t start = runs.find(u'R'); start != std::u16string::npos;) {
            std::size_t end = runs.find(u'.', start);
            if (end == std::u16string::npos) end = runs.size();
            streams.output << "right-to-left run " << start << "-" << end << " \""
                           << shown(start, end) << "\"\n";
            start = runs.find(u'R', end);
        }
        streams.output.flush();
    }

    // Writes one line per control: Id, kind in parentheses, quoted caption, then disabled, hidden
    // or pressed, and for drop-downs and galleries the items as ": 0 \"a\", 1 \"b\"".
    void listControls() {
        for (const auto* control : module->ribbonControlList()) {
            streams.output << utf8(control->Id()) << " (" << kindName(*control) << ") \""
                           << utf8(control->Caption()) << "\"";
            if (!control->Enabled()) streams.output << " disabled";
            if (!control->Visible()) streams.output << " hidden";
            if (auto* box = dynamic_cast<const TadxRibbonCheckBox*>(control); box && box->Pressed())
                streams.output << " pressed";
            if (auto* list = dynamic_cast<const TadxRibbonDropDown*>(control)) {
                for (int i = 0; i < list->Items().Count(); ++i) {
                    streams.output << (i == 0 ? ": " : ", ") << i << " \""
                                   << utf8(list->Items()[i].Caption) << "\"";
                }
            }
            streams.output << "\n";
        }
    }

    // Both are references. runWordHost keeps options and streams alive for the whole life of the
    // host.
    const Toptions& options;
    const TwordHostStreams& streams;
    TmanualEventLoop loop;
    // Makes loop the current event loop while the host lives. It is declared after loop, so it is
    // built after loop and destroyed before it.
    TcurrentEventLoop currentLoop{loop};
    std::filesystem::path runFolder;
    // The add-in receives this object through connect in start.
    std::shared_ptr<TwordSim> word = std::make_shared<TwordSim>();
    std::unique_ptr<TloadedAddin> addin;
    // Taken from addin in start, and null until then.
    TadxCOMAddInModule* module = nullptr;
    // Holds the first error box the add-in showed after start; userPause turns it into a stop.
    std::optional<std::u16string> errorBox;
};

} // namespace

// Usage errors and --help return before any host is made. The sample runs only when neither
// --input nor --open is given and the input is a terminal.
int runWordHost(const std::vector<std::string>& arguments, TaddinLoader& loader,
                const TwordHostStreams& streams) {
    Toptions options;
    try {
        options = parseOptions(arguments);
    } catch (const EusageError& error) {
        streams.errors << programName << ": " << error.what() << " (--help shows the usage)\n";
        return wordHostUsage;
    }
    if (options.help) {
        streams.output << helpText;
        return wordHostDone;
    }
    try {
        std::ifstream file;
        std::istream* input = &streams.input;
        if (options.input && *options.input != "-") {
            // Opened in binary so the bytes reach readLine unchanged, and readLine drops a
            // trailing \r itself.
            file.open(pathOf(*options.input), std::ios::binary);
            if (!file) throw EhostStop("cannot read the input file " + *options.input);
            input = &file;
        }
        // The host lives inside the try block, so its destructor removes the run folder before the
        // catch writes the message.
        TwordHost host(options, streams);
        host.start(loader);
        if (!options.input && !options.open && streams.inputIsTerminal) {
            host.runSample();
        } else {
            host.run(*input);
        }
        host.finish();
        return wordHostDone;
    } catch (const std::exception& error) {
        streams.errors << programName << ": " << error.what() << "\n";
        return wordHostFailed;
    }
}

} // namespace tolvirak
