#pragma once

#include <array>
#include <optional>
#include <string>

namespace pricelet::feed {

// Listening sockets a service manager opened for the feed before starting it
// (socket activation: LISTEN_PID, LISTEN_FDS and the sockets from descriptor
// 3 on). By role index; -1 where the feed binds the port itself.
using HandedSockets = std::array<int, 5>;

// The listening sockets handed to this process, each given the role whose
// configured port it listens on; when five are handed and their ports are
// not the configured ones, they serve the roles in the order vendor, news,
// mtgox, btcchina, coindesk (the order of a unit's ListenStream lines). The
// variables are cleared so that no child process takes the sockets too.
// Nothing handed: every entry -1. A handed socket that is no listening TCP
// socket, or that no role can take, gives nothing and says why in `error`.
std::optional<HandedSockets> TakeHandedSockets(const std::array<int, 5>& ports, std::string& error);

// The IP address a listening socket is bound to, as text ("127.0.0.1").
std::string SocketAddressText(int fd);

}  // namespace pricelet::feed
