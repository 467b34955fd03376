#include "platform/http/httpClientU.h"
#include "platform/text/textU.h"
#include "platform/text/windows/wideTextU.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>
#include <windows.h>
#include <winhttp.h>

namespace tolvirak {

namespace {

using Tclock = std::chrono::steady_clock;

// How long a request that has ended waits for WinHTTP to let go of it.
constexpr std::chrono::milliseconds closingGrace{250};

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

// What one asynchronous request shares with WinHTTP's callback, which runs on
// WinHTTP's threads. Freed by whichever of the two lets go last: Get when it
// ends, the callback at the handle's last notice. So a request abandoned at
// the deadline may still complete into it, its read buffer included.
struct TrequestState {
    std::mutex mutex;
    std::condition_variable changed;
    bool completed = false; // the call started last has ended
    DWORD error = 0;        // its error, 0 when it succeeded
    DWORD bytes = 0;        // bytes available or read
    bool closed = false;    // the handle's last notice has come
    int owners = 1;
    char buffer[8192];

    // Gives up one share; the last one frees the state.
    void release(std::unique_lock<std::mutex>& lock) {
        if (--owners == 0) {
            lock.unlock();
            delete this;
        }
    }
};

void CALLBACK requestNotice(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information,
                            DWORD length) {
    auto* state = reinterpret_cast<TrequestState*>(context);
    if (state == nullptr) {
        return;
    }
    std::unique_lock lock(state->mutex);
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        state->bytes = *static_cast<const DWORD*>(information);
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: state->bytes = length; break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        state->error = static_cast<const WINHTTP_ASYNC_RESULT*>(information)->dwError;
        if (state->error == 0) {
            state->error = ERROR_WINHTTP_INTERNAL_ERROR;
        }
        break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        state->closed = true;
        state->changed.notify_all();
        state->release(lock);
        return;
    default: return;
    }
    state->completed = true;
    state->changed.notify_all();
}

// A request handle whose calls complete asynchronously and are awaited up
// to a deadline. Closing it cancels what is pending.
class TasyncRequest {
public:
    explicit TasyncRequest(HINTERNET request) : handle(request), state(new TrequestState) {
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(state);
        if (handle == nullptr ||
            !WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context)) ||
            WinHttpSetStatusCallback(handle, requestNotice,
                                     WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS |
                                         WINHTTP_CALLBACK_FLAG_HANDLES,
                                     0) == WINHTTP_INVALID_STATUS_CALLBACK) {
            return;
        }
        // The callback holds a share from here until the handle's last notice.
        state->owners = 2;
        noticed = true;
    }

    ~TasyncRequest() {
        std::unique_lock lock(state->mutex);
        if (handle != nullptr) {
            lock.unlock();
            WinHttpCloseHandle(handle);
            lock.lock();
            if (noticed) {
                state->changed.wait_for(lock, closingGrace, [this] { return state->closed; });
            }
        }
        state->release(lock);
    }

    TasyncRequest(const TasyncRequest&) = delete;
    TasyncRequest& operator=(const TasyncRequest&) = delete;

    bool ready() const { return noticed; }
    HINTERNET get() const { return handle; }
    const char* buffer() const { return state->buffer; }
    char* buffer() { return state->buffer; }

    // Runs start, which begins one call on the handle, and waits for its
    // notice. Returns 0 and the notice's byte count, or the error
    // (ERROR_WINHTTP_TIMEOUT when the deadline passes first).
    template <typename Tstart>
    DWORD await(Tstart start, Tclock::time_point deadline, DWORD& bytes) {
        {
            const std::lock_guard lock(state->mutex);
            state->completed = false;
            state->error = 0;
            state->bytes = 0;
        }
        if (!start()) {
            const DWORD error = GetLastError();
            return error != 0 ? error : ERROR_WINHTTP_INTERNAL_ERROR;
        }
        std::unique_lock lock(state->mutex);
        if (!state->changed.wait_until(lock, deadline, [this] { return state->completed; })) {
            return ERROR_WINHTTP_TIMEOUT;
        }
        bytes = state->bytes;
        return state->error;
    }

private:
    HINTERNET handle;
    TrequestState* state;
    bool noticed = false;
};

// A header's value; empty when the reply has none.
std::wstring replyHeader(HINTERNET request, DWORD header) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, header, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        return {};
    }
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
    if (!WinHttpQueryHeaders(request, header, WINHTTP_HEADER_NAME_BY_INDEX, buffer.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return {};
    }
    return std::wstring(buffer.data(), size / sizeof(wchar_t));
}

bool containsChunked(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; });
    return text.find(L"chunked") != std::wstring::npos;
}

} // namespace

struct ThttpClient::Timpl {};

ThttpClient::ThttpClient(ThttpLimits limits) : requestLimits(limits), impl(new Timpl) {}

ThttpClient::~ThttpClient() = default;

