// Talking to a message bus over its Unix socket without ever blocking: a
// connection that carries one exchange (bus_exchange.h), whose bytes are
// read as the event loop finds the socket readable, a bounded amount a turn;
// and the session bus's sockets, found as libdbus finds them, never started.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_SESSION_BUS_H_
#define CORVALET_WINDOW_ACCESSIBILITY_SESSION_BUS_H_

#include <string>
#include <vector>

#include "window/accessibility/bus_exchange.h"
#include "window/accessibility/bus_messages.h"

namespace corvalet {

// The session bus's sockets: those of DBUS_SESSION_BUS_ADDRESS, or else the
// one systemd's user manager makes, $XDG_RUNTIME_DIR/bus.
std::vector<BusSocket> SessionBusSockets();

class BusConnection {
 public:
  BusConnection() = default;
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;
  ~BusConnection() { Close(); }

  // Connects to `socket` and sends the exchange's opening; false when that
  // can't be done at once (no one listens, or its backlog is full).
  bool Open(const BusSocket& socket, BusExchange& exchange);
  // The socket to watch.
  [[nodiscard]] int socket() const { return fd_; }
  // Reads what has come in and goes on with the exchange; true once it is
  // over, or the bus hung up or broke it, and the socket closed.
  bool Read();
  void Close();

 private:
  [[nodiscard]] bool Send(const std::string& bytes) const;

  int fd_ = -1;
  BusExchange* exchange_ = nullptr;
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_SESSION_BUS_H_
