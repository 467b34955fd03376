/*
 * Table-driven tests for the UTF-8 and UTF-16 conversions and the simple upper-case mapping. Each
 * row carries a name that SCOPED_TRACE attaches to any failure, so a failing case can be told from
 * its neighbours. The tests cover strict and lenient decoding, the first-invalid-offset search,
 * the replacing and the strict encoder, and case-insensitive comparison. They also cross-check the
 * three decoding functions against one another.
 */
#include "platform/text/textU.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

TEST(Utf8, DecodesValidAndRejectsInvalid) {
    struct Tcase {
        const char* name;
        std::string bytes;
        // nullopt marks a row that the strict decoder must reject outright, not partly decode.
        std::optional<std::u16string> expected;
    };
    const Tcase cases[] = {
        {"empty", "", u""},
        {"ascii", "salam", u"salam"},
        {"persian", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", u"سلام"},
        {"surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"invalid byte",
         "a\xFF"
         "b",
         std::nullopt},
        {"truncated sequence", "a\xE2\x82", std::nullopt},
        {"lone continuation", "\x80", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // std::optional compares equal only when both sides are empty or both hold equal strings,
        // so a rejected row fails if any text comes back.
        EXPECT_EQ(decodeUtf8(c.bytes), c.expected);
    }
}

TEST(Utf8, EncodesPairsAndReplacesLoneSurrogates) {
    EXPECT_EQ(encodeUtf8(u""), "");
    EXPECT_EQ(encodeUtf8(u"سa"), "\xD8\xB3"
                                 "a");
    EXPECT_EQ(encodeUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // A high surrogate at the end, with nothing after it to pair with, is written as the
    // three-byte replacement character after the x.
    EXPECT_EQ(encodeUtf8(std::u16string{u'x', char16_t(0xD83D)}), "x\xEF\xBF\xBD");
    // A low surrogate with no high surrogate before it is replaced in the same way.
    EXPECT_EQ(encodeUtf8(std::u16string{char16_t(0xDE00), u'y'}), "\xEF\xBF\xBDy");
}

// The lenient decoder and the offset finder agree with the strict decoder on
// what is invalid.
TEST(Utf8, ReplacesInvalidSequencesAndFindsTheFirst) {
    struct Tcase {
        const char* name;
        std::string bytes;
        std::u16string replaced;
        // Equals bytes.size() when every byte is valid, as in the "valid" row: 3 for its three
        // bytes.
        std::size_t firstInvalid;
    };
    const Tcase cases[] = {
        {"empty", "", u"", 0},
        {"valid", "a\xD8\xB3", u"aس", 3},
        {"invalid byte", "a\xFF" "b", u"a\uFFFDb", 1},
        {"truncated at the end", "ab\xE2\x82", u"ab\uFFFD", 2},
        {"encoded surrogate", "\xED\xA0\x80z", u"\uFFFDz", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeUtf8Replacing(c.bytes), c.replaced);
        EXPECT_EQ(findInvalidUtf8(c.bytes), c.firstInvalid);
        // The strict decoder must succeed exactly when the offset finder reaches the end, so both
        // apply the same validity rule.
        EXPECT_EQ(decodeUtf8(c.bytes).has_value(), c.firstInvalid == c.bytes.size());
    }
}

TEST(Utf8, StrictEncodingRefusesLoneSurrogates) {
    EXPECT_EQ(encodeUtf8Strictly(u""), "");
    EXPECT_EQ(encodeUtf8Strictly(u"\U0001F600a"), "\xF0\x9F\x98\x80" "a");
    EXPECT_EQ(encodeUtf8Strictly(std::u16string{u'x', char16_t(0xD83D)}), std::nullopt);
    EXPECT_EQ(encodeUtf8Strictly(std::u16string{char16_t(0xDE00), u'y'}), std::nullopt);
    // A high surrogate followed by an ordinary unit is rejected just as one at the end is.
    EXPECT_EQ(encodeUtf8Strictly(std::u16string{char16_t(0xD83D), u'y'}), std::nullopt);
}

TEST(UpperCase, FollowsUnicodeSimpleMapping) {
    struct Tcase {
        char16_t unit;
        char16_t upper;
    };
    const Tcase cases[] = {
        {u'a', u'A'},
        {u'Z', u'Z'},
        {u'1', u'1'},
        {u'`', u'`'},
        {u'\u00E9', u'\u00C9'}, // e acute
        {u'\u00DF', u'\u00DF'}, // sharp s: no single-unit capital
        {u'\u0131', u'I'},      // dotless i
        {u'\u017F', u'S'},      // long s
        {u'\u03C2', u'\u03A3'}, // final sigma
        {u'\u01C6', u'\u01C4'}, // dz with caron
        {u'س', u'س'},           // Persian letters have no case
        {char16_t(0xD83D), char16_t(0xD83D)},
    };
    for (const auto& c : cases) {
        // Cast to int so that the trace prints the unit as a number rather than as a raw
        // character.
        SCOPED_TRACE(static_cast<int>(c.unit));
        EXPECT_EQ(simpleUpperCase(c.unit), c.upper);
    }
    EXPECT_TRUE(equalIgnoringCase(u"Salam\u00E9", u"sALAM\u00C9"));
    EXPECT_FALSE(equalIgnoringCase(u"salam", u"salaam"));
    // False already by length, 2 units against 1, because the mapping is one unit to one unit.
    EXPECT_FALSE(equalIgnoringCase(u"ss", u"\u00DF"));
}

} // namespace
} // namespace tolvirak
