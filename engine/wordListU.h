#pragma once
// An ordered list of "name=value" lines with a case-insensitive hashed index.

#include "platform/files/fileSystemU.h"
#include "platform/files/largeAllocationU.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvirak {

// Lines are indexed from 0, appended at the end or replaced in place, never
// sorted. The name of a line is the text before its first "="; a line without
// "=" has no name and is never found by name. Names are compared after
// upper-casing each code unit (simpleUpperCase), and a lookup finds the last
// line of a name. Every lookup sees all changes made before it.
//
// Loaded lines stay in UTF-8 until Strings asks for one, which then decodes it
// once; so even the const members are not for use by several threads at once.
// A copy or a moved-to list is whole on its own.
class TwordList {
public:
    int Count() const { return static_cast<int>(lines.size()); }
    // The line at index; valid until the line is replaced or the list changes whole.
    std::u16string_view Strings(int index) const;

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
    // as no lines; the result then is false. Throws std::length_error for
    // text of 2 GiB or more.
    bool LoadFromBuffer(std::string_view bytes);
    // LoadFromBuffer of the file's content; throws EfileError when the file
    // cannot be opened or read.
    bool LoadFromFile(const std::filesystem::path& path,
                      TfileSystem& fileSystem = platformFileSystem());
    // As LoadFromFile, but the list may keep the file mapped into memory
    // (TfileSystem::mapFile) instead of a copy: for a file that nothing
    // changes in place while the list holds it, such as the shipped data.
    bool LoadFromFixedFile(const std::filesystem::path& path,
                           TfileSystem& fileSystem = platformFileSystem());

    // The byte-order mark and every line in UTF-8, each ended by CR LF.
    std::string SaveToBuffer() const;
    // Writes SaveToBuffer to the file with saveFileSafely: the old file stays
    // whole when this fails, and EfileError names the path.
    void SaveToFile(const std::filesystem::path& path,
                    TfileSystem& fileSystem = platformFileSystem()) const;

private:
    static constexpr std::int32_t noLine = -1;
    static constexpr std::uint32_t unnamed = UINT32_MAX;
    static constexpr std::uint32_t ownedBit = 0x80000000u;
    static constexpr std::int32_t emptySlot = -1;
    static constexpr std::int32_t deletedSlot = -2;
    static constexpr std::size_t noMatch = SIZE_MAX;

    struct Tslot {
        std::int32_t line; // the last line of one name, or emptySlot / deletedSlot
        std::uint32_t hash;
    };
    struct TownedLine {
        std::u16string text;
        std::uint32_t nameSize; // code units before the first "=", or unnamed
    };

    bool load(std::shared_ptr<const TfileBytes> file);
    // Splits the loaded text from offset start into lines and indexes their
    // names; false when the text is not valid UTF-8.
    bool splitAndIndex(std::size_t start);

    static bool isOwned(std::uint32_t line) { return (line & ownedBit) != 0; }
    const TownedLine& ownedLine(std::uint32_t line) const { return ownedLines[line & ~ownedBit]; }
    // The name of a line (false for a line without one): a view into an owned
    // line, or decoded into scratch.
    bool nameOf(std::uint32_t line, std::u16string& scratch, std::u16string_view& name) const;
    // Where the value of a line named name begins (a byte offset into the
    // loaded text, or a code unit of an owned line), or noMatch.
    std::size_t matchName(std::uint32_t line, std::u16string_view name) const;
    std::size_t findLine(std::u16string_view name, std::size_t& valueBegin) const;
    std::int32_t previousOf(std::int32_t line) const;
    void setPreviousOf(std::int32_t line, std::int32_t previous);
    void index(std::int32_t line);
    // Indexes a named line whose name hashes to hash and is the one isName accepts.
    template <class TisName>
    void index(std::int32_t line, std::uint32_t hash, const TisName& isName);
    void store(std::size_t position, std::u16string line);
    void unindex(std::int32_t line);
    // The slot that holds the chain of the name that isName accepts, or the
    // free slot where it goes.
    template <class TisName>
    std::size_t findSlot(std::uint32_t hash, bool& found, const TisName& isName) const;
    std::size_t firstSlotOf(std::uint32_t hash) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * slots.size()) >> 32);
    }
    // Makes room for at least `names` names at a load of one half or less.
    void growTable(std::size_t names);

    // One word per line: a loaded line is the byte offset where it begins in
    // loadedText (it ends at the next break); a line added or replaced, or a
    // loaded line that Strings has decoded, is ownedBit and its place in
    // ownedLines. Offsets rather than pointers, so that copies and moves hold.
    mutable std::vector<std::uint32_t> lines;
    std::shared_ptr<const TfileBytes> loadedFile; // never changed, so copies share it
    std::string_view loadedText;                  // its bytes
    mutable std::deque<TownedLine> ownedLines;    // a deque: growing it moves no string
    // The previous line of the same name, for the lines that have one.
    std::unordered_map<std::int32_t, std::int32_t> previousOfName;
    // Open addressing with linear probing, at most four fifths full (half
    // full when made: probes stay short while a large list loads).
    std::vector<Tslot, TlargeAllocator<Tslot>> slots;
    std::size_t usedSlots = 0;
    std::size_t deletedSlots = 0;
};

} // namespace tolvirak
