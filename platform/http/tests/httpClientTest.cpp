/*
 * Tests ThttpClient::Get end to end against a ThttpTestServer on the loopback address: charset
 * decoding, each failure kind, replies cut short, chunked bodies, the whole-request time limit and
 * the body size limit. It also tests charsetOfContentType and decodeHttpBody directly. Most
 * failing cases go through failureOf, which turns the thrown EhttpError into one ThttpFailure
 * value to compare. A test can reuse one server across its cases because the server closes each
 * connection after one answer, so each Get meets the reply that setReply last set.
 */
#include "platform/http/httpClientU.h"
#include "platform/http/tests/testHttpServer.h"

#include <chrono>
#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::ThttpTestReply;
using testing::ThttpTestServer;
using namespace std::chrono_literals;
using namespace std::string_literals;

// Short limits, so that the failing cases end fast.
constexpr ThttpLimits testLimits{300ms, 16 * 1024};

// Runs one Get with the given limits and returns the failure kind of the EhttpError it throws. If
// Get returns normally, the test is marked failed and badUrl is returned only so the function has
// a value. Other exception types pass through to the test.
ThttpFailure failureOf(const std::u16string& url, ThttpLimits limits = testLimits) {
    try {
        ThttpClient(limits).Get(url);
    } catch (const EhttpError& error) {
        return error.failure();
    }
    ADD_FAILURE() << "the request did not fail";
    return ThttpFailure::badUrl;
}

TEST(HttpClient, ReadsTheBodyInItsDeclaredCharset) {
    struct Tcase {
        const char* contentType;
        std::string body;
        std::u16string expected;
    };
    // Each case pairs a Content-Type with raw body bytes and the UTF-16 text Get must give. An
    // empty contentType makes the server send no Content-Type header, so the client has to fall
    // back to its default.
    const Tcase cases[] = {
        {"text/plain; charset=utf-8", "1.2\r\n\xD9\x86\xDA\xAF\xD8\xA7\xD8\xB1\xD8\xB4",
         u"1.2\r\nنگارش"},
        {"", "caf\xC3\xA9", u"caf\u00E9"}, // none declared: UTF-8
        {"text/plain; charset=\"ISO-8859-1\"", "caf\xE9 \x80", u"caf\u00E9 \u20AC"},
        {"text/html;Charset=windows-1252", "\x93q\x94", u"\u201Cq\u201D"},
        {"text/plain", "", u""},
        // Persian release notes in the Persian Windows code page.
        {"text/plain; charset=Windows-1256", "1.2\r\n\xD3\xE1\xC7\xE3 \x81\xED\x98\x9D\x90\x8E\x8D",
         u"1.2\r\nسلام پيک\u200Cگژچ"},
        {"text/plain; charset=iso-8859-6", "\xD3\xE4\xC7\xE5", u"سلام"},
        // UTF-16 in the order of its mark, else of its name.
        {"text/plain; charset=utf-16",
         "\xFF\xFE"
         "1\0\n\0\x46\x06"s,
         u"1\nن"},
        {"text/plain; charset=UTF-16",
         "\xFE\xFF\0"
         "1\0\n\x06\x46"s,
         u"1\nن"},
        {"text/plain; charset=utf-16be",
         "\0"
         "1\x06\x46"s,
         u"1ن"},
    };
    // One server serves every case; the setReply before each Get changes the answer only for the
    // next connection.
    ThttpTestServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        server.setReply({.contentType = c.contentType, .body = c.body});
        // The target carries a query with '&' so that the path and query can be checked on the
        // server side.
        EXPECT_EQ(ThttpClient(testLimits).Get(server.url("/v.php?a=1&b=x")), c.expected);
    }
    // back() is the target of the last request, so this checks that the path and query, '&'
    // included, arrived exactly as written.
    EXPECT_EQ(server.requestTargets().back(), "/v.php?a=1&b=x");
}

