#include "wordListU.h"

#include "textU.h"

namespace tolvirak {
namespace {

std::u16string_view nameOf(std::u16string_view line, bool& hasName) {
    const auto equals = line.find(u'=');
    hasName = equals != std::u16string_view::npos;
    return hasName ? line.substr(0, equals) : std::u16string_view{};
}

inline void prefetchSlot(const void* slot) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(slot);
#else
    (void)slot;
#endif
}

std::uint32_t hashOfName(std::u16string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char16_t unit : name) {
        hash = (hash ^ simpleUpperCase(unit)) * 16777619u;
    }
    return hash;
}

} // namespace

void TwordList::store(std::size_t position, std::u16string line) {
    std::int32_t& owned = ownedLineOf[position];
    if (owned < 0) {
        owned = static_cast<std::int32_t>(ownedLines.size());
        ownedLines.push_back(std::move(line));
    } else {
        ownedLines[static_cast<std::size_t>(owned)] = std::move(line);
    }
    lines[position] = ownedLines[static_cast<std::size_t>(owned)];
}

void TwordList::Add(std::u16string line) {
    lines.emplace_back();
    ownedLineOf.push_back(-1);
    previousOfName.push_back(unnamed);
    store(lines.size() - 1, std::move(line));
    index(static_cast<std::int32_t>(lines.size() - 1));
}

void TwordList::Put(int index, std::u16string line) {
    const auto position = static_cast<std::size_t>(index);
    if (position >= lines.size()) {
        throw std::out_of_range("TwordList::Put: line index " + std::to_string(index) +
                                " out of range");
    }
    unindex(index);
    store(position, std::move(line));
    this->index(index);
}

void TwordList::Clear() {
    lines.clear();
    loadedText.clear();
    loadedText.shrink_to_fit();
    ownedLineOf.clear();
    ownedLines.clear();
    previousOfName.clear();
    slots.clear();
    usedSlots = 0;
    deletedSlots = 0;
}

std::size_t TwordList::findSlot(std::u16string_view name, std::uint32_t hash, bool& found) const {
    const std::size_t mask = slots.size() - 1;
    std::size_t position = hash & mask;
    std::size_t firstFree = SIZE_MAX;
    for (;;) {
        const Tslot& slot = slots[position];
        if (slot.line == emptySlot) {
            found = false;
            return firstFree != SIZE_MAX ? firstFree : position;
        }
        if (slot.line == deletedSlot) {
            if (firstFree == SIZE_MAX) {
                firstFree = position;
            }
        } else if (slot.hash == hash) {
            bool hasName = false;
            if (equalIgnoringCase(nameOf(lines[static_cast<std::size_t>(slot.line)], hasName),
                                  name)) {
                found = true;
                return position;
            }
        }
        position = (position + 1) & mask;
    }
}

void TwordList::growTable(std::size_t names) {
    std::size_t size = 16;
    while (size < names * 2) {
        size *= 2;
    }
    if (size <= slots.size() && deletedSlots == 0) {
        return;
    }
    std::vector<Tslot> old(size, Tslot{emptySlot, 0});
    old.swap(slots);
    deletedSlots = 0;
    // Every name is in the table once, so a free slot is all a moved entry needs.
    const std::size_t mask = slots.size() - 1;
    for (const Tslot& slot : old) {
        if (slot.line < 0) {
            continue;
        }
        std::size_t position = slot.hash & mask;
        while (slots[position].line != emptySlot) {
            position = (position + 1) & mask;
        }
        slots[position] = slot;
    }
}

void TwordList::index(std::int32_t line) {
    bool hasName = false;
    const auto name = nameOf(lines[static_cast<std::size_t>(line)], hasName);
    if (!hasName) {
        previousOfName[static_cast<std::size_t>(line)] = unnamed;
        return;
    }
    index(line, name, hashOfName(name));
}

