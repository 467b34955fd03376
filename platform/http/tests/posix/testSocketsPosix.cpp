/*
 * Implements the test server's socket helpers with POSIX calls, where each Tsocket holds a file
 * descriptor. listenOnLoopback opens a listener on a port the system picks. waitReadable gives the
 * server loop a bounded wait, so it can keep checking its stop flag. Accepted connections get a
 * send timeout, and sendAll reports a lost client as false rather than raising a signal.
 */
#include "platform/http/tests/testSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvirak::testing::sockets {

// Binds to port 0 so the system picks a free port, then reads that port back with getsockname and
// returns it through the port argument.
Tsocket listenOnLoopback(std::uint16_t& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) {
        throw std::runtime_error("Cannot make a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        // The descriptor was closed just before this throw, so a failed attempt leaves no socket
        // open.
        throw std::runtime_error("Cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return listener;
}

bool waitReadable(Tsocket socket, int milliseconds) {
    pollfd entry{static_cast<int>(socket), POLLIN, 0};
    // poll returns 0 on timeout and -1 on error; both count as not readable.
    return ::poll(&entry, 1, milliseconds) > 0;
}

Tsocket acceptConnection(Tsocket listener) {
    const int connection = ::accept(static_cast<int>(listener), nullptr, nullptr);
    if (connection < 0) {
        return noSocket;
    }
    // A one-second send timeout: a send that blocks longer fails, and sendAll then returns false.
    const timeval timeout{1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    return connection;
}

long receiveSome(Tsocket socket, char* buffer, std::size_t size) {
    // recv's result is passed on as it is: 0 when the peer closed, -1 on an error.
    return static_cast<long>(::recv(static_cast<int>(socket), buffer, size, 0));
}

bool sendAll(Tsocket socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // No SIGPIPE when the client has gone.
        const ssize_t sent =
            ::send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // An error or send timeout ends the loop with false. A partial send only moves the view
        // forward, and the rest is sent again.
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void closeSocket(Tsocket socket) {
    // noSocket is skipped, so callers may pass the result of a failed accept.
    if (socket != noSocket) {
        ::close(static_cast<int>(socket));
    }
}

} // namespace tolvirak::testing::sockets
