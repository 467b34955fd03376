/*
 * Runs TlinkOpener and isOpenableLink over a table of links and their expected outcomes. A
 * TrecordingShellOpener stands in for the platform opener, so the test sees exactly which links
 * reached the shell. Further tests go character by character through Unicode blanks and
 * bidirectional controls, and cover an empty own mail address.
 */
#include "platform/shell/shellU.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace tolvirak {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The own mail address given to each opener here; the mailto rows pass only when their address
// matches it, ignoring ASCII case.
constexpr std::u16string_view support = u"support@tolvirak.example";

TEST(LinkGuardTest, OpensWebLinksAndOurOwnMailLinkOnly) {
    // Each row pairs a link with whether it must reach the shell; the last row puts
    // maximumLinkLength letters after the host, so the whole link is longer than the limit.
    const struct {
        std::u16string link;
        bool opened;
    } cases[] = {
        {u"http://tolvirak.example/download/setup.exe", true},
        {u"https://tolvirak.example/", true},
        {u"HTTPS://Tolvirak.example/news?id=3&lang=fa", true},
        {u"hTtP://tolvirak.example", true},
        {u"https://تلویراک.example/", true},
        {u"mailto:support@tolvirak.example", true},
        {u"MAILTO:Support@Tolvirak.example", true},
        // Mail to anyone else, or with more than the address.
        {u"mailto:someone@else.example", false},
        {u"mailto:support@tolvirak.example?attach=C:\\secret.txt", false},
        {u"mailto:", false},
        // Anything the shell would run or read.
        {u"", false},
        {u"file:///C:/Windows/System32/calc.exe", false},
        {u"C:\\Windows\\System32\\cmd.exe", false},
        {u"\\\\server\\share\\setup.exe", false},
        {u"/usr/bin/xterm", false},
        {u"calc", false},
        {u"javascript:alert(1)", false},
        {u"ms-settings:", false},
        {u"ftp://tolvirak.example/setup.exe", false},
        {u"httpx://tolvirak.example", false},
        {u"http:tolvirak.example", false},
        {u"http://", false},
        {u"https:///etc/passwd", false},
        {u" https://tolvirak.example", false},
        // Characters that would split or end a command line.
        {u"https://tolvirak.example/a b", false},
        {u"https://tolvirak.example/\" --profile C:\\", false},
        {u"https://tolvirak.example/\r\ncalc", false},
        {u"https://tolvirak.example/<script>", false},
        {u"https://tolvirak.example/" + std::u16string(maximumLinkLength, u'a'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.link.begin(), c.link.end())));
        // A fresh recorder for each row, so a link opened by an earlier row cannot show up in a
        // later row's check.
        TrecordingShellOpener shell;
        const TlinkOpener opener(shell, std::u16string(support));
        EXPECT_EQ(opener.open(c.link), c.opened);
        // The return value and the recorder must agree: an allowed link reaches the shell once and
        // unchanged, a refused one not at all.
        if (c.opened) {
            EXPECT_THAT(shell.opened(), ElementsAre(c.link));
        } else {
            EXPECT_THAT(shell.opened(), IsEmpty());
        }
    }
}

// Unicode's blanks and the bidirectional controls, which would hide what a
// link is ("http://x/" U+202E "gpj.exe" reads as ".../exe.jpg"); the
// Persian letters and the zero-width non-joiner of a Persian address pass.
TEST(LinkGuardTest, RefusesUnicodeBlanksAndBidiControls) {
    const char16_t refused[] = {0x00A0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F,
                                0x205F, 0x3000, 0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                                0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0xFEFF, 0x0085};
    for (const char16_t c : refused) {
        SCOPED_TRACE(static_cast<int>(c));
        // Each character sits inside an otherwise acceptable link, so the refusal can only come
        // from that character.
        EXPECT_FALSE(isOpenableLink(u"http://x/" + std::u16string(1, c) + u"gpj.exe", support));
    }
    // U+200C falls between the blanks ending at U+200A and the bidirectional mark at U+200E, so it
    // passes.
    EXPECT_TRUE(isOpenableLink(u"https://tolvirak.example/می\u200Cخواهم", support));
    // U+2010 and U+2030 lie just past the refused code points ending at U+200F and U+202F, so
    // these check the edges of the ranges.
    EXPECT_TRUE(isOpenableLink(u"https://tolvirak.example/\u2010\u2030", support)) << "no blanks";
}

TEST(LinkGuardTest, NoMailLinkOpensWithoutASupportAddress) {
    // With an empty own address, the empty text after "mailto:" would compare equal to it, so only
    // the emptiness check refuses this link.
    EXPECT_FALSE(isOpenableLink(u"mailto:", u""));
    EXPECT_FALSE(isOpenableLink(u"mailto:support@tolvirak.example", u""));
    EXPECT_TRUE(isOpenableLink(u"https://tolvirak.example/", u""));
}

} // namespace
} // namespace tolvirak