void TwordList::index(std::int32_t line, std::u16string_view name, std::uint32_t hash) {
    const auto position = static_cast<std::size_t>(line);
    if ((usedSlots + deletedSlots + 1) * 2 > slots.size()) {
        growTable(usedSlots + 1);
    }
    bool found = false;
    const std::size_t slot = findSlot(name, hash, found);
    if (!found) {
        if (slots[slot].line == deletedSlot) {
            --deletedSlots;
        }
        slots[slot] = Tslot{line, hash};
        previousOfName[position] = noLine;
        ++usedSlots;
        return;
    }
    // Keep the chain in descending line order, so its head is the last line.
    const std::int32_t head = slots[slot].line;
    if (line > head) {
        previousOfName[position] = head;
        slots[slot].line = line;
        return;
    }
    std::int32_t after = head;
    while (previousOfName[static_cast<std::size_t>(after)] > line) {
        after = previousOfName[static_cast<std::size_t>(after)];
    }
    previousOfName[position] = previousOfName[static_cast<std::size_t>(after)];
    previousOfName[static_cast<std::size_t>(after)] = line;
}

void TwordList::unindex(std::int32_t line) {
    const auto position = static_cast<std::size_t>(line);
    if (previousOfName[position] == unnamed) {
        return;
    }
    bool hasName = false;
    bool found = false;
    const auto name = nameOf(lines[position], hasName);
    Tslot& slot = slots[findSlot(name, hashOfName(name), found)];
    if (slot.line == line) {
        const std::int32_t previous = previousOfName[position];
        if (previous == noLine) {
            slot.line = deletedSlot;
            --usedSlots;
            ++deletedSlots;
        } else {
            slot.line = previous;
        }
    } else {
        std::int32_t after = slot.line;
        while (previousOfName[static_cast<std::size_t>(after)] != line) {
            after = previousOfName[static_cast<std::size_t>(after)];
        }
        previousOfName[static_cast<std::size_t>(after)] = previousOfName[position];
    }
    previousOfName[position] = unnamed;
}

int TwordList::IndexOfName(std::u16string_view name) const {
    if (slots.empty()) {
        return -1;
    }
    bool found = false;
    const std::size_t slot = findSlot(name, hashOfName(name), found);
    return found ? slots[slot].line : -1;
}

std::u16string TwordList::Values(std::u16string_view name) const {
    const int line = IndexOfName(name);
    if (line < 0) {
        return {};
    }
    const auto& text = lines[static_cast<std::size_t>(line)];
    return std::u16string(text.substr(text.find(u'=') + 1));
}

std::u16string TwordList::Names(int index) const {
    bool hasName = false;
    return std::u16string(nameOf(Strings(index), hasName));
}

bool TwordList::LoadFromBuffer(std::string_view bytes) {
    Clear();
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    auto decoded = decodeUtf8(bytes);
    if (!decoded) {
        return false;
    }
    loadedText = std::move(*decoded);
    if (const auto end = loadedText.find(u'\0'); end != std::u16string::npos) {
        loadedText.resize(end);
    }
    const std::u16string_view text(loadedText);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') {
            ++end;
        }
        lines.push_back(text.substr(start, end - start));
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') {
            ++end;
        }
        start = end + 1;
    }
    ownedLineOf.assign(lines.size(), -1);
    previousOfName.assign(lines.size(), unnamed);

    // Hash every name first, so that the table slots can be fetched ahead of
    // their use: on a large list the slot reads are what loading waits for.
    std::vector<std::uint32_t> hashes(lines.size());
    std::size_t names = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool hasName = false;
        const auto name = nameOf(lines[i], hasName);
        if (hasName) {
            hashes[i] = hashOfName(name);
            previousOfName[i] = noLine;
            ++names;
        }
    }
    growTable(names + 1);
    constexpr std::size_t lookAhead = 16;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i + lookAhead < lines.size()) {
            prefetchSlot(&slots[hashes[i + lookAhead] & mask]);
        }
        if (previousOfName[i] != unnamed) {
            bool hasName = false;
            index(static_cast<std::int32_t>(i), nameOf(lines[i], hasName), hashes[i]);
        }
    }
    return true;
}

bool TwordList::LoadFromFile(const std::filesystem::path& path, TfileSystem& fileSystem) {
    return LoadFromBuffer(fileSystem.readFile(path));
}

std::string TwordList::SaveToBuffer() const {
    std::u16string text;
    for (const auto line : lines) {
        text += line;
        text += u"\r\n";
    }
    return "\xEF\xBB\xBF" + encodeUtf8(text);
}

void TwordList::SaveToFile(const std::filesystem::path& path, TfileSystem& fileSystem) const {
    saveFileSafely(fileSystem, path, SaveToBuffer());
}

} // namespace tolvirak
