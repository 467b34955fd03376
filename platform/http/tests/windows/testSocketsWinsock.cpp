/*
 * Implements the same socket helpers with Winsock, where each Tsocket holds a SOCKET cast to
 * intptr_t. Winsock is started once per process in listenOnLoopback, which makes the sockets all
 * the other helpers act on. waitReadable uses select on a single socket. The send timeout is given
 * in milliseconds, as Winsock takes it.
 */
#include "platform/http/tests/testSockets.h"

#include <mutex>
#include <stdexcept>
#include <winsock2.h>

namespace tolvirak::testing::sockets {

namespace {

// Asks for Winsock 2.2. If the lambda throws, call_once leaves the flag unset, so the next
// listenOnLoopback tries again.
void startWinsockOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            throw std::runtime_error("Cannot start Winsock");
        }
    });
}

// Tsocket is wide enough to hold a SOCKET, and the -1 of noSocket converts to the same value as
// INVALID_SOCKET.
SOCKET native(Tsocket socket) {
    return static_cast<SOCKET>(socket);
}

} // namespace

// Port 0 lets the system choose the port; getsockname then reports which one it chose.
Tsocket listenOnLoopback(std::uint16_t& port) {
    startWinsockOnce();
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) {
        throw std::runtime_error("Cannot make a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::closesocket(listener);
        // The socket was closed with closesocket just before this throw, so a failed attempt
        // leaves no socket open.
        throw std::runtime_error("Cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return static_cast<Tsocket>(listener);
}

bool waitReadable(Tsocket socket, int milliseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(native(socket), &readable);
    // Splits milliseconds into seconds and microseconds: 2000 gives {2, 0} and 20 gives {0,
    // 20000}.
    timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
    // Winsock ignores select's first argument. Both a timeout (0) and an error (SOCKET_ERROR) give
    // false.
    return ::select(0, &readable, nullptr, nullptr, &timeout) > 0;
}

Tsocket acceptConnection(Tsocket listener) {
    const SOCKET connection = ::accept(native(listener), nullptr, nullptr);
    if (connection == INVALID_SOCKET) {
        return noSocket;
    }
    // Winsock takes SO_SNDTIMEO as a DWORD of milliseconds rather than a timeval; 1000 is the same
    // one second the POSIX helper uses.
    const DWORD timeout = 1000;
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
                 sizeof(timeout));
    return static_cast<Tsocket>(connection);
}

long receiveSome(Tsocket socket, char* buffer, std::size_t size) {
    // The size is narrowed to int, as recv takes; the callers pass 4096-byte buffers.
    return ::recv(native(socket), buffer, static_cast<int>(size), 0);
}

bool sendAll(Tsocket socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // There is no flag here: on Windows, a send to a peer that has gone returns an error
        // rather than a signal.
        const int sent = ::send(native(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void closeSocket(Tsocket socket) {
    if (socket != noSocket) {
        ::closesocket(native(socket));
    }
}

} // namespace tolvirak::testing::sockets
