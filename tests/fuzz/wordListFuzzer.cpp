// Loading a word list from any bytes: the lines are those of an independent
// reading of the bytes, and every lookup agrees with a scan of the lines, also
// after lines are replaced and added.
#include "engine/wordListU.h"
#include "platform/text/textU.h"
#include "tests/fuzz/fuzzSupport.h"

#include <algorithm>

namespace {

using namespace tolvirak;
using tolvirak::fuzz::check;
using tolvirak::fuzz::printable;

// The text before the first '=', so "a=b=c" gives "a"; a line without '=' has an empty name.
std::u16string nameOf(std::u16string_view line) {
    const auto equals = line.find(u'=');
    return std::u16string(equals == std::u16string_view::npos ? std::u16string_view{}
                                                              : line.substr(0, equals));
}

void checkLookup(const TwordList& list, const std::vector<std::u16string>& lines,
                 const std::map<std::u16string, int>& lastOfName, std::u16string_view probe) {
    // The expected index is that of the last line whose name matches the probe after upperCased,
    // or -1 when none does.
    const auto entry = lastOfName.find(upperCased(probe));
    const int expected = entry == lastOfName.end() ? -1 : entry->second;
    const int found = list.IndexOfName(probe);
    check(found == expected, "IndexOfName(" + printable(probe) + ") is " + std::to_string(found) +
                                 ", the last line of that name is " + std::to_string(expected));
    // Everything after the first '=', so "a=b=c" gives "b=c"; empty when no line matches.
    const std::u16string value =
        expected < 0 ? std::u16string() : lines[expected].substr(lines[expected].find(u'=') + 1);
    check(list.Values(probe) == value, "Values(" + printable(probe) + ") is " +
                                           printable(list.Values(probe)) + ", expected " +
                                           printable(value));
}

// The list holds exactly lines, and finds each name at its last line.
void checkList(const TwordList& list, const std::vector<std::u16string>& lines) {
    check(list.Count() == static_cast<int>(lines.size()),
          "Count() is " + std::to_string(list.Count()) + ", expected " +
              std::to_string(lines.size()));
    std::map<std::u16string, int> lastOfName;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int index = static_cast<int>(i);
        check(list.Strings(index) == lines[i], "line " + std::to_string(i) + " is " +
                                                   printable(list.Strings(index)) + ", expected " +
                                                   printable(lines[i]));
        check(list.Names(index) == nameOf(lines[i]),
              "Names(" + std::to_string(i) + ") is " + printable(list.Names(index)));
        // Later lines overwrite earlier ones, and lines without '=' are left out, so an empty
        // probe matches only a line that begins with '='.
        if (lines[i].find(u'=') != std::u16string::npos) {
            lastOfName[upperCased(nameOf(lines[i]))] = index;
        }
    }
    for (const auto& line : lines) {
        const auto name = nameOf(line);
        // Each line is probed by its name, its upper-cased name, the whole line and the name with
        // one extra character.
        checkLookup(list, lines, lastOfName, name);
        checkLookup(list, lines, lastOfName, upperCased(name));
        checkLookup(list, lines, lastOfName, line);
        checkLookup(list, lines, lastOfName, name + u"x");
    }
    checkLookup(list, lines, lastOfName, u"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TwordList list;
    // Loading must succeed exactly when the reference reading accepts the bytes.
    const bool loaded = list.LoadFromBuffer(bytes);
    const auto expected = fuzz::referenceLines(bytes);
    check(loaded == expected.has_value(),
          loaded ? "bytes that are not UTF-8 loaded" : "UTF-8 bytes were refused");
    if (!expected) {
        check(list.Count() == 0, "bytes that are not UTF-8 left lines in the list");
        return 0;
    }
    checkList(list, *expected);

    TwordList reloaded;
    // Saving and loading again must give the same lines and lookups.
    check(reloaded.LoadFromBuffer(list.SaveToBuffer()), "a saved list does not load");
    checkList(reloaded, *expected);

    // Replacing every line renames lines in place; then a name gains a later line.
    std::vector<std::u16string> lines(expected->rbegin(), expected->rend());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With lines A, B, C the list becomes C, B, A, so each name's last line moves and the
        // lookups must follow the new order.
        list.Put(static_cast<int>(i), lines[i]);
    }
    checkList(list, lines);
    if (!lines.empty()) {
        // The appended copy of the first line gives that line's name a later line, which
        // IndexOfName must then return, provided the line holds '='.
        lines.push_back(lines.front());
        list.Add(lines.back());
        checkList(list, lines);
    }
    return 0;
}
