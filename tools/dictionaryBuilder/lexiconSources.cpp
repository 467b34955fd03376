/*
 * Reads the plain-text lexicon sources line by line and turns them into Persian words keyed by
 * their normalised UTF-16 form, with counts, tags, verb stems, IPA strings or Latin spellings.
 * Every reader starts from readLines, which loads the whole file and splits it so that index i is
 * source line i + 1. Each line is then split with the local helpers, and its word is decoded
 * through decoded and normalised with normalizedPersianWord. A word that normalises to empty is
 * skipped silently. A line of the wrong shape, a bad count or undecodable bytes stops the whole
 * read through throwBadLine, whose message carries the path and line number.
 */
#include "tools/dictionaryBuilder/lexiconSources.h"

#include "platform/files/fileSystemU.h"
#include "platform/text/textU.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tolvirak::dictionary {

namespace {

// Wraps decodeUtf8 so that a failure becomes a file-and-line error instead of an empty optional;
// callers never see a failed decode returned.
std::u16string decoded(const std::filesystem::path& path, std::size_t lineNumber,
                       std::string_view text) {
    auto result = decodeUtf8(text);
    if (!result) {
        throwBadLine(path, lineNumber, "not valid UTF-8");
    }
    return *std::move(result);
}

// Accepts the field only if from_chars consumes every byte as a non-negative decimal integer, so
// "12 ", "12x", "-3" and values beyond long long are all rejected. The result is a double because
// counts from several lines and sources are summed.
double parsedCount(const std::filesystem::path& path, std::size_t lineNumber,
                   std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        throwBadLine(path, lineNumber, "the count is not a number");
    }
    return static_cast<double>(value);
}

// Keeps empty fields and always returns at least one: "a\t\tb" gives "a", "", "b", and an empty
// text gives one empty field. The views point into text, so text must outlive the result.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        fields.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

// Strips only spaces and tabs at both ends; other whitespace stays.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The search resumes at the erased position, because the bytes that slid into it have not been
// searched yet.
void removeAll(std::string& text, std::string_view what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
}

// The search resumes after the inserted text, so a replacement that itself contains what is not
// replaced again.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

} // namespace

// Formats the message as "path:line: why", using the 1-based line numbers the readers pass.
void throwBadLine(const std::filesystem::path& path, std::size_t lineNumber, std::string_view why) {
    throw std::runtime_error(displayPath(path) + ":" + std::to_string(lineNumber) + ": " +
                             std::string(why));
}

// Binary mode leaves line ends untouched, so "\n" and "\r\n" files are split by the same code
// below.
std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("Cannot open \"" + displayPath(path) + "\"");
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        throw std::runtime_error("Cannot read \"" + displayPath(path) + "\"");
    }
    std::string text = std::move(content).str();
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty lines inside the file are kept, so indices stay equal to line numbers minus one. A
    // final newline adds no empty last line, because the loop stops once start reaches the end.
    // Example: "a\r\nb\n" gives "a" and "b".
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // Removes one trailing carriage return, so CRLF files read like LF files.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Accepts two contiguous code-point runs (the first with one point excluded) and six single code
// points; everything else fails, including digits, Latin letters and blanks.
bool isPersianLetter(char16_t c) {
    return (c >= 0x0621 && c <= 0x063A && c != 0x0629) || (c >= 0x0641 && c <= 0x0648) ||
           c == 0x067E || c == 0x0686 || c == 0x0698 || c == 0x06A9 || c == 0x06AF || c == 0x06CC;
}

std::u16string normalizedPersianWord(std::u16string_view word) {
    std::u16string result;
    result.reserve(word.size());
    // Each character is first mapped to its Persian counterpart, then dropped if it is a mark,
    // tatweel or a joiner or direction control, and only then tested as a letter. A mapped
    // character is therefore tested in its new form.
    for (char16_t c : word) {
        switch (c) {
        case 0x064A: // Arabic yeh
        case 0x0649: // alef maksura
            c = 0x06CC;
            break;
        case 0x0643: // Arabic kaf
            c = 0x06A9;
            break;
        case 0x06C0: // heh with yeh above
            c = 0x0647;
            break;
        case 0x0625: // alef with hamza below
            c = 0x0627;
            break;
        default:
            break;
        }
        const bool mark = (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640 ||
                          (c >= 0x200C && c <= 0x200F);
        if (mark) {
            continue;
        }
        // One character that is not a letter rejects the whole word, so a word with a Latin
        // letter, digit or blank comes back empty and callers skip it. Input made only of marks
        // also yields empty.
        if (!isPersianLetter(c)) {
            return {};
        }
        result += c;
    }
    return result;
}

TwordCounts readFrequencyList(const std::filesystem::path& path) {
    TwordCounts counts;
    const auto lines = readLines(path);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty()) {
            continue;
        }
        // The last blank separates word from count, so the count is always the final field. A word
        // part holding a blank still parses, but then normalises to empty and is dropped. Example:
        // a line ending " 700" adds 700 to its word.
        const auto blank = line.rfind(' ');
        if (blank == std::string_view::npos) {
            throwBadLine(path, i + 1, "expected \"word count\"");
        }
        const double count = parsedCount(path, i + 1, line.substr(blank + 1));
        const auto word = normalizedPersianWord(decoded(path, i + 1, line.substr(0, blank)));
        // Spellings that normalise alike share one entry, so their counts are summed.
        if (!word.empty()) {
            counts[word] += count;
        }
    }
    return counts;
}

