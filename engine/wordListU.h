#pragma once
// An ordered list of "name=value" lines with a case-insensitive hashed index.

#include "fileSystemU.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tolvirak {

// Lines are indexed from 0, appended at the end or replaced in place, never
// sorted. The name of a line is the text before its first "="; a line without
// "=" has no name and is never found by name. Names are compared after
// upper-casing each code unit (simpleUpperCase), and a lookup finds the last
// line of a name. Every lookup sees all changes made before it.
class TwordList {
public:
    int Count() const { return static_cast<int>(lines.size()); }
    // The line at index; valid until the line is replaced or the list changes whole.
    std::u16string_view Strings(int index) const {
        return lines.at(static_cast<std::size_t>(index));
    }

    // Appends a line at the end.
    void Add(std::u16string line);
    // Replaces the line at index (0 <= index < Count); its name may change.
    void Put(int index, std::u16string line);
    void Clear();

    // The index of the last line named name, or -1.
    int IndexOfName(std::u16string_view name) const;
    // The value of the line that IndexOfName finds, or the empty string.
    std::u16string Values(std::u16string_view name) const;
    // The name of the line at index; the empty string for a line without "=".
    std::u16string Names(int index) const;

    // Replaces the content by the lines of UTF-8 text: a leading byte-order
    // mark is skipped, lines end at CR, LF or CR LF, a break at the end adds no
    // empty line, and U+0000 ends the text. Text that is not valid UTF-8 loads
    // as no lines; the result then is false.
    bool LoadFromBuffer(std::string_view bytes);
    // LoadFromBuffer of the file's content; throws EfileError when the file
    // cannot be opened or read.
    bool LoadFromFile(const std::filesystem::path& path,
                      TfileSystem& fileSystem = platformFileSystem());

    // The byte-order mark and every line in UTF-8, each ended by CR LF.
    std::string SaveToBuffer() const;
    // Writes SaveToBuffer to the file with saveFileSafely: the old file stays
    // whole when this fails, and EfileError names the path.
    void SaveToFile(const std::filesystem::path& path,
                    TfileSystem& fileSystem = platformFileSystem()) const;

private:
    static constexpr std::int32_t noLine = -1;
    static constexpr std::int32_t unnamed = -2;
    static constexpr std::int32_t emptySlot = -1;
    static constexpr std::int32_t deletedSlot = -2;

    struct Tslot {
        std::int32_t line; // the last line of one name, or emptySlot / deletedSlot
        std::uint32_t hash;
    };

    void index(std::int32_t line);
    void index(std::int32_t line, std::u16string_view name, std::uint32_t hash);
    void store(std::size_t position, std::u16string line);
    void unindex(std::int32_t line);
    // The slot that holds the chain of name, or the free slot where it goes.
    std::size_t findSlot(std::u16string_view name, std::uint32_t hash, bool& found) const;
    // Makes room for at least `names` names at a load of one half or less.
    void growTable(std::size_t names);

    // Loaded lines point into loadedText; lines added or replaced since point
    // into ownedLines, one string per line index at most.
    std::vector<std::u16string_view> lines;
    std::u16string loadedText;
    std::vector<std::int32_t> ownedLineOf;
    std::deque<std::u16string> ownedLines; // a deque: growing it moves no string
    // For each named line, the previous line of the same name, or noLine;
    // unnamed for a line without "=".
    std::vector<std::int32_t> previousOfName;
    // Open addressing with linear probing.
    std::vector<Tslot> slots;
    std::size_t usedSlots = 0;
    std::size_t deletedSlots = 0;
};

} // namespace tolvirak
