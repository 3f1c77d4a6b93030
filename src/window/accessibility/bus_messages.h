// The D-Bus messages the program exchanges with a message bus: method calls
// written in the wire format, and replies read from it, every length,
// offset, name and string checked as D-Bus requires; the lines of the
// authentication; and the addresses a bus listens at, read and written as
// D-Bus writes them. A reply is read only in the few shapes the program asks
// for, and only when libdbus would take it too (tests/fuzz/ holds the two to
// each other). Pure: bus_conversation.h holds the exchanges, session_bus.h
// does the talking.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_BUS_MESSAGES_H_
#define CORVALET_WINDOW_ACCESSIBILITY_BUS_MESSAGES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvalet {

// The longest message read: the replies asked for are a few dozen bytes.
inline constexpr std::size_t kLongestBusMessage = std::size_t{64} << 10U;

// The bus's own name, which only the bus writes as a sender.
inline constexpr std::string_view kBusDaemonName = "org.freedesktop.DBus";

// A method call whose arguments, if any, are strings and uint32s.
struct BusCall {
  std::uint32_t serial = 0;
  std::string_view destination;
  std::string_view path;
  std::string_view interface;
  std::string_view member;
  std::vector<std::variant<std::string_view, std::uint32_t>> arguments;
};

// The call in the wire format, little-endian.
std::string MethodCall(const BusCall& call);

// The client's half of the SASL exchange: the NUL, then EXTERNAL
// authentication as the user `uid`; and the line that starts the messages.
std::string AuthenticationRequest(unsigned uid);
inline constexpr std::string_view kBeginMessages = "BEGIN\r\n";
// Whether the server's line (without its CR LF) accepts the authentication:
// "OK" and the server's GUID, 32 hex digits.
bool AuthenticationAccepted(std::string_view line);

// How long the message at the start of `bytes` is: 0 while its length can't
// be told yet, nothing when it is no message or longer than
// kLongestBusMessage.
std::optional<std::size_t> BusMessageLength(std::string_view bytes);

// A reply to a call of this program's.
struct BusReply {
  std::uint32_t reply_serial = 0;
  bool error = false;
  // The connection that sent it, as the bus wrote it; empty when the
  // message names none.
  std::string sender;
  std::string signature;
  std::string body;
  bool big_endian = false;
};

// `message` (whole, as BusMessageLength measured it) read as a method's
// return or error. Nothing for a signal or a call, for a message that is not
// well formed, and for one whose body is of another shape than the program
// reads: nothing, one string, one uint32, or one variant of a boolean.
std::optional<BusReply> ReadReply(std::string_view message);
// The body of a return that is a variant of a boolean (Properties.Get).
std::optional<bool> ReadBooleanVariant(const BusReply& reply);
// The body of a return that is one string, or one uint32.
std::optional<std::string> ReadString(const BusReply& reply);
std::optional<std::uint32_t> ReadUint32(const BusReply& reply);

// Whether `name` is a connection's unique name on a bus (":1.42").
bool IsUniqueBusName(std::string_view name);

// A Unix socket a bus listens at: a path, or a name in the abstract
// namespace.
struct BusSocket {
  bool abstract = false;
  std::string name;

  friend bool operator==(const BusSocket&, const BusSocket&) = default;
};

// The Unix sockets of a D-Bus address list ("unix:path=/run/user/1000/bus"),
// in order, as libdbus reaches them: an absolute path or an abstract name,
// of at most 99 bytes with the abstract name's leading NUL. Other
// transports, and entries that can't be read, are left out.
std::vector<BusSocket> BusSockets(std::string_view addresses);

// The address of `socket` alone, its value escaped as D-Bus escapes it:
// every byte but [-0-9A-Za-z_/.\*] as %XX.
std::string BusAddress(const BusSocket& socket);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_BUS_MESSAGES_H_
