#include "platform/http/httpClientU.h"
#include "platform/text/textU.h"
#include "platform/text/windows/wideTextU.h"

#include <algorithm>
#include <vector>
#include <windows.h>
#include <winhttp.h>

namespace tolvirak {

namespace {

struct TinternetHandle {
    HINTERNET handle = nullptr;
    explicit TinternetHandle(HINTERNET value) : handle(value) {}
    ~TinternetHandle() {
        if (handle != nullptr) {
            WinHttpCloseHandle(handle);
        }
    }
    TinternetHandle(const TinternetHandle&) = delete;
    TinternetHandle& operator=(const TinternetHandle&) = delete;
};

} // namespace

struct ThttpClient::Timpl {
    // Measures the whole request against the time limit.
    ULONGLONG deadline = 0;

    // What is left of the time limit, at least 1 ms, so that each blocking
    // call ends by the deadline.
    int remaining() const {
        const ULONGLONG now = GetTickCount64();
        return now >= deadline ? 1 : static_cast<int>(deadline - now);
    }
    bool pastDeadline() const { return GetTickCount64() >= deadline; }
};

ThttpClient::ThttpClient(ThttpLimits limits) : requestLimits(limits), impl(new Timpl) {}

ThttpClient::~ThttpClient() = default;

std::u16string ThttpClient::Get(const std::u16string& url) {
    const std::string forMessages = "\"" + encodeUtf8(url) + "\"";
    const long long milliseconds = requestLimits.time.count();
    impl->deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);

    const auto fail = [&](const std::string& what) -> EhttpError {
        const DWORD error = GetLastError();
        if (error == ERROR_WINHTTP_TIMEOUT || impl->pastDeadline()) {
            return EhttpError(ThttpFailure::timedOut, "No whole reply from " + forMessages +
                                                          " within " +
                                                          std::to_string(milliseconds) + " ms");
        }
        return EhttpError(ThttpFailure::connectionFailed, "The request for " + forMessages +
                                                              " failed: " + what + " (error " +
                                                              std::to_string(error) + ")");
    };
    // Sets every timeout of handle to what is left of the limit; waiting
    // for the reply's headers has a timeout of its own.
    const auto limitTime = [&](HINTERNET handle) {
        const int left = impl->remaining();
        WinHttpSetTimeouts(handle, left, left, left, left);
        DWORD forHeaders = static_cast<DWORD>(left);
        WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &forHeaders,
                         sizeof(forHeaders));
    };

    std::wstring wideUrl = wideOf(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        throw EhttpError(ThttpFailure::badUrl,
                         "Cannot request " + forMessages + ": not an http or https URL");
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
    target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (target.empty()) {
        target = L"/";
    }

    TinternetHandle session(WinHttpOpen(L"Tolvirak", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (session.handle == nullptr) {
        throw fail("cannot open a session");
    }
    limitTime(session.handle);
    TinternetHandle connection(WinHttpConnect(session.handle, host.c_str(), parts.nPort, 0));
    if (connection.handle == nullptr) {
        throw fail("cannot connect");
    }
    TinternetHandle request(
        WinHttpOpenRequest(connection.handle, L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                           WINHTTP_DEFAULT_ACCEPT_TYPES,
                           parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (request.handle == nullptr) {
        throw fail("cannot open the request");
    }
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request.handle, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof(redirects));
    limitTime(request.handle);
    if (!WinHttpSendRequest(request.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
        throw fail("cannot send the request");
    }
    limitTime(request.handle);
    if (!WinHttpReceiveResponse(request.handle, nullptr)) {
        throw fail("no reply");
    }

    DWORD status = 0;
    DWORD statusSize = sizeof(status);
    if (!WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                             WINHTTP_NO_HEADER_INDEX)) {
        throw fail("no status in the reply");
    }
    if (status < 200 || status > 299) {
        throw EhttpError(ThttpFailure::notSuccess,
                         "The reply from " + forMessages + " has status " + std::to_string(status),
                         static_cast<int>(status));
    }
    std::string contentType;
    DWORD typeSize = 0;
    WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &typeSize, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && typeSize > 0) {
        std::vector<wchar_t> buffer(typeSize / sizeof(wchar_t) + 1);
        if (WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_CONTENT_TYPE,
                                WINHTTP_HEADER_NAME_BY_INDEX, buffer.data(), &typeSize,
                                WINHTTP_NO_HEADER_INDEX)) {
            contentType = encodeUtf8(
                utf16OfWide(std::wstring_view(buffer.data(), typeSize / sizeof(wchar_t))));
        }
    }

    std::string body;
    char chunk[8192];
    for (;;) {
        if (impl->pastDeadline()) {
            SetLastError(ERROR_WINHTTP_TIMEOUT);
            throw fail("reading the body");
        }
        limitTime(request.handle);
        // A read of more than has arrived waits for the rest, one receive
        // timeout at a time: read only what is there.
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.handle, &available)) {
            throw fail("reading the body");
        }
        DWORD read = 0;
        if (available > 0 && !WinHttpReadData(request.handle, chunk,
                                              std::min<DWORD>(available, sizeof(chunk)), &read)) {
            throw fail("reading the body");
        }
        if (read == 0) {
            break;
        }
        if (read > requestLimits.bodyBytes - body.size()) {
            throw EhttpError(ThttpFailure::bodyTooLarge,
                             "The reply from " + forMessages + " is longer than " +
                                 std::to_string(requestLimits.bodyBytes) + " bytes");
        }
        body.append(chunk, read);
    }
    return decodeHttpBody(body, contentType);
}

} // namespace tolvirak
