#include "window/accessibility/session_bus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "window/accessibility/bus_messages.h"

namespace corvalet {
namespace {

// The session bus's addresses: the session's own, or else the socket that
// systemd's user manager makes, as libdbus looks for it. Never autolaunched.
std::string SessionBusAddresses() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') {
    return address;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') {
    return std::string("unix:path=") + runtime + "/bus";
  }
  return {};
}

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

constexpr std::string_view kBusName = "org.a11y.Bus";
constexpr std::string_view kBusPath = "/org/a11y/bus";
enum Serial : std::uint32_t { kHello = 1, kIsEnabled, kScreenReaderEnabled, kGetAddress };

BusCall PropertyGet(std::uint32_t serial, std::string_view property) {
  return {.serial = serial,
          .destination = kBusName,
          .path = kBusPath,
          .interface = "org.freedesktop.DBus.Properties",
          .member = "Get",
          .arguments = {"org.a11y.Status", property}};
}

// The authentication's line, once all of it is in.
std::optional<std::string> TakeLine(std::string& received) {
  const std::size_t end = received.find("\r\n");
  if (end == std::string::npos) {
    return std::nullopt;
  }
  std::string line = received.substr(0, end);
  received.erase(0, end + 2);
  return line;
}

}  // namespace

AccessibilityQuestion::~AccessibilityQuestion() { Settle(); }

bool AccessibilityQuestion::Ask() {
  for (const BusSocket& socket : BusSockets(SessionBusAddresses())) {
    fd_ = Connect(socket);
    if (fd_ >= 0) {
      step_ = Step::kAuthentication;
      return Send(AuthenticationRequest(getuid())) || Settle();
    }
  }
  return false;
}

// The few words sent at each step fit a fresh socket's buffer: one that
// can't take them at once is given up.
bool AccessibilityQuestion::Send(const std::string& bytes) const {
  const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return sent == static_cast<ssize_t>(bytes.size());
}

bool AccessibilityQuestion::Settle(std::optional<std::string> address) {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (step_ != Step::kSettled) {
    step_ = Step::kSettled;
    address_ = std::move(address);
  }
  return false;
}

void AccessibilityQuestion::GiveUp() { Settle(); }

bool AccessibilityQuestion::Read() {
  constexpr std::size_t kLongestLine = 512;
  std::array<char, 4096> piece{};
  for (;;) {
    const ssize_t got = recv(fd_, piece.data(), piece.size(), 0);
    if (got > 0) {
      received_.append(piece.data(), static_cast<std::size_t>(got));
      if (received_.size() > 2 * kLongestBusMessage) {
        Settle();
        return true;
      }
      continue;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got == 0 || errno != EAGAIN) {
      Settle();  // hung up, or failed
      return true;
    }
    break;
  }
  if (step_ == Step::kAuthentication) {
    const std::optional<std::string> line = TakeLine(received_);
    if (!line) {
      if (received_.size() > kLongestLine) {
        Settle();
      }
      return step_ == Step::kSettled;
    }
    std::string calls(kBeginMessages);
    calls += MethodCall({.serial = kHello,
                         .destination = "org.freedesktop.DBus",
                         .path = "/org/freedesktop/DBus",
                         .interface = "org.freedesktop.DBus",
                         .member = "Hello",
                         .arguments = {}});
    calls += MethodCall(PropertyGet(kIsEnabled, "IsEnabled"));
    calls += MethodCall(PropertyGet(kScreenReaderEnabled, "ScreenReaderEnabled"));
    if (!AuthenticationAccepted(*line) || !Send(calls)) {
      Settle();
      return true;
    }
    step_ = Step::kStatus;
  }
  // The replies, in whatever order they come, passing over the others.
  for (;;) {
    const std::optional<std::size_t> length = BusMessageLength(received_);
    if (!length) {
      Settle();
      return true;
    }
    if (*length == 0 || received_.size() < *length) {
      return false;
    }
    const std::optional<BusReply> reply = ReadReply(std::string_view(received_).substr(0, *length));
    received_.erase(0, *length);
    if (!reply) {
      continue;
    }
    if (step_ == Step::kStatus &&
        (reply->reply_serial == kIsEnabled || reply->reply_serial == kScreenReaderEnabled)) {
      wanted_ = wanted_ || ReadBooleanVariant(*reply).value_or(false);
      if (++status_replies_ < 2) {
        continue;
      }
      if (!wanted_ || !Send(MethodCall({.serial = kGetAddress,
                                        .destination = kBusName,
                                        .path = kBusPath,
                                        .interface = kBusName,
                                        .member = "GetAddress",
                                        .arguments = {}}))) {
        Settle();
        return true;
      }
      step_ = Step::kAddress;
    } else if (step_ == Step::kAddress && reply->reply_serial == kGetAddress) {
      std::optional<std::string> address = ReadString(*reply);
      if (address && BusSockets(*address).empty()) {
        address.reset();
      }
      Settle(std::move(address));
      return true;
    }
  }
}

}  // namespace corvalet
