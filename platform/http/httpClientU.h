#pragma once
// One HTTP GET of a whole URL, with a time limit and a size limit, the body
// returned as text in the character set that the reply declares.

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvirak {

// Why a request failed.
enum class ThttpFailure {
    badUrl,           // not an http:// or https:// URL the client can parse
    connectionFailed, // no connection, or it broke before the reply was whole
    notSuccess,       // a status other than 2xx (redirects are not followed)
    timedOut,         // the time limit passed
    bodyTooLarge,     // the body is longer than the size limit
    undecodable,      // an unknown character set, or bytes invalid in it
};

// A failed request; the message names the URL and the cause.
class EhttpError : public std::runtime_error {
public:
    EhttpError(ThttpFailure failure, const std::string& message, int status = 0);
    ThttpFailure failure() const noexcept { return kind; }
    // The reply's status for notSuccess, else 0.
    int status() const noexcept { return replyStatus; }

private:
    ThttpFailure kind;
    int replyStatus;
};

struct ThttpLimits {
    // For the whole request: name lookup, connecting, sending and reading.
    std::chrono::milliseconds time{4000};
    // Bytes of body; a longer body fails without being read to its end.
    std::size_t bodyBytes = 32 * 1024;
};

// The client of the platform: libcurl on Linux, WinHTTP on Windows. It sets
// no header of its own beyond what the platform sends and follows no
// redirect. Each Get blocks the calling thread until it ends, by the time
// limit at the latest (and a moment to cancel). A body shorter than its
// Content-Length, or chunks without the last one, fail as connectionFailed.
// On Windows the request is HTTP/1.0, since WinHTTP cannot tell whether all
// the chunks came, and a reply in chunks fails as connectionFailed.
class ThttpClient {
public:
    explicit ThttpClient(ThttpLimits limits = {});
    ~ThttpClient();
    ThttpClient(const ThttpClient&) = delete;
    ThttpClient& operator=(const ThttpClient&) = delete;

    // GETs url and returns the body decoded as decodeHttpBody does; throws
    // EhttpError for every failure.
    std::u16string Get(const std::u16string& url);

    const ThttpLimits& limits() const noexcept { return requestLimits; }

private:
    struct Timpl;
    ThttpLimits requestLimits;
    std::unique_ptr<Timpl> impl;
};

// The charset parameter of a Content-Type value, lower-cased; empty when
// there is none.
std::string charsetOfContentType(std::string_view contentType);

// The code page of a character set name, matched without regard to case;
// 0 for a name it does not know.
int codePageOfCharset(std::string_view charset);

// Decodes a body in the character set that contentType declares, through
// the code pages of platform/locale: UTF-8 (a leading byte-order mark
// dropped) when it declares none; UTF-16 in the order that a byte-order mark
// gives, else that of the name ("utf-16" is little-endian); windows-1252 for
// "iso-8859-1" and "us-ascii", as browsers read them. Throws EhttpError
// (undecodable) for an unknown character set or bytes invalid in it.
std::u16string decodeHttpBody(std::string_view bytes, std::string_view contentType);

} // namespace tolvirak
