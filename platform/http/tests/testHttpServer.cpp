/*
 * Runs the loopback HTTP server for tests. The constructor opens the listener and starts a thread
 * in serve, which polls every 20 ms so it can notice stopping, and answers each accepted
 * connection in turn before closing it. answer reads the request head, then records its target and
 * copies the current reply under the mutex, and writes status line, headers and body as the
 * reply's mode asks. setReply and requestTargets reach currentReply and targets through that same
 * mutex. The destructor sets stopping, joins the thread, and only then closes the listener.
 */
#include "platform/http/tests/testHttpServer.h"

#include "platform/http/tests/testSockets.h"

#include <charconv>

namespace tolvirak::testing {

namespace {

// The reason phrase for the status line; any status not listed gets the word "Status".
const char* reasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

std::u16string loopbackUrl(std::uint16_t port, std::string_view target) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + std::string(target);
    // Widens each byte to a char16_t, which gives the right text only for ASCII targets.
    return std::u16string(url.begin(), url.end());
}

} // namespace

// listenOnLoopback writes the chosen port into listeningPort while listener is being set. The
// thread starts last, once every member that serve reads is ready.
ThttpTestServer::ThttpTestServer(ThttpTestReply reply)
    : listener(sockets::listenOnLoopback(listeningPort)), currentReply(std::move(reply)) {
    thread = std::thread([this] { serve(); });
}

ThttpTestServer::~ThttpTestServer() {
    // Ends serve's loop and the waits inside answer. Each such wait lasts at most one 20 ms poll,
    // one trickle gap or one send timeout, so join does not hang on a stalled connection.
    stopping = true;
    thread.join();
    // Closed after join, so the thread never polls a listener that is already closed.
    sockets::closeSocket(listener);
}

std::u16string ThttpTestServer::url(std::string_view target) const {
    return loopbackUrl(listeningPort, target);
}

void ThttpTestServer::setReply(ThttpTestReply reply) {
    const std::lock_guard lock(mutex);
    currentReply = std::move(reply);
}

std::vector<std::string> ThttpTestServer::requestTargets() const {
    const std::lock_guard lock(mutex);
    return targets;
}

std::u16string ThttpTestServer::refusingUrl(std::string_view target) {
    std::uint16_t port = 0;
    // Opens a listener only to learn a free port, then closes it, so a connect there is refused
    // unless something else takes the port in between.
    sockets::closeSocket(sockets::listenOnLoopback(port));
    return loopbackUrl(port, target);
}

void ThttpTestServer::serve() {
    while (!stopping) {
        // Short polls keep the loop checking stopping, instead of blocking in accept until a
        // client comes.
        if (!sockets::waitReadable(listener, 20)) {
            continue;
        }
        const auto connection = sockets::acceptConnection(listener);
        if (connection != sockets::noSocket) {
            answer(connection);
            sockets::closeSocket(connection);
        }
    }
}

void ThttpTestServer::answer(std::intptr_t connection) {
    std::string request;
    char buffer[4096];
    // Reads until the blank line that ends the request head, up to 64 KiB. A client that stays
    // silent for 2 s or closes gets no answer.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        if (!sockets::waitReadable(connection, 2000)) {
            return;
        }
        const long read = sockets::receiveSome(connection, buffer, sizeof(buffer));
        if (read <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(read));
    }
    ThttpTestReply reply;
    {
        const std::lock_guard lock(mutex);
        // "GET <target> HTTP/1.1"
        const std::size_t start = request.find(' ') + 1;
        targets.push_back(request.substr(start, request.find(' ', start) - start));
        // Copied under the lock, so a setReply during this answer affects only later connections.
        reply = currentReply;
    }

    // Holds the connection until the client gives up or the server stops.
    const auto waitForClient = [&] {
        while (!stopping) {
            // A readable socket whose recv gives 0 or less means the client closed the connection
            // or it failed.
            if (sockets::waitReadable(connection, 20) &&
                sockets::receiveSome(connection, buffer, sizeof(buffer)) <= 0) {
                return;
            }
        }
    };
    if (reply.mode == ThttpTestReply::Tmode::stall) {
        waitForClient();
        return;
    }
    // Connection: close is sent on every reply, so when neither a length nor chunks frame the
    // body, it ends where the server closes.
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) +
                       "\r\nConnection: close\r\n";
    if (!reply.contentType.empty()) {
        head += "Content-Type: " + reply.contentType + "\r\n";
    }
    std::string body = reply.body;
    if (reply.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
        body.clear();
        // Each chunk goes out as its size in hex, CRLF, the data, CRLF; 15 bytes with chunkSize 4
        // give chunks of 4, 4, 4 and 3.
        for (std::size_t at = 0; at < reply.body.size(); at += reply.chunkSize) {
            const std::string chunk = reply.body.substr(at, reply.chunkSize);
            char size[20];
            // to_chars writes the hex digits with no terminator, and end marks the character after
            // the last one.
            const auto end = std::to_chars(size, size + sizeof size, chunk.size(), 16).ptr;
            body += std::string(size, end) + "\r\n" + chunk + "\r\n";
        }
        // The zero-size chunk and empty trailer end the body. Without them the connection closes
        // mid-stream and the reply looks cut short.
        if (reply.lastChunk) {
            body += "0\r\n\r\n";
        }
    } else if (reply.sendLength) {
        // A set declaredLength replaces the true size, so the connection closes before the
        // declared count of bytes arrives.
        head +=
            "Content-Length: " + std::to_string(reply.declaredLength.value_or(reply.body.size())) +
            "\r\n";
    }
    head += "\r\n";
    // One byte at a time, each after trickleGap; false when the client went
    // or the server stops.
    const auto trickle = [&](std::string_view bytes) {
        for (const char c : bytes) {
            // stopping is checked before every byte, so the destructor ends a trickle within one
            // gap.
            if (stopping || !sockets::sendAll(connection, std::string_view(&c, 1))) {
                return false;
            }
            std::this_thread::sleep_for(reply.trickleGap);
        }
        return true;
    };
    if (reply.mode == ThttpTestReply::Tmode::trickleHeaders) {
        // The index just past the status line's CRLF. The status line goes out at once, and the
        // remaining header lines trickle.
        const std::size_t statusLine = head.find("\r\n") + 2;
        if (!sockets::sendAll(connection, std::string_view(head).substr(0, statusLine)) ||
            !trickle(std::string_view(head).substr(statusLine))) {
            return;
        }
    } else if (!sockets::sendAll(connection, head)) {
        return;
    }
    if (reply.mode == ThttpTestReply::Tmode::trickle) {
        // Returns either way, after which serve closes the connection.
        trickle(body);
        return;
    }
    // Whatever the send gives, serve closes the connection right after.
    sockets::sendAll(connection, body);
}

} // namespace tolvirak::testing
