#include "platform/shell/shellU.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace tolvirak {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::u16string_view support = u"support@tolvirak.example";

TEST(LinkGuardTest, OpensWebLinksAndOurOwnMailLinkOnly) {
    const struct {
        std::u16string link;
        bool opened;
    } cases[] = {
        {u"http://tolvirak.example/download/setup.exe", true},
        {u"https://tolvirak.example/", true},
        {u"HTTPS://Tolvirak.example/news?id=3&lang=fa", true},
        {u"hTtP://tolvirak.example", true},
        {u"https://\u062A\u0644\u0648\u06CC\u0631\u0627\u06A9.example/", true},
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
        TrecordingShellOpener shell;
        const TlinkOpener opener(shell, std::u16string(support));
        EXPECT_EQ(opener.open(c.link), c.opened);
        if (c.opened) {
            EXPECT_THAT(shell.opened(), ElementsAre(c.link));
        } else {
            EXPECT_THAT(shell.opened(), IsEmpty());
        }
    }
}

TEST(LinkGuardTest, NoMailLinkOpensWithoutASupportAddress) {
    EXPECT_FALSE(isOpenableLink(u"mailto:", u""));
    EXPECT_FALSE(isOpenableLink(u"mailto:support@tolvirak.example", u""));
    EXPECT_TRUE(isOpenableLink(u"https://tolvirak.example/", u""));
}

} // namespace
} // namespace tolvirak
