/*
 * Tests for TwordList, a list of lines read from UTF-8 bytes, where each line may read name=value.
 * Most tests build the expected lines with a simple model and compare them against the list
 * through linesOf: plainLinesOf, the plainReading lambda, or a backward linear scan for lookups.
 * The tests cover how bytes are split into lines, case-insensitive lookup that returns the last
 * matching line, in-place replacement with Put, and whether copies, moves and views stay whole.
 * They also check the saved form (a byte-order mark, then CR LF after each line) and file saves
 * that fail under an injected TtestFileSystem without harming the existing file.
 */
#include "engine/wordListU.h"
#include "platform/files/tests/testFileSystem.h"
#include "platform/text/textU.h"
#include "tests/support/temporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace tolvirak {
namespace {

using testing::TtemporaryFolder;
using testing::TtestFileSystem;

// The lines of valid UTF-8 text, each ended by LF or the end.
std::vector<std::u16string> plainLinesOf(std::string_view bytes) {
    // Called only on bytes the test expects to load; if decoding fails, value() throws and the
    // test fails instead of comparing.
    const std::u16string text = decodeUtf8(bytes).value();
    // Starts with one empty line so each LF opens the next; the trailing empty line is dropped
    // below, so "a\nb\n" gives {"a","b",""} and then {"a","b"}, and "" gives {}.
    std::vector<std::u16string> lines(1);
    for (const char16_t unit : text) {
        if (unit == u'\n') {
            lines.emplace_back();
        } else {
            lines.back() += unit;
        }
    }
    // CR is not a break here, so this model fits only texts whose breaks are LF alone, as in
    // LongTextIsCheckedAtEveryOffset.
    if (lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// Copies each line into an owned string, so the result can be compared after the list changes or
// is gone.
std::vector<std::u16string> linesOf(const TwordList& list) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < list.Count(); ++i) {
        lines.emplace_back(list.Strings(i));
    }
    return lines;
}

TEST(TwordList, LoadSplitsLines) {
    struct Tcase {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    // Trace of "empty lines kept": "a" ends at LF; an empty line ends at LF, another at CR,
    // another at the next CR; then "b" ends at CR LF and an empty line at the last CR LF, which
    // adds no further line.
    const Tcase cases[] = {
        {"empty", "", {}},
        {"byte-order mark only", "\xEF\xBB\xBF", {}},
        {"byte-order mark skipped",
         "\xEF\xBB\xBF"
         "a=1\r\nb=2",
         {u"a=1", u"b=2"}},
        {"CR LF, LF and CR", "a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
        {"final break adds no line", "a\r\n", {u"a"}},
        {"lone break", "\n", {u""}},
        {"empty lines kept", "a\n\n\r\rb\r\n\r\n", {u"a", u"", u"", u"", u"b", u""}},
        {"LF CR is two breaks", "a\n\rb", {u"a", u"", u"b"}},
        {"U+0000 ends the text", std::string("a=1\nb=2\0c=3\n", 12), {u"a=1", u"b=2"}},
        {"mark in the middle kept",
         "a\n\xEF\xBB\xBF"
         "b",
         {u"a", u"\uFEFFb"}},
        {"persian", "\xD8\xB3=\xD9\x84", {u"س=ل"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwordList list;
        // Every case here is valid UTF-8, so each load must report success, even when it yields no
        // lines.
        EXPECT_TRUE(list.LoadFromBuffer(c.bytes));
        EXPECT_EQ(linesOf(list), c.lines);
    }
}

// Loading against a plain reading of random bytes: the whole text decoded at
// once, cut at U+0000 and split at each break; and every name found by lookup
// as a scan from the end finds it.
TEST(TwordList, LoadMatchesPlainReading) {
    // Letters of one to four bytes (long s upper-cases to ASCII "S"), breaks,
    // U+0000, a mark, a run longer than a SIMD block; then bytes that are not UTF-8.
    const std::string nul(1, '\0'), cr(1, '\r'), lf(1, '\n');
    // Each piece is a whole sequence, so any mix of them is valid; CR and LF pieces may meet and
    // form CR LF, which the model joins the same way the list must.
    const std::vector<std::string> valid = {"a",
                                            "B",
                                            "=",
                                            "\xC3\xA9",
                                            "\xC3\x89",
                                            "\xC5\xBF",
                                            "\xD8\xB3",
                                            "\xD9\x84",
                                            "\xE2\x82\xAC",
                                            "\xF0\x9F\x98\x80",
                                            "0123456789abcdefghij",
                                            "\xEF\xBB\xBF",
                                            nul,
                                            cr,
                                            lf,
                                            cr + lf};
    // Two pieces from this set can sit side by side and form a valid sequence, so validity is
    // judged from the whole text and never assumed from the pieces chosen.
    const std::vector<std::string> invalid = {
        "\xC3", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"};
    // Only a mark at the very start is dropped; a later one decodes to U+FEFF and stays inside its
    // line.
    auto plainReading = [](std::string_view bytes) -> std::optional<std::vector<std::u16string>> {
        if (bytes.starts_with("\xEF\xBB\xBF")) {
            bytes.remove_prefix(3);
        }
        // All the bytes are decoded before the cut at U+0000, so bad bytes after a U+0000 still
        // make the load fail.
        auto text = decodeUtf8(bytes);
        if (!text) {
            return std::nullopt;
        }
        // find gives npos when there is no U+0000, and min then keeps the whole text.
        text->resize(std::min(text->size(), text->find(u'\0')));
        std::vector<std::u16string> lines;
        std::u16string line;
        for (std::size_t i = 0; i < text->size(); ++i) {
            const char16_t unit = (*text)[i];
            if (unit != u'\r' && unit != u'\n') {
                line += unit;
                continue;
            }
            // A CR followed by LF is one break; an LF followed by CR is two.
            if (unit == u'\r' && i + 1 < text->size() && (*text)[i + 1] == u'\n') {
                ++i;
            }
            lines.push_back(std::move(line));
            line.clear();
        }
        // A final break adds no line, but a lone "\n" still gives one empty line, because that
        // line was pushed at the break.
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
        return lines;
    };
    // A fixed seed makes all 3000 rounds repeat exactly, so a failing round can be rerun.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        // Up to 39 pieces, so the empty text also appears among the rounds.
        const int count = static_cast<int>(random() % 40);
        for (int k = 0; k < count; ++k) {
            // Bad bytes now and then, so that most texts load.
            bytes += random() % 60 == 0 ? invalid[random() % invalid.size()]
                                        : valid[random() % valid.size()];
        }
        SCOPED_TRACE(::testing::PrintToString(bytes));
        const auto expected = plainReading(bytes);
        TwordList list;
        // The load must report failure exactly when the model cannot decode the text; on failure,
        // the list must then hold no lines.
        ASSERT_EQ(list.LoadFromBuffer(bytes), expected.has_value());
        const auto lines = expected.value_or(std::vector<std::u16string>{});
        ASSERT_EQ(list.Count(), static_cast<int>(lines.size()));
        for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
            const auto equals = lines[i].find(u'=');
            if (equals == std::u16string::npos) {
                continue;
            }
            const auto name = lines[i].substr(0, equals);
            int last = i;
            for (int j = static_cast<int>(lines.size()) - 1; j > i; --j) {
                if (lines[j].find(u'=') != std::u16string::npos &&
                    equalIgnoringCase(std::u16string_view(lines[j]).substr(0, lines[j].find(u'=')),
                                      name)) {
                    last = j;
                    break;
                }
            }
            ASSERT_EQ(list.IndexOfName(upperCased(name)), last);
            // Names gives the text before the first "=" of line i itself, even when a later line
            // with the same name wins the lookup.
            ASSERT_EQ(list.Names(i), name);
            ASSERT_EQ(list.Values(name), lines[last].substr(lines[last].find(u'=') + 1));
        }
        ASSERT_EQ(linesOf(list), lines);
        // Saving and reloading must give back the same lines; no line can hold CR, LF or U+0000
        // after splitting, so the CR LF breaks written by the save split back exactly.
        TwordList reloaded;
        ASSERT_TRUE(reloaded.LoadFromBuffer(list.SaveToBuffer()));
        ASSERT_EQ(linesOf(reloaded), lines);
    }
}

// A failed load must clear both the earlier lines and the name index, not just leave them as they
// were.
TEST(TwordList, InvalidUtf8LoadsNoLines) {
    TwordList list;
    list.Add(u"old=line");
    EXPECT_FALSE(list.LoadFromBuffer("a=1\nb=\xC3"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOfName(u"old"), -1);
}

// A long Persian text checked many bytes at a time: one sequence placed at
// every offset across the first blocks and past four kilobytes decides alone
// whether the text loads.
TEST(TwordList, LongTextIsCheckedAtEveryOffset) {
    // 2200 two-byte letters make 4400 bytes, so the text runs past four kilobytes.
    const std::string letters = [] {
        std::string text;
        for (int i = 0; i < 2200; ++i) {
            text += "\xD8\xB3";
        }
        return text;
    }();
    struct Tcase {
        const char* bytes;
        bool valid;
    };
    const Tcase cases[] = {{"a", true},         {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
                           {"\n", true},        {"\x80", false},        {"\xC3", false},
                           {"\xC1\xBF", false}, {"\xE2\x82", false},    {"\xED\xA0\x80", false},
                           {"\xFF", false}};
    // Offsets 0 to 39 cover the first blocks, 4070 to 4099 straddle the four-kilobyte mark, and
    // letters.size() puts the sample after the last letter.
    std::vector<std::size_t> offsets;
    for (std::size_t offset = 0; offset < 40; ++offset) {
        offsets.push_back(offset);
    }
    for (std::size_t offset = 4070; offset < 4100; ++offset) {
        offsets.push_back(offset);
    }
    offsets.push_back(letters.size());
    for (const Tcase& sample : cases) {
        for (const std::size_t offset : offsets) {
            // Sequences start at even offsets; an odd one splits a letter, which
            // is itself not UTF-8.
            const bool valid = sample.valid && offset % 2 == 0;
            const std::string text =
                "name=" + letters.substr(0, offset) + sample.bytes + letters.substr(offset);
            SCOPED_TRACE(::testing::PrintToString(sample.bytes) + " at " + std::to_string(offset));
            TwordList list;
            ASSERT_EQ(list.LoadFromBuffer(text), valid);
            if (valid) {
                // The only break any sample adds is LF, and no sample adds CR, a mark or U+0000,
                // so splitting at LF alone is the right model.
                ASSERT_EQ(linesOf(list), plainLinesOf(text));
                // The first line always starts with the five units of "name=", so its value is the
                // rest of that line.
                ASSERT_EQ(list.Values(u"NAME"), linesOf(list).front().substr(5));
            } else {
                ASSERT_EQ(list.Count(), 0);
            }
        }
    }
}

TEST(TwordList, NamesAndValues) {
    TwordList list;
    // The lines are, by index: 0 "a=b=c", 1 "no name", 2 "=empty name", 3 "Salam=1", 4 "salam=2",
    // 5 "é=x", 6 "key=".
    ASSERT_TRUE(
        list.LoadFromBuffer("a=b=c\nno name\n=empty name\nSalam=1\nsalam=2\n\u00e9=x\nkey="));
    EXPECT_EQ(list.Names(0), u"a");
    EXPECT_EQ(list.Values(u"a"), u"b=c");
    EXPECT_EQ(list.Names(1), u"");
    EXPECT_EQ(list.IndexOfName(u"no name"), -1);
    EXPECT_EQ(list.IndexOfName(u""), 2);
    EXPECT_EQ(list.Values(u""), u"empty name");
    EXPECT_EQ(list.IndexOfName(u"SALAM"), 4); // the last of equal names
    EXPECT_EQ(list.Values(u"sAlAm"), u"2");
    EXPECT_EQ(list.Values(u"\u00c9"), u"x"); // case folding beyond ASCII
    EXPECT_EQ(list.IndexOfName(u"key"), 6);
    // An empty value and a missing name both give "" from Values; only IndexOfName (6 against -1)
    // tells them apart.
    EXPECT_EQ(list.Values(u"key"), u"");
    EXPECT_EQ(list.Values(u"missing"), u"");
    EXPECT_EQ(TwordList().IndexOfName(u"a"), -1);

    // ASCII names of every length up to past two SIMD blocks, found in any case.
    std::string text;
    std::vector<std::u16string> names;
    for (std::size_t size = 1; size <= 40; ++size) {
        std::u16string name;
        for (std::size_t i = 0; i < size; ++i) {
            // Letters start at (size * 7) % 26, so size 1 gives "h" and size 2 gives "op"; names
            // of neighbouring lengths start differently.
            name += static_cast<char16_t>(u'a' + (size * 7 + i) % 26);
        }
        text += encodeUtf8(name) + "=" + std::to_string(size) + "\r\n";
        names.push_back(name);
    }
    // Loading replaces the seven earlier lines, so name i must be found at index i.
    ASSERT_TRUE(list.LoadFromBuffer(text));
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(list.IndexOfName(upperCased(names[i])), static_cast<int>(i)) << i;
    }
}

// Replacing a line in place may change its name; lookups follow at once.
TEST(TwordList, PutReindexes) {
    TwordList list;
    list.Add(u"a=1");
    list.Add(u"b=2");
    list.Add(u"A=3");
    // Both "a=1" and "A=3" match, and the later line wins.
    EXPECT_EQ(list.IndexOfName(u"a"), 2);
    list.Put(2, u"c=3");
    EXPECT_EQ(list.IndexOfName(u"a"), 0);
    EXPECT_EQ(list.IndexOfName(u"C"), 2);
    list.Put(0, u"b=0");
    EXPECT_EQ(list.IndexOfName(u"b"), 1);
    EXPECT_EQ(list.IndexOfName(u"a"), -1);
    list.Put(1, u"no name");
    EXPECT_EQ(list.IndexOfName(u"b"), 0);
    list.Put(1, u"b=again");
    EXPECT_EQ(list.Values(u"b"), u"again");
    // Index 3 equals Count, and Put throws rather than appending.
    EXPECT_THROW(list.Put(3, u"x=1"), std::out_of_range);
}

// The hashed index against a linear scan, over random appends and
// replacements with colliding names of mixed case.
TEST(TwordList, IndexMatchesLinearReference) {
    std::mt19937 random(20261215);
    // Only seven units, with "=" among them, so names collide often and a line may take its name
    // from a shorter prefix; é and É check case folding beyond ASCII.
    const std::u16string letters = u"aAbB\u00e9\u00c9=";
    auto randomLine = [&] {
        std::u16string line;
        const int length = static_cast<int>(random() % 4);
        for (int i = 0; i < length; ++i) {
            line += letters[random() % letters.size()];
        }
        if (random() % 4 != 0) {
            line += u"=v";
        }
        return line;
    };
    // Backward scan that uses the first "=" of each line; it returns the last match, or -1.
    auto reference = [](const std::vector<std::u16string>& lines, std::u16string_view name) {
        for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
            const auto equals = lines[i].find(u'=');
            if (equals != std::u16string::npos &&
                equalIgnoringCase(std::u16string_view(lines[i]).substr(0, equals), name)) {
                return i;
            }
        }
        return -1;
    };
    TwordList list;
    std::vector<std::u16string> lines;
    for (int step = 0; step < 5000; ++step) {
        auto line = randomLine();
        // The first step always appends, since Put needs an existing index; after that, one step
        // in three appends.
        if (lines.empty() || random() % 3 == 0) {
            list.Add(line);
            lines.push_back(line);
        } else {
            const int index = static_cast<int>(random() % lines.size());
            list.Put(index, line);
            lines[index] = line;
        }
        const auto probe = randomLine();
        // A probe without "=" uses all of its text as the name, because substr with npos takes the
        // whole string.
        const auto name = probe.substr(0, probe.find(u'='));
        ASSERT_EQ(list.IndexOfName(name), reference(lines, name)) << "step " << step;
    }
}

// A copy or a moved-to list holds its own lines: nothing of it points into
// the list it came from.
TEST(TwordList, CopiesAndMovesAreWhole) {
    auto source = std::make_unique<TwordList>();
    ASSERT_TRUE(source->LoadFromBuffer("a=1\nb=2"));
    source->Add(u"c=3");
    source->Strings(0);
    TwordList copy(*source);
    TwordList assigned;
    assigned = *source;
    // The source is changed and then destroyed after copying, so a copy that shared its storage or
    // index would show "c=changed" or read freed memory.
    source->Put(2, u"c=changed");
    source.reset();
    auto other = std::make_unique<TwordList>(); // likely where the source was
    ASSERT_TRUE(other->LoadFromBuffer("x=9\ny=9"));
    other->Add(u"z=9");
    // Both the copy-constructed and the copy-assigned lists must hold the three lines as they were
    // at copy time.
    for (const TwordList* list : {&copy, &assigned}) {
        EXPECT_EQ(linesOf(*list), (std::vector<std::u16string>{u"a=1", u"b=2", u"c=3"}));
        EXPECT_EQ(list->Values(u"B"), u"2");
        EXPECT_EQ(list->Values(u"c"), u"3");
    }

    // A text short enough to sit inside the list object itself.
    TwordList shortList;
    ASSERT_TRUE(shortList.LoadFromBuffer("k=v"));
    // The moved-to list must answer lookups and give back the line itself, not only copy the line
    // count.
    TwordList moved(std::move(shortList));
    EXPECT_EQ(moved.IndexOfName(u"K"), 0);
    EXPECT_EQ(moved.Values(u"k"), u"v");
    EXPECT_EQ(moved.Strings(0), u"k=v");
    TwordList moveAssigned;
    moveAssigned = std::move(moved);
    EXPECT_EQ(moveAssigned.Values(u"k"), u"v");

    // Changing a copy leaves the original as it was, and the other way round.
    TwordList original;
    ASSERT_TRUE(original.LoadFromBuffer("x=1\ny=2"));
    TwordList changed(original);
    changed.Put(0, u"x=changed");
    changed.Add(u"z=3");
    original.Put(1, u"w=4");
    EXPECT_EQ(linesOf(original), (std::vector<std::u16string>{u"x=1", u"w=4"}));
    EXPECT_EQ(original.IndexOfName(u"z"), -1);
    EXPECT_EQ(original.IndexOfName(u"y"), -1);
    EXPECT_EQ(linesOf(changed), (std::vector<std::u16string>{u"x=changed", u"y=2", u"z=3"}));
    EXPECT_EQ(changed.Values(u"y"), u"2");
    EXPECT_EQ(changed.IndexOfName(u"w"), -1);
}

// A view of a line holds while other lines are added or replaced.
TEST(TwordList, ViewsLastUntilTheirLineIsReplaced) {
    TwordList list;
    ASSERT_TRUE(list.LoadFromBuffer("loaded=\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\nother=1"));
    list.Add(u"added=a value longer than a short string");
    const auto loaded = list.Strings(0);
    const auto added = list.Strings(2);
    // A thousand appends make the list grow well past its first size, and Put replaces a different
    // line; neither may move the text the views point at.
    for (int i = 0; i < 1000; ++i) {
        list.Add(u"more" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"=x");
    }
    list.Put(1, u"other=2");
    EXPECT_EQ(loaded, u"loaded=سلام");
    EXPECT_EQ(added, u"added=a value longer than a short string");
}

TEST(TwordList, SaveWritesMarkAndCrLf) {
    TwordList list;
    // Even an empty list saves the byte-order mark.
    EXPECT_EQ(list.SaveToBuffer(), "\xEF\xBB\xBF");
    list.Add(u"salam=سلام");
    list.Add(u"");
    // A lone low surrogate cannot be encoded, so it is written as U+FFFD (EF BF BD); the empty
    // line is written as a bare CR LF.
    list.Add(std::u16string{u'x', char16_t(0xDC00)});
    EXPECT_EQ(list.SaveToBuffer(),
              "\xEF\xBB\xBF"
              "salam=\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\r\n\r\nx\xEF\xBF\xBD\r\n");
    TwordList reloaded;
    ASSERT_TRUE(reloaded.LoadFromBuffer(list.SaveToBuffer()));
    EXPECT_EQ(reloaded.Strings(0), list.Strings(0));
    // The CR LF after the last line adds no line, so three lines come back.
    EXPECT_EQ(reloaded.Count(), 3);
}

TEST(TwordList, FileRoundTripAndMissingFile) {
    TtemporaryFolder folder;
    TwordList list;
    list.Add(u"a=1");
    // The file must hold the same bytes as a save to a buffer.
    list.SaveToFile(folder.path() / "list.txt");
    EXPECT_EQ(folder.read("list.txt"), "\xEF\xBB\xBF"
                                       "a=1\r\n");
    TwordList loaded;
    EXPECT_TRUE(loaded.LoadFromFile(folder.path() / "list.txt"));
    EXPECT_EQ(loaded.Values(u"A"), u"1");
    TwordList mapped;
    // Mapping the file must give the same lines as reading it.
    EXPECT_TRUE(mapped.LoadFromFixedFile(folder.path() / "list.txt"));
    EXPECT_EQ(linesOf(mapped), linesOf(loaded));
    // A file system that fails reading fails mapping too.
    TtestFileSystem failing(folder.path());
    failing.failure = TtestFileSystem::Tfailure::readFails;
    EXPECT_THROW(mapped.LoadFromFixedFile(folder.path() / "list.txt", failing), EfileError);
    try {
        // A missing file throws an EfileError that names the file, rather than loading nothing.
        loaded.LoadFromFile(folder.path() / "missing.txt");
        FAIL() << "no error for a missing file";
    } catch (const EfileError& error) {
        EXPECT_NE(std::string(error.what()).find("missing.txt"), std::string::npos) << error.what();
    }
}

TEST(TwordList, KeepsOriginalWhenSaveFails) {
    using Tfailure = TtestFileSystem::Tfailure;
    // Each kind of failure strikes at a different stage of the save: partway through writing, when
    // syncing, or when replacing the file.
    for (const auto failure :
         {Tfailure::writeHalfThenFail, Tfailure::syncFails, Tfailure::replaceFails}) {
        SCOPED_TRACE(static_cast<int>(failure));
        TtemporaryFolder folder;
        folder.write("list.txt", "old content");
        TtestFileSystem fileSystem(folder.path());
        fileSystem.failure = failure;
        TwordList list;
        list.Add(u"new=line");
        try {
            list.SaveToFile(folder.path() / "list.txt", fileSystem);
            FAIL() << "the failed save was not reported";
        } catch (const EfileError& error) {
            EXPECT_NE(std::string(error.what()).find("list.txt"), std::string::npos);
            // The error carries the path that was being saved.
            EXPECT_EQ(error.path(), folder.path() / "list.txt");
        }
        EXPECT_EQ(folder.read("list.txt"), "old content");
        // The listing shows only list.txt, so a failed save leaves no temporary file beside it.
        EXPECT_EQ(folder.listing(), "list.txt");
    }
}

} // namespace
} // namespace tolvirak