// WinHTTP has no limit for a whole request, only for each wait of the
// socket: a server that sends a byte before each wait ends would hold the
// caller. So every call is asynchronous and awaited up to one deadline, and
// the request is closed, cancelling what is pending, when it passes.
std::u16string ThttpClient::Get(const std::u16string& url) {
    const std::string forMessages = "\"" + encodeUtf8(url) + "\"";
    const long long milliseconds = requestLimits.time.count();
    const Tclock::time_point deadline = Tclock::now() + requestLimits.time;

    const auto timedOut = [&] {
        return EhttpError(ThttpFailure::timedOut, "No whole reply from " + forMessages +
                                                      " within " + std::to_string(milliseconds) +
                                                      " ms");
    };
    const auto fail = [&](const std::string& what, DWORD error) -> EhttpError {
        if (error == ERROR_WINHTTP_TIMEOUT || Tclock::now() >= deadline) {
            return timedOut();
        }
        return EhttpError(ThttpFailure::connectionFailed, "The request for " + forMessages +
                                                              " failed: " + what + " (error " +
                                                              std::to_string(error) + ")");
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
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                        WINHTTP_FLAG_ASYNC));
    if (session.handle == nullptr) {
        throw fail("cannot open a session", GetLastError());
    }
    // WinHTTP's own waits end by the deadline too, so that a cancelled
    // request lets go of its connection soon.
    const int limit = static_cast<int>(std::max<long long>(milliseconds, 1));
    WinHttpSetTimeouts(session.handle, limit, limit, limit, limit);
    TinternetHandle connection(WinHttpConnect(session.handle, host.c_str(), parts.nPort, 0));
    if (connection.handle == nullptr) {
        throw fail("cannot connect", GetLastError());
    }
    // HTTP/1.0, so that the reply is not in chunks: WinHTTP takes a chunked
    // body that breaks off between chunks as whole, and says nothing.
    TasyncRequest request(
        WinHttpOpenRequest(connection.handle, L"GET", target.c_str(), L"HTTP/1.0",
                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                           parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!request.ready()) {
        throw fail("cannot open the request", GetLastError());
    }
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof(redirects));
    DWORD forHeaders = static_cast<DWORD>(limit);
    WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &forHeaders,
                     sizeof(forHeaders));

    DWORD bytes = 0;
    if (const DWORD error = request.await(
            [&] {
                return WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
            },
            deadline, bytes)) {
        throw fail("cannot send the request", error);
    }
    if (const DWORD error = request.await(
            [&] { return WinHttpReceiveResponse(request.get(), nullptr); }, deadline, bytes)) {
        throw fail("no reply", error);
    }

    DWORD status = 0;
    DWORD statusSize = sizeof(status);
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                             WINHTTP_NO_HEADER_INDEX)) {
        throw fail("no status in the reply", GetLastError());
    }
    if (status < 200 || status > 299) {
        throw EhttpError(ThttpFailure::notSuccess,
                         "The reply from " + forMessages + " has status " + std::to_string(status),
                         static_cast<int>(status));
    }
    if (containsChunked(replyHeader(request.get(), WINHTTP_QUERY_TRANSFER_ENCODING))) {
        throw EhttpError(ThttpFailure::connectionFailed,
                         "The reply from " + forMessages +
                             " comes in chunks, which a reply to HTTP/1.0 may not");
    }
    const std::wstring wideType = replyHeader(request.get(), WINHTTP_QUERY_CONTENT_TYPE);
    const std::string contentType = encodeUtf8(utf16OfWide(wideType));
    std::optional<unsigned long long> declaredLength;
    DWORD length = 0;
    DWORD lengthSize = sizeof(length);
    if (WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &length, &lengthSize,
                            WINHTTP_NO_HEADER_INDEX)) {
        declaredLength = length;
    }

    std::string body;
    for (;;) {
        if (const DWORD error =
                request.await([&] { return WinHttpQueryDataAvailable(request.get(), nullptr); },
                              deadline, bytes)) {
            throw fail("reading the body", error);
        }
        if (bytes == 0) {
            break;
        }
        const DWORD wanted = std::min<DWORD>(bytes, sizeof(TrequestState::buffer));
        if (const DWORD error = request.await(
                [&] { return WinHttpReadData(request.get(), request.buffer(), wanted, nullptr); },
                deadline, bytes)) {
            throw fail("reading the body", error);
        }
        if (bytes == 0) {
            break;
        }
        if (bytes > requestLimits.bodyBytes - body.size()) {
            throw EhttpError(ThttpFailure::bodyTooLarge,
                             "The reply from " + forMessages + " is longer than " +
                                 std::to_string(requestLimits.bodyBytes) + " bytes");
        }
        body.append(request.buffer(), bytes);
    }
    // WinHTTP ends the body quietly where the connection ends.
    if (declaredLength && body.size() != *declaredLength) {
        throw EhttpError(ThttpFailure::connectionFailed,
                         "The reply from " + forMessages + " broke off after " +
                             std::to_string(body.size()) + " of its " +
                             std::to_string(*declaredLength) + " bytes");
    }
    return decodeHttpBody(body, contentType);
}

} // namespace tolvirak