TwordCounts readWordsWithTags(const std::filesystem::path& path,
                              std::unordered_set<std::u16string>* nouns,
                              std::unordered_set<std::u16string>* adjectives,
                              std::unordered_set<std::u16string>* uncounted) {
    TwordCounts counts;
    const auto lines = readLines(path);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        // Fields are word, count, then optional comma-separated tags. Fields after the third are
        // ignored.
        const auto fields = split(lines[i], '\t');
        if (fields.size() < 2) {
            throwBadLine(path, i + 1, "expected \"word<TAB>count<TAB>tags\"");
        }
        const double count = parsedCount(path, i + 1, fields[1]);
        const auto word = normalizedPersianWord(decoded(path, i + 1, fields[0]));
        // parsedCount already rejects negatives, so count <= 0 here means a listed count of zero.
        // Such words go only into uncounted and are left out of counts and of the tag sets.
        if (!word.empty() && count <= 0 && uncounted) {
            uncounted->insert(word);
        }
        if (word.empty() || count <= 0) {
            continue;
        }
        counts[word] += count;
        const auto tags =
            fields.size() > 2 ? split(fields[2], ',') : std::vector<std::string_view>{};
        // Tags are compared exactly, so an N or AJ with blanks or in another case is not
        // recognised. A null set pointer simply skips that tag.
        for (const auto tag : tags) {
            if (tag == "N" && nouns) {
                nouns->insert(word);
            } else if (tag == "AJ" && adjectives) {
                adjectives->insert(word);
            }
        }
    }
    return counts;
}

std::vector<Tverb> readVerbs(const std::filesystem::path& path) {
    std::vector<Tverb> verbs;
    const auto lines = readLines(path);
    const std::string alternative = " \xDB\x8C\xD8\xA7 "; // " یا "
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (line.empty()) {
            continue;
        }
        // The first '#' splits past from present; any later '#' stays on the present side.
        const auto hash = line.find('#');
        if (hash == std::string_view::npos) {
            throwBadLine(path, i + 1, "expected \"past#present\"");
        }
        // The stem is trimmed before decoding. An empty or non-Persian stem normalises to empty
        // and is still kept.
        const auto past = normalizedPersianWord(decoded(path, i + 1, trimmed(line.substr(0, hash))));
        std::string_view presents = line.substr(hash + 1);
        // Splits the present side on the blank-flanked separator and pushes one verb per piece,
        // all sharing the same past stem. A line without the separator gives exactly one verb.
        // Example: "past#a یا b" gives {past, a} and {past, b}.
        while (true) {
            const auto at = presents.find(alternative);
            const auto present =
                normalizedPersianWord(decoded(path, i + 1, trimmed(presents.substr(0, at))));
            verbs.push_back({past, present});
            if (at == std::string_view::npos) {
                break;
            }
            presents.remove_prefix(at + alternative.size());
        }
    }
    return verbs;
}

// Calls add(word, ipa field) for each "word<TAB>ipa" line whose word is Persian.
template <typename Tadd>
void forEachPronunciationLine(const std::filesystem::path& path, std::string_view shape, Tadd add) {
    const auto lines = readLines(path);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        const auto fields = split(lines[i], '\t');
        // Exactly two fields are required, so a stray third tab makes a bad line instead of being
        // ignored.
        if (fields.size() != 2) {
            throwBadLine(path, i + 1, shape);
        }
        // Only the word is decoded and normalised; the pronunciation field is passed on as raw
        // UTF-8.
        const auto word = normalizedPersianWord(decoded(path, i + 1, fields[0]));
        if (!word.empty()) {
            add(word, fields[1]);
        }
    }
}

Tpronunciations readIpaDictionary(const std::filesystem::path& path) {
    Tpronunciations result;
    forEachPronunciationLine(path, "expected \"word<TAB>/ipa/\"", [&](const auto& word, auto field) {
        // A field may list several pronunciations separated by commas. Each is trimmed and has all
        // leading and trailing slashes stripped, so "/a/, /b/" appends "a" and then "b" to the
        // word's list.
        for (const auto ipa : split(field, ',')) {
            std::string_view text = trimmed(ipa);
            while (!text.empty() && text.front() == '/') {
                text.remove_prefix(1);
            }
            while (!text.empty() && text.back() == '/') {
                text.remove_suffix(1);
            }
            result[word].emplace_back(text);
        }
    });
    return result;
}

