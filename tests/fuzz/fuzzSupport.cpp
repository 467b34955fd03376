/*
 * Helpers shared by the fuzzers: splitting an input at 0xFF bytes, turning bytes into UTF-16 text
 * leniently or strictly, a reference line splitter, printable text for messages, and an in-memory
 * file system the engine can use instead of the disk. Failed checks go through fail. Both decoders
 * share wellFormedLength and codePointAt, so they agree on every well-formed sequence and differ
 * only on the rest.
 */
#include "tests/fuzz/fuzzSupport.h"

#include "engine/transliterationManagerU.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tolvirak::fuzz {

// With throwOnFailedCheck set, a failed check throws EfuzzCheckFailed for the caller to catch.
// Otherwise it prints the message and aborts the process.
void fail(const std::string& message) {
    if (throwOnFailedCheck) {
        throw EfuzzCheckFailed(message);
    }
    std::fprintf(stderr, "fuzz check failed: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// For any count of one or more, cuts the input into exactly count parts. The last part keeps every
// remaining byte, separators included, and missing parts are empty. With count 3, the bytes ab,
// 0xFF, cd give ab, cd and an empty part.
std::vector<std::string_view> splitInput(std::string_view input, std::size_t count) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const auto separator = input.find('\xFF');
        parts.push_back(input.substr(0, separator));
        input =
            separator == std::string_view::npos ? std::string_view{} : input.substr(separator + 1);
    }
    parts.push_back(input);
    return parts;
}

namespace {

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Code points above 0xFFFF become a surrogate pair. For 0x1F600: less 0x10000 is 0xF600, giving
// 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void appendCodePoint(std::u16string& text, char32_t codePoint) {
    if (codePoint < 0x10000) {
        text += static_cast<char16_t>(codePoint);
    } else {
        codePoint -= 0x10000;
        text += static_cast<char16_t>(0xD800 + (codePoint >> 10));
        text += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
}

// The length of the well-formed sequence at bytes[i] (Unicode's table of
// well-formed UTF-8 byte sequences), or 0.
std::size_t wellFormedLength(std::string_view bytes, std::size_t i) {
    struct Trow {
        unsigned char firstLow, firstHigh, secondLow, secondHigh;
        std::size_t length;
    };
    static constexpr Trow rows[] = {
        {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
        {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
        {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    const auto first = static_cast<unsigned char>(bytes[i]);
    // The first row whose first-byte range holds the lead byte decides. A lead byte in no row, a
    // sequence cut off by the end, or a bad second or later byte gives 0.
    for (const Trow& row : rows) {
        if (first < row.firstLow || first > row.firstHigh) {
            continue;
        }
        if (row.length == 1) {
            return 1;
        }
        if (i + row.length > bytes.size()) {
            return 0;
        }
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < row.secondLow || second > row.secondHigh) {
            return 0;
        }
        for (std::size_t k = 2; k < row.length; ++k) {
            if (!continuation(static_cast<unsigned char>(bytes[i + k]))) {
                return 0;
            }
        }
        return row.length;
    }
    return 0;
}

// Keeps the payload bits of the lead byte and appends six bits from each continuation byte. The
// bytes 0xD8 0xB3 give (0x18 << 6) | 0x33 = 0x633.
char32_t codePointAt(std::string_view bytes, std::size_t i, std::size_t length) {
    static constexpr unsigned char leadMasks[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t codePoint = static_cast<unsigned char>(bytes[i]) & leadMasks[length];
    for (std::size_t k = 1; k < length; ++k) {
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    return codePoint;
}

} // namespace

// Never fails: every input yields text, so fuzzed code can also see ill-formed UTF-16. A byte that
// starts no accepted sequence becomes the code unit of the same value, so 0x80 gives U+0080.
std::u16string textFromBytes(std::string_view bytes) {
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = wellFormedLength(bytes, i);
        // An encoded surrogate, which strict UTF-8 refuses, gives a lone one here.
        if (length == 0 && bytes[i] == '\xED' && i + 2 < bytes.size() &&
            continuation(static_cast<unsigned char>(bytes[i + 1])) &&
            continuation(static_cast<unsigned char>(bytes[i + 2]))) {
            // For example, 0xED 0xA0 0x80 decodes to 0xD800. The test i + 2 < size keeps both
            // continuation bytes inside the input.
            length = 3;
        }
        if (length == 0) {
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        appendCodePoint(text, codePointAt(bytes, i, length));
        i += length;
    }
    return text;
}

// Returns nullopt at the first ill-formed sequence, encoded surrogates included. Otherwise it
// gives the same text textFromBytes would.
std::optional<std::u16string> decodeUtf8Strictly(std::string_view bytes) {
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = wellFormedLength(bytes, i);
        if (length == 0) {
            return std::nullopt;
        }
        appendCodePoint(text, codePointAt(bytes, i, length));
        i += length;
    }
    return text;
}

// The reference splitter drops a leading UTF-8 byte order mark, gives nullopt for input that is
// not strict UTF-8, and ignores text after the first NUL.
std::optional<std::vector<std::u16string>> referenceLines(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    auto text = decodeUtf8Strictly(bytes);
    if (!text) {
        return std::nullopt;
    }
    text->resize(std::min(text->size(), text->find(u'\0')));
    std::vector<std::u16string> lines;
    std::u16string line;
    bool open = false; // a line has begun and not been ended by a break
    for (std::size_t i = 0; i < text->size(); ++i) {
        const char16_t c = (*text)[i];
        // CR, LF and CRLF each end a line. The input a, CR, LF, b, LF gives a and b, while a, LF,
        // LF, b gives a, an empty line and b.
        if (c == u'\r' || c == u'\n') {
            lines.push_back(std::exchange(line, {}));
            open = false;
            if (c == u'\r' && i + 1 < text->size() && (*text)[i + 1] == u'\n') {
                ++i;
            }
        } else {
            line += c;
            open = true;
        }
    }
    // A final line without a break is kept, and a trailing break adds no empty line.
    if (open) {
        lines.push_back(line);
    }
    return lines;
}

// False for text a name=value line could not carry: an equals sign, CR, LF, NUL, or a surrogate
// that is not part of a high-low pair.
bool representable(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'=' || c == u'\r' || c == u'\n' || c == u'\0') {
            return false;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return false;
            }
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

std::vector<std::u16string> linesOf(const TwordList& list) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < list.Count(); ++i) {
        lines.emplace_back(list.Strings(i));
    }
    return lines;
}

std::string printable(std::u16string_view text) {
    std::string result = "\"";
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
            result += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            result += escape;
        }
    }
    return result + "\"";
}

