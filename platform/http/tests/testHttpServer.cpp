#include "platform/http/tests/testHttpServer.h"

#include "platform/http/tests/testSockets.h"

namespace tolvirak::testing {

namespace {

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
    return std::u16string(url.begin(), url.end());
}

} // namespace

ThttpTestServer::ThttpTestServer(ThttpTestReply reply)
    : listener(sockets::listenOnLoopback(listeningPort)), currentReply(std::move(reply)) {
    thread = std::thread([this] { serve(); });
}

ThttpTestServer::~ThttpTestServer() {
    stopping = true;
    thread.join();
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
    sockets::closeSocket(sockets::listenOnLoopback(port));
    return loopbackUrl(port, target);
}

void ThttpTestServer::serve() {
    while (!stopping) {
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
        reply = currentReply;
    }

    // Holds the connection until the client gives up or the server stops.
    const auto waitForClient = [&] {
        while (!stopping) {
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
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) +
                       "\r\nConnection: close\r\n";
    if (!reply.contentType.empty()) {
        head += "Content-Type: " + reply.contentType + "\r\n";
    }
    if (reply.sendLength) {
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    }
    head += "\r\n";
    if (!sockets::sendAll(connection, head)) {
        return;
    }
    if (reply.mode == ThttpTestReply::Tmode::trickle) {
        for (const char c : reply.body) {
            if (stopping || !sockets::sendAll(connection, std::string_view(&c, 1))) {
                return;
            }
            std::this_thread::sleep_for(reply.trickleGap);
        }
        return;
    }
    sockets::sendAll(connection, reply.body);
}

} // namespace tolvirak::testing
