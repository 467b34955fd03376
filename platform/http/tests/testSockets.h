#pragma once
// The few socket calls the test server needs, one source file per platform.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvirak::testing::sockets {

using Tsocket = std::intptr_t;
inline constexpr Tsocket noSocket = -1;

// A socket listening on 127.0.0.1 at a port the system picks; throws
// std::runtime_error when it cannot.
Tsocket listenOnLoopback(std::uint16_t& port);
// True when socket has something to accept or read within milliseconds.
bool waitReadable(Tsocket socket, int milliseconds);
// A connection whose sends fail after a second without progress, so that a
// client that stops reading cannot hold the server.
Tsocket acceptConnection(Tsocket listener);
// Bytes read, 0 when the peer closed, negative on an error.
long receiveSome(Tsocket socket, char* buffer, std::size_t size);
// False when the peer is gone before everything was sent.
bool sendAll(Tsocket socket, std::string_view bytes);
void closeSocket(Tsocket socket);

} // namespace tolvirak::testing::sockets