bool TmemoryFileSystem::fileExists(const std::filesystem::path& path) {
    return files.count(path) != 0;
}

bool TmemoryFileSystem::directoryExists(const std::filesystem::path& path) {
    return directories.count(path) != 0;
}

bool TmemoryFileSystem::createDirectory(const std::filesystem::path& path) {
    return directories.insert(path).second;
}

std::string TmemoryFileSystem::readFile(const std::filesystem::path& path,
                                        std::uint64_t sizeLimit) {
    const auto file = files.find(path);
    if (file == files.end()) {
        throw EfileError("Cannot open file \"" + displayPath(path) + "\": no such file", path);
    }
    if (file->second.size() > sizeLimit) {
        throw fileTooLarge(path, sizeLimit);
    }
    return file->second;
}

void TmemoryFileSystem::writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
    if (!files.emplace(path, std::string(bytes)).second) {
        throw EfileError("Cannot create file \"" + displayPath(path) + "\": file exists", path);
    }
}

// Overwrites the target, and throws when the source is missing, because it reads the source
// through readFile before erasing it.
void TmemoryFileSystem::replaceFile(const std::filesystem::path& source,
                                    const std::filesystem::path& target) {
    files[target] = readFile(source);
    files.erase(source);
}

void TmemoryFileSystem::renameFile(const std::filesystem::path& source,
                                   const std::filesystem::path& target) {
    if (fileExists(target)) {
        throw EfileError("Cannot rename file to \"" + displayPath(target) + "\": file exists",
                         target);
    }
    replaceFile(source, target);
}

bool TmemoryFileSystem::removeFile(const std::filesystem::path& path) noexcept {
    return files.erase(path) != 0;
}

std::filesystem::path TmemoryFileSystem::createPrivateDirectory(const std::filesystem::path& parent,
                                                                std::u16string_view prefix) {
    // Tries prefix0, prefix1 and so on, and returns the first folder not yet recorded: with tmp0
    // taken, the prefix tmp gives tmp1. A missing parent throws.
    for (int number = 0;; ++number) {
        const auto folder =
            parent / std::filesystem::path(std::u16string(prefix)).concat(std::to_string(number));
        if (!directories.count(parent)) {
            throw EfileError("Cannot create folder \"" + displayPath(folder) + "\": no parent",
                             folder);
        }
        if (directories.insert(folder).second) return folder;
    }
}

bool TmemoryFileSystem::removeDirectoryTree(const std::filesystem::path& path) noexcept {
    // Paths are compared component by component, so the folder itself and everything below it go,
    // while a folder named data2 is not below data.
    std::erase_if(files, [&](const auto& file) {
        return std::mismatch(path.begin(), path.end(), file.first.begin(), file.first.end())
                   .first == path.end();
    });
    return std::erase_if(directories, [&](const auto& folder) {
               return std::mismatch(path.begin(), path.end(), folder.begin(), folder.end()).first ==
                      path.end();
           }) != 0;
}

std::vector<std::filesystem::path>
TmemoryFileSystem::listFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    for (const auto& [path, bytes] : files) {
        if (path.parent_path() == folder) {
            names.push_back(path.filename());
        }
    }
    return names;
}

// Builds a few dictionary lines, scrambled as combined.txt stores them, and serializes them with
// SaveToBuffer so fuzzers can place the bytes in the memory file system as combined.txt.
std::string smallDictionary() {
    const std::pair<std::u16string, std::u16string> pairs[] = {
        {u"salam", u"سلام"}, {u"ketaab", u"کتاب"},  {u"kalameh", u"کلمه"},
        {u"man", u"من"},     {u"khaaneh", u"خانه"}, {u"sad", u"صد"},
    };
    TwordList list;
    for (const auto& [latin, farsi] : pairs) {
        list.Add(scrambleDictionaryWord(latin) + u"=" + scrambleDictionaryWord(farsi));
    }
    return list.SaveToBuffer();
}

} // namespace tolvirak::fuzz