Tpronunciations readWikipron(const std::filesystem::path& path) {
    Tpronunciations result;
    forEachPronunciationLine(path, "expected \"word<TAB>ipa\"", [&](const auto& word, auto field) {
        std::string ipa(field);
        // Rows with the Iranian open vowels; the others are Dari, Tajik or Classical.
        if (ipa.find("\xC9\x92") == std::string::npos && ipa.find("\xC3\xA6") == std::string::npos) {
            // Rows lacking both vowels return here before any change to the map.
            return;
        }
        // Marks are removed before the two letter replacements. Removing blanks joins the
        // space-separated phones into one string.
        for (const auto* mark : {"\xCA\xB0", "\xCC\xAA", "\xCC\xA5", "\xCC\x81", "\xCA\xB2", " "}) {
            removeAll(ipa, mark); // aspiration, dental, voiceless, acute, palatal, blanks
        }
        replaceAll(ipa, "\xCE\xB2", "b"); // beta
        replaceAll(ipa, "\xC9\xB9", "r"); // turned r
        // Several rows for one word append to its list in file order.
        result[word].push_back(std::move(ipa));
    });
    return result;
}

std::vector<std::pair<std::string, std::u16string>> readLatinPersianPairs(
    const std::filesystem::path& path) {
    std::vector<std::pair<std::string, std::u16string>> pairs;
    const auto lines = readLines(path);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        // The first blank separates the sides. Any further blank stays on the Persian side, where
        // it makes normalisation return empty and drops the pair.
        const auto blank = lines[i].find(' ');
        if (blank == std::string::npos) {
            throwBadLine(path, i + 1, "expected \"latin persian\"");
        }
        std::string latin = lines[i].substr(0, blank);
        // Lower-cases ASCII A to Z only; every other byte, including UTF-8 sequences, passes
        // through unchanged.
        for (char& c : latin) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c + ('a' - 'A'));
            }
        }
        const auto persian =
            normalizedPersianWord(decoded(path, i + 1, std::string_view(lines[i]).substr(blank + 1)));
        if (!persian.empty()) {
            pairs.emplace_back(std::move(latin), persian);
        }
    }
    return pairs;
}

std::vector<std::u16string> readPhpStringArrays(const std::filesystem::path& path,
                                                const std::vector<std::string>& arrays,
                                                bool joinBlanks) {
    // Lines are rejoined with '\n' so that the searches below can span the array's line breaks.
    std::string text;
    for (const auto& line : readLines(path)) {
        text += line;
        text += '\n';
    }
    std::vector<std::u16string> result;
    for (const auto& name : arrays) {
        // The opening must match exactly, with one blank on each side of '=', and the first match
        // in the file is used. The array ends at the first "];" after that opening.
        const std::string opening = "$" + name + " = [";
        const auto start = text.find(opening);
        const auto end = start == std::string::npos ? start : text.find("];", start);
        if (end == std::string::npos) {
            throw std::runtime_error(displayPath(path) + ": no array $" + name);
        }
        std::size_t at = start + opening.size();
        while (true) {
            // Strings are taken between successive single quotes, and scanning stops at the first
            // opening quote at or past the array's end. A string that opens inside the array but
            // closes beyond its end throws.
            const auto open = text.find('\'', at);
            if (open == std::string::npos || open >= end) {
                break;
            }
            const auto close = text.find('\'', open + 1);
            if (close == std::string::npos || close > end) {
                throw std::runtime_error(displayPath(path) + ": unclosed string in $" + name);
            }
            std::string entry = text.substr(open + 1, close - open - 1);
            at = close + 1;
            // With joinBlanks off, an entry holding a blank is dropped; with it on, every blank is
            // removed, so 'امیر علی' becomes one word. Entries that normalise to empty, such as
            // Latin or empty strings, are also left out.
            if (entry.find(' ') != std::string::npos) {
                if (!joinBlanks) {
                    continue;
                }
                removeAll(entry, " ");
            }
            const auto decodedEntry = decodeUtf8(entry);
            if (!decodedEntry) {
                throw std::runtime_error(displayPath(path) + ": not valid UTF-8 in $" + name);
            }
            // Results run array by array in the requested order, with entries in file order and
            // duplicates kept.
            if (auto word = normalizedPersianWord(*decodedEntry); !word.empty()) {
                result.push_back(std::move(word));
            }
        }
    }
    return result;
}

} // namespace tolvirak::dictionary
