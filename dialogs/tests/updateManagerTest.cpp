/*
 * Tests TUpdateManager against a local HTTP test server and a manual event loop, so the delayed
 * check fires only when a test advances the loop. makeManager points a manager at the server with
 * a 12000 ms delay, current version 1.1 and tight request limits, and counts the calls to
 * onUpdateFound. The cases cover when the check asks and what it sends, how the five reply lines
 * are read, and declared charsets. Further cases cover silent failures and how the machine
 * identifier file is kept. versionText, readDecimalNumber and versionFileUrlOn are tested directly
 * at the end.
 */
#include "dialogs/updateManagerU.h"
#include "platform/files/tests/testFileSystem.h"
#include "platform/http/tests/testHttpServer.h"
#include "platform/locale/decimalSeparatorU.h"
#include "platform/text/textU.h"
#include "tests/support/temporaryFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <regex>

namespace tolvirak {
namespace {

using namespace std::chrono_literals;
using testing::ThttpTestReply;
using testing::ThttpTestServer;
using testing::TtemporaryFolder;
using testing::TtestFileSystem;

constexpr const char* versionFilePath = "/download/kqzversion.php";
// The five lines are: the latest version, a reserved line, the notes, the download link and the
// info link, each ended by CR LF.
const std::string newerReply = "1.2\r\n7\r\nnotes\r\nhttp://d.example/\r\nhttp://i.example/\r\n";

class UpdateManager : public ::testing::Test {
protected:
    TmanualEventLoop loop;
    TcurrentEventLoop current{loop};
    TtemporaryFolder appData;
    TtestFileSystem fileSystem{appData.path()};
    TscopedDecimalSeparator fullStop{u"."};
    ThttpTestServer server;
    int updatesFound = 0;

