#include "platform/http/httpClientU.h"
#include "platform/http/tests/testHttpServer.h"

#include <chrono>
#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::ThttpTestReply;
using testing::ThttpTestServer;
using namespace std::chrono_literals;

// Short limits, so that the failing cases end fast.
constexpr ThttpLimits testLimits{300ms, 16 * 1024};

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
    const Tcase cases[] = {
        {"text/plain; charset=utf-8", "1.2\r\n\xD9\x86\xDA\xAF\xD8\xA7\xD8\xB1\xD8\xB4",
         u"1.2\r\n\u0646\u06AF\u0627\u0631\u0634"},
        {"", "caf\xC3\xA9", u"caf\u00E9"}, // none declared: UTF-8
        {"text/plain; charset=\"ISO-8859-1\"", "caf\xE9 \x80", u"caf\u00E9 \u20AC"},
        {"text/html;Charset=windows-1252", "\x93q\x94", u"\u201Cq\u201D"},
        {"text/plain", "", u""},
    };
    ThttpTestServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        server.setReply({.contentType = c.contentType, .body = c.body});
        EXPECT_EQ(ThttpClient(testLimits).Get(server.url("/v.php?a=1&b=x")), c.expected);
    }
    EXPECT_EQ(server.requestTargets().back(), "/v.php?a=1&b=x");
}

TEST(HttpClient, RefusesBodiesItCannotDecode) {
    ThttpTestServer server({.contentType = "text/plain; charset=utf-8", .body = "caf\xE9"});
    EXPECT_EQ(failureOf(server.url("/")), ThttpFailure::undecodable);
    server.setReply({.contentType = "text/plain; charset=koi8-r", .body = "abc"});
    EXPECT_EQ(failureOf(server.url("/")), ThttpFailure::undecodable);
}

TEST(HttpClient, FailsOnAStatusOtherThanSuccess) {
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
    EXPECT_EQ(failureOf(server.url("/")), ThttpFailure::notSuccess);
}

TEST(HttpClient, FailsWhenTheConnectionIsRefused) {
    EXPECT_EQ(failureOf(ThttpTestServer::refusingUrl("/")), ThttpFailure::connectionFailed);
}

TEST(HttpClient, RefusesOtherSchemes) {
    EXPECT_EQ(failureOf(u"file:///etc/passwd"), ThttpFailure::badUrl);
    EXPECT_EQ(failureOf(u"not a url"), ThttpFailure::badUrl);
}

// A server that accepts and never answers, or answers a byte at a time,
// would hold the caller's thread: the limit is for the whole request.
TEST(HttpClient, GivesUpWhenTheLimitPasses) {
    const ThttpTestReply replies[] = {
        {.mode = ThttpTestReply::Tmode::stall, .body = {}},
        {.mode = ThttpTestReply::Tmode::trickle, .body = std::string(200, 'x'), .trickleGap = 20ms},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(static_cast<int>(reply.mode));
        ThttpTestServer server(reply);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(failureOf(server.url("/")), ThttpFailure::timedOut);
        // Far below the several seconds that the trickle would take.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    }
}

TEST(HttpClient, FailsOnABodyOverTheSizeLimit) {
    const std::string megabytes(3 * 1024 * 1024, 'x');
    for (const bool sendLength : {true, false}) {
        SCOPED_TRACE(sendLength ? "with Content-Length" : "without Content-Length");
        ThttpTestServer server({.body = megabytes, .sendLength = sendLength});
        EXPECT_EQ(failureOf(server.url("/"), {2s, 16 * 1024}), ThttpFailure::bodyTooLarge);
    }
    // Exactly at the limit is accepted.
    ThttpTestServer server({.body = std::string(16 * 1024, 'y'), .sendLength = false});
    EXPECT_EQ(ThttpClient(testLimits).Get(server.url("/")).size(), 16u * 1024u);
}

TEST(HttpBody, FindsTheCharsetParameter) {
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
    EXPECT_EQ(decodeHttpBody("\xEF\xBB\xBF"
                             "1.2",
                             ""),
              u"1.2");
    EXPECT_THROW(decodeHttpBody("\xED\xA0\x80", "text/plain"), EhttpError); // a surrogate
}

} // namespace
} // namespace tolvirak
