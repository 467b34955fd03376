#pragma once
// A real HTTP server on 127.0.0.1 for tests, on a thread of its own. It
// answers one connection at a time with the reply it was given and records
// the target of each request.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tolvirak::testing {

struct ThttpTestReply {
    enum class Tmode {
        answer,  // the status line, headers and body
        stall,   // reads the request and sends nothing until the client goes
        trickle, // sends the headers, then one body byte every trickleGap
        // sends the status line, then the rest of the headers one byte every
        // trickleGap, then the body
        trickleHeaders,
    };
    Tmode mode = Tmode::answer;
    int status = 200;
    // Sent as the Content-Type header unless empty.
    std::string contentType = "text/plain";
    std::string body;
    // Without a Content-Length header the body ends when the server closes.
    bool sendLength = true;
    std::chrono::milliseconds trickleGap{50};
    // Sent as Content-Length in place of the body's size, to cut a reply short.
    std::optional<std::size_t> declaredLength = std::nullopt;
    // The body in chunks of chunkSize bytes (no Content-Length), ended by the
    // last chunk unless lastChunk is false; the connection closes either way.
    bool chunked = false;
    bool lastChunk = true;
    std::size_t chunkSize = 4;
};

class ThttpTestServer {
public:
    explicit ThttpTestServer(ThttpTestReply reply = {});
    ~ThttpTestServer();
    ThttpTestServer(const ThttpTestServer&) = delete;
    ThttpTestServer& operator=(const ThttpTestServer&) = delete;

    std::uint16_t port() const { return listeningPort; }
    // "http://127.0.0.1:<port>" followed by target.
    std::u16string url(std::string_view target) const;
    // Takes effect from the next connection.
    void setReply(ThttpTestReply reply);
    // The request targets received so far ("/path?query"), in order.
    std::vector<std::string> requestTargets() const;

    // "http://127.0.0.1:<port>" + target at a port where nothing listens.
    static std::u16string refusingUrl(std::string_view target);

private:
    void serve();
    void answer(std::intptr_t connection);

    // Set by listening, so declared first.
    std::uint16_t listeningPort = 0;
    std::intptr_t listener;
    mutable std::mutex mutex;
    ThttpTestReply currentReply;
    std::vector<std::string> targets;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

} // namespace tolvirak::testing
