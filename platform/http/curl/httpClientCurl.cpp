/*
 * Carries out ThttpClient's single GET with libcurl's easy interface. The constructor sets up
 * libcurl's global state once per process. Each Get makes a fresh handle held in Timpl, limits it
 * to http and https with no redirects and the client's time and size limits, and collects the body
 * through appendBody into a Tbody. The curl result and the reply status are then mapped onto
 * ThttpFailure kinds, and the body goes with its declared Content-Type to decodeHttpBody.
 */
#include "platform/http/httpClientU.h"
#include "platform/text/textU.h"

#include <curl/curl.h>
#include <mutex>

namespace tolvirak {

namespace {

// If curl_global_init fails, the throw leaves the once_flag unset, so a later client tries the
// initialisation again.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw EhttpError(ThttpFailure::connectionFailed, "Cannot initialise libcurl");
        }
    });
}

struct Tbody {
    std::string bytes;
    std::size_t limit;
    bool tooLarge = false;
};

// Write callback; comparing with the room left (limit minus bytes held) cannot overflow, since the
// bytes held never pass the limit. For example, with limit 32768 and 32000 held, a 1000-byte chunk
// exceeds the 768 left, so tooLarge is set and returning 0 makes curl abort the transfer with an
// error.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& body = *static_cast<Tbody*>(context);
    const std::size_t length = size * count;
    if (length > body.limit - body.bytes.size()) {
        body.tooLarge = true;
        return 0; // stops the transfer
    }
    body.bytes.append(data, length);
    return length;
}

struct TcurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

} // namespace

struct ThttpClient::Timpl {
    std::unique_ptr<CURL, TcurlDeleter> handle;
};

ThttpClient::ThttpClient(ThttpLimits limits) : requestLimits(limits), impl(new Timpl) {
    initialiseCurlOnce();
}

ThttpClient::~ThttpClient() = default;

std::u16string ThttpClient::Get(const std::u16string& url) {
    const auto encodedUrl = encodeUtf8Strictly(url);
    if (!encodedUrl) {
        throw EhttpError(ThttpFailure::badUrl, "The URL holds a lone surrogate");
    }
    const std::string& utf8Url = *encodedUrl;
    const std::string forMessages = "\"" + utf8Url + "\"";

    // A new handle per call, so no option or state of an earlier request carries over; reset
    // cleans up any previous handle.
    impl->handle.reset(curl_easy_init());
    CURL* curl = impl->handle.get();
    if (curl == nullptr) {
        throw EhttpError(ThttpFailure::connectionFailed,
                         "Cannot start a request for " + forMessages);
    }
    Tbody body{{}, requestLimits.bodyBytes};
    char errorText[CURL_ERROR_SIZE] = {};
    // One bound serves both the whole transfer and the connect phase; with the default limits this
    // is 4000.
    const long milliseconds = static_cast<long>(requestLimits.time.count());
    curl_easy_setopt(curl, CURLOPT_URL, utf8Url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, milliseconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
    // Lets curl fail early on a reply that declares a size over the limit; appendBody catches
    // bodies that declare none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(requestLimits.bodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        const std::string cause = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        // Tested first, since the write that appendBody aborts surfaces as a write error rather
        // than as a size error.
        if (body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            throw EhttpError(ThttpFailure::bodyTooLarge,
                             "The reply from " + forMessages + " is longer than " +
                                 std::to_string(requestLimits.bodyBytes) + " bytes");
        }
        if (result == CURLE_OPERATION_TIMEDOUT) {
            throw EhttpError(ThttpFailure::timedOut, "No whole reply from " + forMessages +
                                                         " within " + std::to_string(milliseconds) +
                                                         " ms");
        }
        if (result == CURLE_URL_MALFORMAT || result == CURLE_UNSUPPORTED_PROTOCOL) {
            throw EhttpError(ThttpFailure::badUrl, "Cannot request " + forMessages + ": " + cause);
        }
        throw EhttpError(ThttpFailure::connectionFailed,
                         "The request for " + forMessages + " failed: " + cause);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        throw EhttpError(ThttpFailure::notSuccess,
                         "The reply from " + forMessages + " has status " + std::to_string(status),
                         static_cast<int>(status));
    }
    const char* contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    // The handle owns contentType.
    const std::string declared = contentType != nullptr ? contentType : "";
    // Freed only after contentType was copied into declared, because that text belongs to the
    // handle; after a throw above, the handle lives on in impl until the next Get or destruction.
    impl->handle.reset();
    return decodeHttpBody(body.bytes, declared);
}

} // namespace tolvirak
