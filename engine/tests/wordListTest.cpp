#include "temporaryFolder.h"
#include "testFileSystem.h"
#include "textU.h"
#include "wordListU.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace tolvirak {
namespace {

using testing::TtemporaryFolder;
using testing::TtestFileSystem;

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
        {"persian", "\xD8\xB3=\xD9\x84", {u"\u0633=\u0644"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwordList list;
        EXPECT_TRUE(list.LoadFromBuffer(c.bytes));
        EXPECT_EQ(linesOf(list), c.lines);
    }
}

TEST(TwordList, InvalidUtf8LoadsNoLines) {
    TwordList list;
    list.Add(u"old=line");
    EXPECT_FALSE(list.LoadFromBuffer("a=1\nb=\xC3"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOfName(u"old"), -1);
}

TEST(TwordList, NamesAndValues) {
    TwordList list;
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
    EXPECT_EQ(list.Values(u"key"), u"");
    EXPECT_EQ(list.Values(u"missing"), u"");
    EXPECT_EQ(TwordList().IndexOfName(u"a"), -1);
}

// Replacing a line in place may change its name; lookups follow at once.
TEST(TwordList, PutReindexes) {
    TwordList list;
    list.Add(u"a=1");
    list.Add(u"b=2");
    list.Add(u"A=3");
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
    EXPECT_THROW(list.Put(3, u"x=1"), std::out_of_range);
}

// The hashed index against a linear scan, over random appends and
// replacements with colliding names of mixed case.
TEST(TwordList, IndexMatchesLinearReference) {
    std::mt19937 random(20261215);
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
        if (lines.empty() || random() % 3 == 0) {
            list.Add(line);
            lines.push_back(line);
        } else {
            const int index = static_cast<int>(random() % lines.size());
            list.Put(index, line);
            lines[index] = line;
        }
        const auto probe = randomLine();
        const auto name = probe.substr(0, probe.find(u'='));
        ASSERT_EQ(list.IndexOfName(name), reference(lines, name)) << "step " << step;
    }
}

TEST(TwordList, SaveWritesMarkAndCrLf) {
    TwordList list;
    EXPECT_EQ(list.SaveToBuffer(), "\xEF\xBB\xBF");
    list.Add(u"salam=\u0633\u0644\u0627\u0645");
    list.Add(u"");
    list.Add(std::u16string{u'x', char16_t(0xDC00)});
    EXPECT_EQ(list.SaveToBuffer(),
              "\xEF\xBB\xBF"
              "salam=\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\r\n\r\nx\xEF\xBF\xBD\r\n");
    TwordList reloaded;
    ASSERT_TRUE(reloaded.LoadFromBuffer(list.SaveToBuffer()));
    EXPECT_EQ(reloaded.Strings(0), list.Strings(0));
    EXPECT_EQ(reloaded.Count(), 3);
}

TEST(TwordList, FileRoundTripAndMissingFile) {
    TtemporaryFolder folder;
    TwordList list;
    list.Add(u"a=1");
    list.SaveToFile(folder.path() / "list.txt");
    EXPECT_EQ(folder.read("list.txt"), "\xEF\xBB\xBF"
                                       "a=1\r\n");
    TwordList loaded;
    EXPECT_TRUE(loaded.LoadFromFile(folder.path() / "list.txt"));
    EXPECT_EQ(loaded.Values(u"A"), u"1");
    try {
        loaded.LoadFromFile(folder.path() / "missing.txt");
        FAIL() << "no error for a missing file";
    } catch (const EfileError& error) {
        EXPECT_NE(std::string(error.what()).find("missing.txt"), std::string::npos) << error.what();
    }
}

TEST(TwordList, KeepsOriginalWhenSaveFails) {
    using Tfailure = TtestFileSystem::Tfailure;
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
            EXPECT_EQ(error.path(), folder.path() / "list.txt");
        }
        EXPECT_EQ(folder.read("list.txt"), "old content");
        EXPECT_EQ(folder.listing(), "list.txt");
    }
}

} // namespace
} // namespace tolvirak
