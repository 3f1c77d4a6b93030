/*
 * Finds the accessibility bus's address by asking the session bus over a raw Unix socket, with no
 * D-Bus library. AccessibilityBusAddress takes the session's address, lets BusSockets split it
 * into sockets, and hands the first socket that connects to Ask. Ask authenticates, then sends
 * Hello and both property reads in one write, and asks GetAddress only if either property is true.
 * Connection keeps one buffer of received bytes: ReadLine takes the authentication lines from it
 * and ReadReply takes the messages that follow. Every wait goes through Wait, against one deadline
 * shared by every connection made.
 */
#include "window/session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "window/bus_messages.h"

namespace corvalet {
namespace {

using Clock = std::chrono::steady_clock;

// The session bus's addresses: the session's own, or else the socket that
// systemd's user manager makes, as libdbus looks for it. Never autolaunched.
std::string SessionBusAddresses() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') {
    return address;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative runtime directory is not used.
  if (runtime != nullptr && *runtime == '/') {
    return std::string("unix:path=") + runtime + "/bus";
  }
  return {};
}

// One connection to the session bus, every step of it within the deadline.
class Connection {
 public:
  // The deadline is an absolute time point, not a span, so each step only uses up what is left of
  // it.
  explicit Connection(Clock::time_point deadline) : deadline_(deadline) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }

  bool Open(const BusSocket& bus) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract socket's name starts after a leading NUL byte in sun_path. That byte is already
    // zero from the value-initialisation.
    const std::size_t offset = bus.abstract ? 1 : 0;
    // Leaves room for the leading NUL of an abstract name or the trailing NUL of a path. With
    // Linux's 108-byte sun_path, a 107-byte path passes but a 107-byte abstract name does not.
    if (bus.name.size() + offset >= sizeof(address.sun_path)) {
      return false;
    }
    std::memcpy(&address.sun_path[offset], bus.name.data(), bus.name.size());
    // An abstract name is counted without a trailing NUL and a path with one. For example, a
    // 10-byte abstract name gives offsetof(sun_path) + 11.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               bus.name.size() + (bus.abstract ? 0 : 1));
    // The socket is non-blocking so that connect, send and recv can return at once and be bounded
    // by Wait.
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
      return false;
    }
    // NOLINTNEXTLINE(*-reinterpret-cast): the sockets API
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      return true;
    }
    if (errno != EINPROGRESS && errno != EAGAIN) {
      return false;
    }
    int error = 0;
    socklen_t size = sizeof(error);
    // Once the socket is writable, SO_ERROR says whether the pending connect succeeded.
    return Wait(POLLOUT) && getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE.
      const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(sent));
      } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
        return false;
      } else if (!Wait(POLLOUT)) {
        return false;
      }
    }
    return true;
  }

  // The server's next line of the authentication, without its CR LF.
  std::optional<std::string> ReadLine() {
    // A server line with no CR LF in over 512 bytes ends the read.
    constexpr std::size_t kLongestLine = 512;
    for (;;) {
      const std::size_t end = received_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = received_.substr(0, end);
        // Bytes after the line stay in received_ for the next ReadLine or ReadReply.
        received_.erase(0, end + 2);
        return line;
      }
      if (received_.size() > kLongestLine || !Receive()) {
        return std::nullopt;
      }
    }
  }

  // The reply to call `serial`, passing over the messages before it.
  std::optional<BusReply> ReadReply(std::uint32_t serial) {
    for (;;) {
      const std::optional<std::size_t> length = BusMessageLength(received_);
      if (!length) {
        return std::nullopt;
      }
      // A length of 0, like a partial message, means more bytes are needed first.
      if (*length == 0 || received_.size() < *length) {
        if (!Receive()) {
          return std::nullopt;
        }
        continue;
      }
      // The qualified name reaches the free function, which this member's own name would otherwise
      // hide.
      std::optional<BusReply> reply =
          corvalet::ReadReply(std::string_view(received_).substr(0, *length));
      received_.erase(0, *length);
      // Other messages are dropped, such as Hello's reply (serial 1), signals, or a message that
      // does not parse.
      if (reply && reply->reply_serial == serial) {
        return reply;
      }
    }
  }

 private:
  bool Wait(short events) {
    for (;;) {
      // The time left is recomputed on each pass, so a poll restarted after EINTR never runs past
      // the deadline.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
      if (left.count() <= 0) {
        return false;
      }
      pollfd watched{fd_, events, 0};
      const int ready = poll(&watched, 1, static_cast<int>(left.count()));
      if (ready > 0) {
        // Only POLLERR or POLLHUP, without the requested event, counts as failure.
        return (watched.revents & events) != 0;
      }
      if (ready < 0 && errno != EINTR) {
        return false;
      }
    }
  }

  bool Receive() {
    constexpr std::size_t kPiece = 4096;
    std::array<char, kPiece> piece{};
    for (;;) {
      const ssize_t got = recv(fd_, piece.data(), piece.size(), 0);
      if (got > 0) {
        received_.append(piece.data(), static_cast<std::size_t>(got));
        // The buffer is capped at twice the longest message.
        return received_.size() <= 2 * kLongestBusMessage;
      }
      // A return of 0 means the bus closed the connection.
      if (got == 0 || (errno != EAGAIN && errno != EINTR) || !Wait(POLLIN)) {
        return false;
      }
    }
  }

  Clock::time_point deadline_;
  int fd_ = -1;
  std::string received_;
};