    // An empty url means the fixture's server; FailsSilently passes its own server's URL instead.
    std::unique_ptr<TUpdateManager> makeManager(std::u16string url = {}) {
        auto manager = std::make_unique<TUpdateManager>(
            12000, url.empty() ? server.url(versionFilePath) : url, 1.1, fileSystem);
        // The stall and oversized-body cases in FailsSilently rely on these tight limits.
        manager->setRequestLimits({300ms, 16 * 1024});
        // The handler checks that the sender is the manager itself.
        manager->onUpdateFound = [this, target = manager.get()](TObject* sender) {
            EXPECT_EQ(sender, target);
            ++updatesFound;
        };
        return manager;
    }
};

TEST_F(UpdateManager, AsksOnceAfterTheDelayWithTheVersionAndTheMachine) {
    server.setReply({.body = newerReply});
    auto manager = makeManager();
    // At 11999 ms nothing has been asked. One more millisecond reaches the 12000 ms delay, and a
    // further 60000 ms shows that no second request follows.
    loop.advance(11999);
    EXPECT_TRUE(server.requestTargets().empty());
    loop.advance(1);
    loop.advance(60000);
    const auto targets = server.requestTargets();
    ASSERT_EQ(targets.size(), 1u);
    std::smatch match;
    // The query carries version=1.1 and usrid, a 32-digit lowercase hex identifier.
    ASSERT_TRUE(std::regex_match(
        targets[0], match,
        std::regex("/download/kqzversion\\.php\\?version=1\\.1&usrid=([0-9a-f]{32})")))
        << targets[0];
    EXPECT_EQ(updatesFound, 1);
    EXPECT_FALSE(manager->delayTimer->Enabled());

    // The same identifier at the next start.
    auto next = makeManager();
    // A second manager must send the same identifier, read back from the file that the first one
    // saved.
    loop.advance(12000);
    EXPECT_EQ(server.requestTargets().at(1), targets[0]);
    EXPECT_EQ(appData.read("Tolvirak Common/machineid.txt"), match[1].str());
}

TEST_F(UpdateManager, SendsTheVersionInTheUsersNotation) {
    struct Tcase {
        std::u16string separator;
        std::string query, firstLine;
    };
    // A comma is sent bare. U+066B is sent as its two UTF-8 bytes, percent-encoded. Each reply's
    // first line uses the same separator, so it reads back as 1.2.
    const Tcase cases[] = {
        {u",", "version=1,1&", "1,2"},
        // Not ASCII: sent percent-encoded, read back as the reply writes it.
        {u"٫", "version=1%D9%AB1&",
         "1\xD9\xAB"
         "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        TscopedDecimalSeparator separator(c.separator);
        server.setReply({.body = c.firstLine + "\n0\nnotes\nd\ni\n"});
        updatesFound = 0;
        auto manager = makeManager();
        loop.advance(12000);
        const std::string prefix = "/download/kqzversion.php?" + c.query;
        EXPECT_EQ(server.requestTargets().back().substr(0, prefix.size()), prefix);
        EXPECT_EQ(manager->latestPublicVersion, 1.2);
        EXPECT_EQ(updatesFound, 1);
    }
}

TEST_F(UpdateManager, AManagerFreedBeforeTheDelayAsksNothing) {
    server.setReply({.body = newerReply});
    // A manager freed before its delay, and one freed 5000 ms into it, leave no running timer and
    // send no request.
    makeManager().reset();
    loop.advance(5000);
    auto manager = makeManager();
    loop.advance(5000);
    manager.reset();
    loop.advance(60000);
    EXPECT_TRUE(server.requestTargets().empty());
    EXPECT_EQ(loop.runningTimers(), 0u);
    EXPECT_EQ(updatesFound, 0);
}

TEST_F(UpdateManager, ReadsTheVersionFile) {
    struct Tcase {
        const char* name;
        std::string body;
        double latest;
        std::u16string notes, download, info;
        int found;
    };
    // Equal and older versions still set the fields but call nothing. With four lines, the fifth
    // line is missing: the version, notes and download link are set, the info link stays empty and
    // nothing is called. A first line that is rejected, or an empty body, sets nothing.
    const Tcase cases[] = {
        {"newer", newerReply, 1.2, u"notes", u"http://d.example/", u"http://i.example/", 1},
        {"equal", "1.1\r\n7\r\nn\r\nd\r\ni\r\n", 1.1, u"n", u"d", u"i", 0},
        {"older", "1.0\r\n7\r\nn\r\nd\r\ni", 1.0, u"n", u"d", u"i", 0},
        {"LF ends", "1.3\n7\n\xD9\x86\xDA\xAF\xD8\xA7\xD8\xB1\xD8\xB4 2\nd\ni\n", 1.3, u"نگارش 2",
         u"d", u"i", 1},
        {"CR ends", "1.3\r7\rn\rd\ri", 1.3, u"n", u"d", u"i", 1},
        {"extra lines", "1.2\r\n7\r\nn\r\nd\r\ni\r\n9.9\r\nmore\r\n", 1.2, u"n", u"d", u"i", 1},
        {"four lines", "1.2\r\n7\r\nn\r\nd\r\n", 1.2, u"n", u"d", u"", 0},
        {"letters in line 1", "v1.2\r\n7\r\nn\r\nd\r\ni\r\n", 0, u"", u"", u"", 0},
        {"empty line 1", "\r\n7\r\nn\r\nd\r\ni\r\n", 0, u"", u"", u"", 0},
        {"a comma under a full stop", "1,2\r\n7\r\nn\r\nd\r\ni\r\n", 0, u"", u"", u"", 0},
        {"empty body", "", 0, u"", u"", u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply({.body = c.body});
        updatesFound = 0;
        auto manager = makeManager();
        loop.advance(12000);
        EXPECT_EQ(manager->latestPublicVersion, c.latest);
        EXPECT_EQ(manager->releaseNotes, c.notes);
        EXPECT_EQ(manager->downloadUrl, c.download);
        EXPECT_EQ(manager->infoUrl, c.info);
        EXPECT_EQ(updatesFound, c.found);
    }
}

TEST_F(UpdateManager, ReadsPersianNotesInTheDeclaredCharset) {
    // UTF-16 little-endian with the FF FE byte order mark, written low byte first for each code
    // unit.
    std::string utf16 = "\xFF\xFE";
    for (const char16_t c : std::u16string_view(u"1.2\n7\nسلام\nd\ni")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    // Both replies must yield the same notes: one as windows-1256 bytes, the other as UTF-16, and
    // each declares its charset in the content type.
    const std::pair<const char*, std::string> replies[] = {
        {"text/plain; charset=windows-1256", "1.2\r\n7\r\n\xD3\xE1\xC7\xE3\r\nd\r\ni\r\n"},
        {"text/plain; charset=utf-16", utf16},
    };
    for (const auto& [contentType, body] : replies) {
        SCOPED_TRACE(contentType);
        server.setReply({.contentType = contentType, .body = body});
        updatesFound = 0;
        auto manager = makeManager();
        loop.advance(12000);
        EXPECT_EQ(manager->releaseNotes, u"سلام");
        EXPECT_EQ(manager->infoUrl, u"i");
        EXPECT_EQ(updatesFound, 1);
    }
}

// Each failure leaves the fields unset, calls nothing and is not retried.
TEST_F(UpdateManager, FailsSilently) {
    // A body of about 3 MiB, sent without a length, is far beyond the 16 KiB limit.
    const std::string megabytes = newerReply + std::string(3 * 1024 * 1024, 'x');
    struct Tcase {
        const char* name;
        ThttpTestReply reply;
    };
    const Tcase cases[] = {
        {"not found", {.status = 404, .body = newerReply}},
        {"stalls past the limit", {.mode = ThttpTestReply::Tmode::stall, .body = {}}},
        {"oversized body", {.body = megabytes, .sendLength = false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThttpTestServer failing(c.reply);
        auto manager = makeManager(failing.url(versionFilePath));
        loop.advance(12000);
        loop.advance(60000);
        // Exactly one request is made even after another 60000 ms, so the failed check is not
        // retried.
        EXPECT_EQ(failing.requestTargets().size(), 1u);
        EXPECT_EQ(manager->latestPublicVersion, 0);
        EXPECT_EQ(manager->downloadUrl, u"");
    }
    // The connection is refused, and after 72000 ms nothing has been set or called.
    auto unreachable = makeManager(ThttpTestServer::refusingUrl(versionFilePath));
    loop.advance(72000);
    EXPECT_EQ(unreachable->latestPublicVersion, 0);
    EXPECT_EQ(updatesFound, 0);
}

// The handler runs after the fields are set, so infoUrl keeps its value while checkForUpdate
// swallows the throw.
TEST_F(UpdateManager, SwallowsWhatTheHandlerThrows) {
    server.setReply({.body = newerReply});
    auto manager = makeManager();
    manager->onUpdateFound = [](TObject*) { throw std::runtime_error("handler failed"); };
    EXPECT_NO_THROW(loop.advance(12000));
    EXPECT_EQ(manager->infoUrl, u"http://i.example/");
}

TEST_F(UpdateManager, AsksEvenWhenTheIdentifierCannotBeKept) {
    // Writes fail halfway through, yet the check still asks with a fresh identifier and leaves no
    // file behind in the folder.
    fileSystem.failure = TtestFileSystem::Tfailure::writeHalfThenFail;
    server.setReply({.body = newerReply});
    auto manager = makeManager();
    loop.advance(12000);
    EXPECT_EQ(updatesFound, 1);
    EXPECT_EQ(appData.listing("Tolvirak Common"), "");
}

// What stands in the place of the identifier's file and is no small regular
// file is neither waited for, nor read without end, nor replaced.
TEST_F(UpdateManager, IdentifierFileThatIsNoSmallRegularFileIsLeftAlone) {
    namespace fs = std::filesystem;
    const fs::path file = appData.path() / "Tolvirak Common" / "machineid.txt";
    fs::create_directory(file.parent_path());
    // Each non-regular kind is tried, plus a 100-byte regular file, which is over the 64-byte
    // limit. Each time, a valid fresh identifier must come back, the entry's kind must not change,
    // and a regular file's content must stay untouched.
    auto cases = testing::nonRegularFileMakers();
    cases.emplace_back("a large file", [&](const fs::path&) {
        appData.write(file, std::string(100, 'a'));
    });
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        make(file);
        const auto kind = fs::symlink_status(file).type();
        EXPECT_TRUE(std::regex_match(encodeUtf8(machineIdentifier(fileSystem)),
                                     std::regex("[0-9a-f]{32}")));
        EXPECT_EQ(fs::symlink_status(file).type(), kind);
        if (kind == fs::file_type::regular) {
            EXPECT_EQ(appData.read(file), std::string(100, 'a'));
        }
        fs::remove(file);
    }
}

TEST(VersionText, GeneralFormatInTheUsersNotation) {
    struct Tcase {
        double version;
        std::u16string separator, expected;
    };
    // Fifteen significant digits make 0.1 + 0.2 print as 0.3, whole numbers print with no
    // separator, and 1234567 stays in plain digits.
    const Tcase cases[] = {
        {1.1, u".", u"1.1"},       {2.0, u".", u"2"},       {1.1, u",", u"1,1"},
        {0.1 + 0.2, u".", u"0.3"}, {10.25, u"٫", u"10٫25"}, {1234567.0, u".", u"1234567"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(versionText(c.version, c.separator), c.expected) << c.version;
    }
}

TEST(ReadDecimalNumber, TheUsersNotationOnly) {
    struct Tcase {
        std::u16string text, separator;
        std::optional<double> expected;
    };
    // Blanks at the ends are trimmed and a leading fraction such as .5 is accepted. The wrong
    // separator, "1e" with no exponent digits, the out-of-range 1e999 and leftover text such as
    // x10 are all rejected.
    const Tcase cases[] = {
        {u"1.2", u".", 1.2}, {u" 1.2 ", u".", 1.2}, {u"-0.5", u".", -0.5}, {u"2", u".", 2.0},
        {u"1,2", u",", 1.2}, {u"1E2", u".", 100.0}, {u".5", u".", 0.5},    {u"1,2", u".", {}},
        {u"1.2", u",", {}},  {u"", u".", {}},       {u"abc", u".", {}},    {u"1.2.3", u".", {}},
        {u"1e", u".", {}},   {u"1e999", u".", {}},  {u"0x10", u".", {}},   {u".", u".", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(readDecimalNumber(c.text, c.separator), c.expected);
    }
}

TEST(VersionFileUrl, OnTheConfiguredHost) {
    EXPECT_EQ(versionFileUrlOn(u"127.0.0.1:8080"),
              u"http://127.0.0.1:8080/download/kqzversion.php");
    EXPECT_EQ(defaultVersionFileUrl().substr(0, 7), u"http://");
}

} // namespace
} // namespace tolvirak
