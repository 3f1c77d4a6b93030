#include "window/accessibility/session_bus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace corvalet {
namespace {

// A socket connected to `bus`, not blocking; -1 when it can't be at once.
int Connect(const BusSocket& bus) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = bus.abstract ? 1 : 0;
  if (bus.name.size() + offset >= sizeof(address.sun_path)) {
    return -1;
  }
  std::memcpy(&address.sun_path[offset], bus.name.data(), bus.name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             bus.name.size() + (bus.abstract ? 0 : 1));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // NOLINTNEXTLINE(*-reinterpret-cast): the sockets API
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    return fd;
  }
  if (fd >= 0) {
    close(fd);
  }
  return -1;
}

}  // namespace

std::vector<BusSocket> SessionBusSockets() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') {
    return BusSockets(address);
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') {
    return {BusSocket{false, std::string(runtime) + "/bus"}};
  }
  return {};
}

bool BusConnection::Open(const BusSocket& socket, BusExchange& exchange) {
  Close();
  fd_ = Connect(socket);
  exchange_ = &exchange;
  if (fd_ < 0 || !Send(exchange.Opening())) {
    Close();
    return false;
  }
  return true;
}

// The few words sent at each step fit a fresh socket's buffer: one that
// can't take them at once is given up.
bool BusConnection::Send(const std::string& bytes) const {
  if (bytes.empty()) {
    return true;
  }
  const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return sent == static_cast<ssize_t>(bytes.size());
}

void BusConnection::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

bool BusConnection::Read() {
  if (fd_ < 0) {
    return true;
  }
  // A bus that floods the socket is read a bounded amount a turn, so that
  // the window's own events come in between.
  constexpr std::size_t kTurn = kLongestBusMessage;
  std::array<char, 4096> piece{};
  std::string received;
  bool ended = false;
  while (received.size() < kTurn) {
    const ssize_t got = recv(fd_, piece.data(), piece.size(), 0);
    if (got > 0) {
      received.append(piece.data(), static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      ended = got == 0 || errno != EAGAIN;  // hung up, or failed
      break;
    }
  }
  std::string reply;
  const bool over = exchange_->Take(received, reply);
  if (over || ended || !Send(reply)) {
    Close();
    return true;
  }
  return false;
}

}  // namespace corvalet