constexpr std::string_view kBusName = "org.a11y.Bus";
constexpr std::string_view kBusPath = "/org/a11y/bus";

BusCall PropertyGet(std::uint32_t serial, std::string_view property) {
  return {.serial = serial,
          .destination = kBusName,
          .path = kBusPath,
          .interface = "org.freedesktop.DBus.Properties",
          .member = "Get",
          .arguments = {"org.a11y.Status", property}};
}

std::optional<std::string> Ask(Connection& bus) {
  // Serials are how ReadReply matches each reply to its call.
  enum Serial : std::uint32_t { kHello = 1, kIsEnabled, kScreenReaderEnabled, kGetAddress };
  if (!bus.Send(AuthenticationRequest(getuid()))) {
    return std::nullopt;
  }
  const std::optional<std::string> line = bus.ReadLine();
  if (!line || !AuthenticationAccepted(*line)) {
    return std::nullopt;
  }
  // BEGIN and the three calls go out in a single send. Hello comes first because the bus expects
  // it before any other call.
  std::string calls(kBeginMessages);
  calls += MethodCall({.serial = kHello,
                       .destination = "org.freedesktop.DBus",
                       .path = "/org/freedesktop/DBus",
                       .interface = "org.freedesktop.DBus",
                       .member = "Hello",
                       .arguments = {}});
  calls += MethodCall(PropertyGet(kIsEnabled, "IsEnabled"));
  calls += MethodCall(PropertyGet(kScreenReaderEnabled, "ScreenReaderEnabled"));
  if (!bus.Send(calls)) {
    return std::nullopt;
  }
  bool wanted = false;
  for (std::uint32_t serial : {kIsEnabled, kScreenReaderEnabled}) {
    const std::optional<BusReply> reply = bus.ReadReply(serial);
    if (!reply) {
      return std::nullopt;
    }
    // A reply that holds no boolean counts as false. Either property being true is enough.
    wanted = wanted || ReadBooleanVariant(*reply).value_or(false);
  }
  if (!wanted) {
    return std::nullopt;
  }
  if (!bus.Send(MethodCall({.serial = kGetAddress,
                            .destination = kBusName,
                            .path = kBusPath,
                            .interface = kBusName,
                            .member = "GetAddress",
                            .arguments = {}}))) {
    return std::nullopt;
  }
  const std::optional<BusReply> reply = bus.ReadReply(kGetAddress);
  std::optional<std::string> address = reply ? ReadString(*reply) : std::nullopt;
  // An address is returned only if it names at least one socket.
  if (!address || BusSockets(*address).empty()) {
    return std::nullopt;
  }
  return address;
}

}  // namespace

std::optional<std::string> AccessibilityBusAddress(std::chrono::milliseconds deadline) {
  // The end is fixed once, so trying several sockets shares a single deadline.
  const Clock::time_point end = Clock::now() + deadline;
  for (const BusSocket& socket : BusSockets(SessionBusAddresses())) {
    Connection bus(end);
    if (bus.Open(socket)) {
      // Only the first socket that connects is asked. If asking it fails, the next socket is not
      // tried.
      return Ask(bus);
    }
  }
  return std::nullopt;
}

}  // namespace corvalet
