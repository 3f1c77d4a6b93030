// The few D-Bus messages the program exchanges with the session bus to learn
// whether accessibility is on, and the addresses it may reach the bus at:
// method calls written in the wire format, and replies read from it, every
// length and offset checked against the bytes at hand. Pure: session_bus.h
// does the talking.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_BUS_MESSAGES_H_
#define CORVALET_WINDOW_ACCESSIBILITY_BUS_MESSAGES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalet {

// The longest message read: the replies asked for are a few dozen bytes.
inline constexpr std::size_t kLongestBusMessage = std::size_t{64} << 10U;

// A method call whose arguments, if any, are all strings.
struct BusCall {
  std::uint32_t serial = 0;
  std::string_view destination;
  std::string_view path;
  std::string_view interface;
  std::string_view member;
  std::vector<std::string_view> arguments;
};

// The call in the wire format, little-endian.
std::string MethodCall(const BusCall& call);

// The client's half of the SASL exchange: the NUL, then EXTERNAL
// authentication as the user `uid`; and the line that starts the messages.
std::string AuthenticationRequest(unsigned uid);
inline constexpr std::string_view kBeginMessages = "BEGIN\r\n";
// Whether the server's line (without its CR LF) accepts the authentication.
bool AuthenticationAccepted(std::string_view line);

// How long the message at the start of `bytes` is: 0 while its length can't
// be told yet, nothing when it is no message or longer than
// kLongestBusMessage.
std::optional<std::size_t> BusMessageLength(std::string_view bytes);

// A reply to a call of this program's.
struct BusReply {
  std::uint32_t reply_serial = 0;
  bool error = false;
  std::string signature;
  std::string body;
  bool big_endian = false;
};

// `message` (whole, as BusMessageLength measured it) read as a method's
// return or error; nothing for a signal, a call, or a message that is not
// well formed.
std::optional<BusReply> ReadReply(std::string_view message);
// The body of a reply to Properties.Get of a boolean.
std::optional<bool> ReadBooleanVariant(const BusReply& reply);
// The body of a reply that is one string.
std::optional<std::string> ReadString(const BusReply& reply);

// A Unix socket a bus listens at: a path, or a name in the abstract
// namespace.
struct BusSocket {
  bool abstract = false;
  std::string name;

  friend bool operator==(const BusSocket&, const BusSocket&) = default;
};

// The Unix sockets of a D-Bus address list ("unix:path=/run/user/1000/bus"),
// in order; other transports, and entries that can't be read, are left out.
std::vector<BusSocket> BusSockets(std::string_view addresses);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_BUS_MESSAGES_H_
