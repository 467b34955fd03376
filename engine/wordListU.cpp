#include "wordListU.h"

#include "textU.h"

namespace tolvirak {
namespace {

std::u16string_view nameOf(std::u16string_view line, bool& hasName) {
    const auto equals = line.find(u'=');
    hasName = equals != std::u16string_view::npos;
    return hasName ? line.substr(0, equals) : std::u16string_view{};
}

std::uint32_t hashOfName(std::u16string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char16_t unit : name) {
        hash = (hash ^ simpleUpperCase(unit)) * 16777619u;
    }
    return hash;
}

} // namespace

void TwordList::Add(std::u16string line) {
    lines.push_back(std::move(line));
    previousOfName.push_back(unnamed);
    index(static_cast<std::int32_t>(lines.size() - 1));
}

void TwordList::Put(int index, std::u16string line) {
    const auto position = static_cast<std::size_t>(index);
    if (position >= lines.size()) {
        throw std::out_of_range("TwordList::Put: line index " + std::to_string(index) +
                                " out of range");
    }
    unindex(index);
    lines[position] = std::move(line);
    this->index(index);
}

void TwordList::Clear() {
    lines.clear();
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
    const auto position = static_cast<std::size_t>(line);
    bool hasName = false;
    const auto name = nameOf(lines[position], hasName);
    if (!hasName) {
        previousOfName[position] = unnamed;
        return;
    }
    const std::uint32_t hash = hashOfName(name);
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
    return text.substr(text.find(u'=') + 1);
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
    std::u16string_view text(*decoded);
    if (const auto end = text.find(u'\0'); end != std::u16string_view::npos) {
        text = text.substr(0, end);
    }
    std::size_t estimate = 0;
    for (const char16_t unit : text) {
        estimate += unit == u'\n';
    }
    lines.reserve(estimate + 1);
    previousOfName.reserve(estimate + 1);
    growTable(estimate + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') {
            ++end;
        }
        Add(std::u16string(text.substr(start, end - start)));
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n') {
            ++end;
        }
        start = end + 1;
    }
    return true;
}

bool TwordList::LoadFromFile(const std::filesystem::path& path, TfileSystem& fileSystem) {
    return LoadFromBuffer(fileSystem.readFile(path));
}

std::string TwordList::SaveToBuffer() const {
    std::u16string text;
    for (const auto& line : lines) {
        text += line;
        text += u"\r\n";
    }
    return "\xEF\xBB\xBF" + encodeUtf8(text);
}

void TwordList::SaveToFile(const std::filesystem::path& path, TfileSystem& fileSystem) const {
    saveFileSafely(fileSystem, path, SaveToBuffer());
}

} // namespace tolvirak