TEST(HttpClient, RefusesBodiesItCannotDecode) {
    ThttpTestServer server({.contentType = "text/plain; charset=utf-8", .body = "caf\xE9"});
    // The body is not valid in the charset it declares, so Get must throw undecodable rather than
    // return replaced characters.
    EXPECT_EQ(failureOf(server.url("/")), ThttpFailure::undecodable);
    // An unknown name, and an odd count of UTF-16 bytes.
    for (const char* contentType :
         {"text/plain; charset=x-no-such-charset", "text/plain; charset=utf-16"}) {
        SCOPED_TRACE(contentType);
        // Under the unknown name there is no decoder, and under utf-16 the three bytes leave one
        // odd byte; both must be reported as undecodable.
        server.setReply({.contentType = contentType, .body = "abc"});
        EXPECT_EQ(failureOf(server.url("/")), ThttpFailure::undecodable);
    }
}

TEST(HttpClient, FailsOnAStatusOtherThanSuccess) {
    // A 404 must give notSuccess, carry the status itself, and name the requested path in its
    // message.
    ThttpTestServer server({.status = 404, .body = "1.2\r\n"});
    try {
        ThttpClient(testLimits).Get(server.url("/missing"));
        FAIL() << "a 404 was accepted";
    } catch (const EhttpError& error) {
        EXPECT_EQ(error.failure(), ThttpFailure::notSuccess);
        EXPECT_EQ(error.status(), 404);
        EXPECT_NE(std::string(error.what()).find("/missing"), std::string::npos) << error.what();
    }
    // A redirect is not followed.
    server.setReply({.status = 302, .body = ""});
    // A 302 is not a 2xx status, so it is reported as notSuccess instead of being followed.
    EXPECT_EQ(failureOf(server.url("/")), ThttpFailure::notSuccess);
}

TEST(HttpClient, FailsWhenTheConnectionIsRefused) {
    // refusingUrl names a port whose listener was just closed, so the connect is refused instead
    // of waiting out the limit.
    EXPECT_EQ(failureOf(ThttpTestServer::refusingUrl("/")), ThttpFailure::connectionFailed);
}

TEST(HttpClient, RefusesOtherSchemes) {
    // A file URL and a string that does not parse as a URL both give badUrl.
    EXPECT_EQ(failureOf(u"file:///etc/passwd"), ThttpFailure::badUrl);
    EXPECT_EQ(failureOf(u"not a url"), ThttpFailure::badUrl);
}

