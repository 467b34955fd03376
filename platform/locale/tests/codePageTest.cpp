/*
 * Checks both builds of the code page functions against fixed bytes. It covers round trips and
 * empty input, substitutes for missing characters, reading unassigned C1 bytes, errors for unknown
 * code pages and malformed bytes, and decoding a file by its byte-order mark. Outside Windows it
 * also checks the ANSI code page setting.
 */
#include "platform/locale/codePageU.h"
#include "tests/support/temporaryFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace tolvirak {
namespace {

// "سلام" and the Persian letters that Arabic lacks, with a virtual space
// (zero-width non-joiner), in code page 1256; it has the Arabic yeh only.
const std::u16string persian = u"سلام پيک\u200Cگ"
                               u"ژچ";
// The exact bytes that encodeCodePage must produce for persian and decodeCodePage must read back
// to it.
const std::string persian1256 = "\xD3\xE1\xC7\xE3 \x81\xED\x98\x9D\x90\x8E\x8D";

TEST(CodePage, Persian1256BothWays) {
    EXPECT_EQ(decodeCodePage(persian1256, 1256), persian);
    EXPECT_EQ(encodeCodePage(persian, 1256), persian1256);
    EXPECT_EQ(decodeCodePage("caf\xE9", 1252), u"caf\u00E9");
    // Empty input gives empty output in both directions.
    EXPECT_EQ(encodeCodePage(u"", 1256), "");
    EXPECT_EQ(decodeCodePage("", 1256), u"");
    // UTF-8 is decoded without the platform's converter.
    EXPECT_EQ(decodeCodePage("\xD8\xB3", codePageUtf8), u"س");
}

TEST(CodePage, CharactersTheCodePageLacks) {
    // A Persian digit, the Persian yeh, a character outside the basic plane and
    // a lone surrogate.
    const std::u16string text = u"a۱bی\U0001F600c" + std::u16string(1, char16_t(0xD800));
    try {
        // The first missing character, at index 1, is the one the error must name.
        encodeCodePage(text, 1256);
        FAIL() << "no error";
    } catch (const EcodePageError& error) {
        EXPECT_NE(std::string(error.what()).find("U+06F1 at position 1"), std::string::npos)
            << error.what();
    }
    const auto reference = [](char32_t codePoint) {
        return "&#" + std::to_string(codePoint) + ";";
    };
    // The lone surrogate 0xD800 appears as 55296. The pair of the character outside the basic
    // plane appears once, as 0x1F600 = 128512, not as two units.
    EXPECT_EQ(encodeCodePage(text, 1256, reference), "a&#1777;b&#1740;&#128512;c&#55296;");
    // é exists in 1252 and passes through as a byte; only the letter 1252 lacks is replaced.
    EXPECT_EQ(encodeCodePage(u"س\u00E9", 1252, reference), "&#1587;\xE9");
}

// Both builds read these alike, the bytes that Windows fills in included.
TEST(CodePage, MoreCodePagesAlikeOnEveryPlatform) {
    struct Tcase {
        int codePage;
        std::string bytes;
        std::u16string text;
    };
    // Each code page is decoded alike on both builds.
    const Tcase cases[] = {
        {28596, "\xD3\xE4\xC7\xE5", u"سلام"}, // ISO-8859-6
        {20866, "\xC1", u"\u0430"},           // KOI8-R
        {codePageUtf16LittleEndian,
         std::string("\x33\x06"
                     "a\0",
                     4),
         u"سa"},
        {codePageUtf16BigEndian, std::string("\x06\x33\0a", 4), u"سa"},
        // Unassigned in the code page, read as C1 controls.
        {1252, "a\x81\x8D\x8F\x90\x9D\x80", u"a\u0081\u008D\u008F\u0090\u009D\u20AC"},
        {1251, "\x98", u"\u0098"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(decodeCodePage(c.bytes, c.codePage), c.text);
    }
    // A byte above 0x9F gets no C1 reading, so an unassigned one still raises.
    EXPECT_THROW(decodeCodePage("\xAA", 1253), EcodePageError) << "unassigned above 0x9F";
    // One byte is an odd count for UTF-16.
    EXPECT_THROW(decodeCodePage("\x33", codePageUtf16LittleEndian), EcodePageError);
}

TEST(CodePage, UnknownCodePagesAndBadBytes) {
    EXPECT_THROW(decodeCodePage("a", 12345), EcodePageError);
    EXPECT_THROW(encodeCodePage(u"a", 12345), EcodePageError);
    // The trailing 0xC3 starts a two-byte UTF-8 sequence that never finishes.
    EXPECT_THROW(decodeCodePage("a\xC3", codePageUtf8), EcodePageError);
    EXPECT_THROW(decodeCodePage("\x82", 932), EcodePageError) << "a lead byte without its trail";
}

TEST(CodePage, FilesDecodedByTheirByteOrderMark) {
    struct Tcase {
        const char* name;
        std::string bytes;
        int ansiCodePage;
        std::u16string text;
    };
    const Tcase cases[] = {
        {"UTF-16 little-endian", std::string("\xFF\xFE\x33\x06\r\0\n\0", 8), 1252, u"س\r\n"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\x06\x33\0a", 6), 1252, u"سa"},
        {"UTF-8", "\xEF\xBB\xBF\xD8\xB3\xD9\x84", 1252, u"سل"},
        {"no mark, Persian code page", persian1256, 1256, persian},
        {"no mark, Western code page", "caf\xE9", 1252, u"caf\u00E9"},
        {"UTF-8 mark only", "\xEF\xBB\xBF", 1256, u""},
        {"empty", "", 1256, u""},
    };
    // Each case is written to a file and read back, so the bytes pass through file I/O unchanged.
    // The same file name is overwritten for every case.
    testing::TtemporaryFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("page.html", c.bytes);
        EXPECT_EQ(decodeTextWithByteOrderMark(folder.read("page.html"), c.ansiCodePage), c.text);
    }
    // After the mark, one byte remains, an odd count for UTF-16.
    EXPECT_THROW(decodeTextWithByteOrderMark("\xFF\xFE\x33", 1256), EcodePageError);
    // After the mark, 0xD8 begins a UTF-8 sequence that the input cuts off.
    EXPECT_THROW(decodeTextWithByteOrderMark("\xEF\xBB\xBF\xD8", 1256), EcodePageError);
}

#ifndef _WIN32
TEST(CodePage, AnsiCodePageSetting) {
    // Assumes the variable is unset in the test environment.
    EXPECT_EQ(systemAnsiCodePage(), 1256);
    {
        // The setting is restored when the block ends, before the next assertion.
        testing::TscopedEnvironment setting("TOLVIRAK_ANSI_CODE_PAGE", "1252");
        EXPECT_EQ(systemAnsiCodePage(), 1252);
    }
    testing::TscopedEnvironment setting("TOLVIRAK_ANSI_CODE_PAGE", "12x");
    // from_chars stops at the x, so the whole value is rejected and the default returns.
    EXPECT_EQ(systemAnsiCodePage(), 1256) << "an unreadable setting";
}
#endif

} // namespace
} // namespace tolvirak