// A reply cut short, however it is framed, is no reply.
TEST(HttpClient, FailsOnAReplyCutShort) {
    // Several lines long, so that a reply cut partway through could pass for a shorter version
    // file if the client did not check the framing.
    const std::string versionFile =
        "1.2\r\n7\r\nnotes\r\nhttp://d.example/\r\nhttp://i.example/\r\n";
    struct Tcase {
        const char* name;
        ThttpTestReply reply;
    };
    // The first case declares 1000 bytes and closes after fewer. The second sends chunks and
    // closes without the zero-length last chunk. Both must fail as connectionFailed, never return
    // the partial body.
    const Tcase cases[] = {
        {"Content-Length above the body", {.body = versionFile, .declaredLength = 1000}},
        {"chunked without its last chunk",
         {.body = versionFile, .chunked = true, .lastChunk = false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThttpTestServer server(c.reply);
        EXPECT_EQ(failureOf(server.url("/")), ThttpFailure::connectionFailed);
    }
}

TEST(HttpClient, ChunkedReplies) {
    // With the default chunkSize of 4, this 15-byte body goes out as chunks of 4, 4, 4 and 3
    // bytes.
    ThttpTestServer server({.body = "1.2\r\n7\r\nnotes\r\n", .chunked = true});
#ifdef _WIN32
    // WinHTTP hides the chunks; the request is HTTP/1.0, to which no server
    // may answer in chunks.
    EXPECT_EQ(failureOf(server.url("/")), ThttpFailure::connectionFailed);
#else
    // Off Windows, the client must join the chunks back into the exact body.
    EXPECT_EQ(ThttpClient(testLimits).Get(server.url("/")), u"1.2\r\n7\r\nnotes\r\n");
#endif
}

// A server that accepts and never answers, or answers a byte at a time,
// would hold the caller's thread (inside Word, Word's own): the default
// limit is for the whole request, whatever the server does.
void expectGivesUpWithinTheLimit(const ThttpTestReply& reply) {
    ThttpTestServer server(reply);
    // Default ThttpLimits rather than testLimits, so that the client's real default limit is the
    // one checked.
    const ThttpLimits limits;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(server.url("/"), limits), ThttpFailure::timedOut);
    // Far below the tens of seconds that the drips take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, limits.time + 2s);
}

TEST(HttpClientLimit, ASilentServer) {
    // The server reads the request and never writes, so only the overall deadline can end the Get.
    expectGivesUpWithinTheLimit({.mode = ThttpTestReply::Tmode::stall, .body = {}});
}

TEST(HttpClientLimit, HeadersOneByteAtATime) {
    // One header byte every 250 ms keeps the connection from going quiet for long, yet the headers
    // never finish within the default limit.
    expectGivesUpWithinTheLimit(
        {.mode = ThttpTestReply::Tmode::trickleHeaders, .body = "1.2\r\n", .trickleGap = 250ms});
}

TEST(HttpClientLimit, BodyOneByteAtATime) {
    // 100 body bytes at 250 ms each would take 25 seconds, far beyond the limit.
    expectGivesUpWithinTheLimit({.mode = ThttpTestReply::Tmode::trickle,
                                 .body = std::string(100, 'x'),
                                 .trickleGap = 250ms});
}

TEST(HttpClient, FailsOnABodyOverTheSizeLimit) {
    // A 3 MiB body against a 16 KiB limit, both with Content-Length and without it; without it,
    // the body just keeps coming until the server closes.
    const std::string megabytes(3 * 1024 * 1024, 'x');
    for (const bool sendLength : {true, false}) {
        SCOPED_TRACE(sendLength ? "with Content-Length" : "without Content-Length");
        ThttpTestServer server({.body = megabytes, .sendLength = sendLength});
        // The 2 s time limit gives the large body room to arrive, so the failure comes from its
        // size and not from the clock.
        EXPECT_EQ(failureOf(server.url("/"), {2s, 16 * 1024}), ThttpFailure::bodyTooLarge);
    }
    // Exactly at the limit is accepted.
    ThttpTestServer server({.body = std::string(16 * 1024, 'y'), .sendLength = false});
    EXPECT_EQ(ThttpClient(testLimits).Get(server.url("/")).size(), 16u * 1024u);
}

TEST(HttpBody, FindsTheCharsetParameter) {
    // Each pair is a Content-Type and the charset expected from it: lowercased, unquoted and
    // trimmed, empty when absent, and taken only from a parameter named charset, not from a value
    // that happens to read charset.
    const std::pair<const char*, const char*> cases[] = {
        {"text/plain", ""},
        {"text/plain; charset=UTF-8", "utf-8"},
        {"text/plain;format=flowed; CHARSET = \"Windows-1252\" ", "windows-1252"},
        {"text/plain; name=charset; charset=iso-8859-1", "iso-8859-1"},
    };
    for (const auto& [contentType, charset] : cases) {
        SCOPED_TRACE(contentType);
        EXPECT_EQ(charsetOfContentType(contentType), charset);
    }
}

TEST(HttpBody, DropsAUtf8ByteOrderMark) {
    // The UTF-8 byte order mark is dropped even when no Content-Type is given at all.
    EXPECT_EQ(decodeHttpBody("\xEF\xBB\xBF"
                             "1.2",
                             ""),
              u"1.2");
    // An encoded surrogate is not valid UTF-8, so decoding must throw.
    EXPECT_THROW(decodeHttpBody("\xED\xA0\x80", "text/plain"), EhttpError); // a surrogate
}

} // namespace
} // namespace tolvirak
