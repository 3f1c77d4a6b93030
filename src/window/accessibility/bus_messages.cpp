#include "window/accessibility/bus_messages.h"

#include <array>

namespace corvalet {
namespace {

constexpr std::size_t kFixedHeader = 16;
constexpr char kLittleEndian = 'l';
constexpr char kBigEndian = 'B';
constexpr std::uint8_t kMethodCall = 1;
constexpr std::uint8_t kMethodReturn = 2;
constexpr std::uint8_t kError = 3;
constexpr std::uint8_t kProtocolVersion = 1;

enum HeaderField : std::uint8_t {
  kPath = 1,
  kInterface = 2,
  kMember = 3,
  kReplySerial = 5,
  kDestination = 6,
  kSignature = 8,
};

// Writes values at their alignment from the message's start.
class Writer {
 public:
  void Align(std::size_t alignment) {
    while (bytes_.size() % alignment != 0) {
      bytes_.push_back('\0');
    }
  }
  void Byte(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void Uint32(std::uint32_t value) {
    Align(4);
    for (unsigned shift = 0; shift < 32; shift += 8) {
      Byte(static_cast<std::uint8_t>(value >> shift));
    }
  }
  void String(std::string_view text) {
    Uint32(static_cast<std::uint32_t>(text.size()));
    bytes_.append(text);
    bytes_.push_back('\0');
  }
  void Signature(std::string_view text) {
    Byte(static_cast<std::uint8_t>(text.size()));
    bytes_.append(text);
    bytes_.push_back('\0');
  }
  // A header field: its code, and a variant of one string-like value.
  void Field(HeaderField code, char type, std::string_view value) {
    Align(8);
    Byte(code);
    Signature(std::string_view(&type, 1));
    if (type == 'g') {
      Signature(value);
    } else {
      String(value);
    }
  }
  void PatchUint32(std::size_t at, std::uint32_t value) {
    for (unsigned i = 0; i < 4; ++i) {
      bytes_.at(at + i) = static_cast<char>(value >> (8 * i));
    }
  }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// Reads values at their alignment from the message's start, every read
// within the bytes at hand.
class Reader {
 public:
  Reader(std::string_view bytes, bool big_endian, std::size_t at = 0)
      : bytes_(bytes), big_endian_(big_endian), at_(at) {}

  bool Align(std::size_t alignment) {
    while (at_ % alignment != 0) {
      if (at_ >= bytes_.size() || bytes_[at_] != '\0') {
        return false;
      }
      ++at_;
    }
    return true;
  }
  std::optional<std::uint8_t> Byte() {
    if (at_ >= bytes_.size()) {
      return std::nullopt;
    }
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  std::optional<std::uint32_t> Uint32() {
    if (!Align(4) || bytes_.size() - at_ < 4) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes_[at_ + (big_endian_ ? 3 - i : i)]);
      value |= std::uint32_t{byte} << (8 * i);
    }
    at_ += 4;
    return value;
  }
  std::optional<std::string> String() {
    const std::optional<std::uint32_t> length = Uint32();
    return length ? Text(*length) : std::nullopt;
  }
  std::optional<std::string> Signature() {
    const std::optional<std::uint8_t> length = Byte();
    return length ? Text(*length) : std::nullopt;
  }
  [[nodiscard]] std::size_t at() const { return at_; }

 private:
  // `length` bytes and the NUL after them, which they may not hold.
  std::optional<std::string> Text(std::size_t length) {
    if (bytes_.size() - at_ <= length || bytes_[at_ + length] != '\0') {
      return std::nullopt;
    }
    std::string text(bytes_.substr(at_, length));
    if (text.find('\0') != std::string::npos) {
      return std::nullopt;
    }
    at_ += length + 1;
    return text;
  }

  std::string_view bytes_;
  bool big_endian_;
  std::size_t at_;
};

std::optional<bool> BigEndian(std::string_view bytes) {
  if (bytes.empty()) {
    return std::nullopt;
  }
  if (bytes[0] == kLittleEndian) {
    return false;
  }
  if (bytes[0] == kBigEndian) {
    return true;
  }
  return std::nullopt;
}

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return std::nullopt;
}

// A value of an address, its %XX escapes undone.
std::optional<std::string> Unescape(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      text.push_back(value[i]);
      continue;
    }
    if (value.size() - i < 3) {
      return std::nullopt;
    }
    const std::optional<int> high = HexDigit(value[i + 1]);
    const std::optional<int> low = HexDigit(value[i + 2]);
    if (!high || !low) {
      return std::nullopt;
    }
    text.push_back(static_cast<char>(*high * 16 + *low));
    i += 2;
  }
  return text;
}

}  // namespace

std::string MethodCall(const BusCall& call) {
  std::string signature(call.arguments.size(), 's');
  Writer body;
  for (std::string_view argument : call.arguments) {
    body.String(argument);
  }
  Writer message;
  message.Byte(static_cast<std::uint8_t>(kLittleEndian));
  message.Byte(kMethodCall);
  message.Byte(0);
  message.Byte(kProtocolVersion);
  message.Uint32(static_cast<std::uint32_t>(body.size()));
  message.Uint32(call.serial);
  message.Uint32(0);  // the fields' length, written once they are
  message.Field(kPath, 'o', call.path);
  message.Field(kInterface, 's', call.interface);
  message.Field(kMember, 's', call.member);
  message.Field(kDestination, 's', call.destination);
  if (!signature.empty()) {
    message.Field(kSignature, 'g', signature);
  }
  message.PatchUint32(12, static_cast<std::uint32_t>(message.size() - kFixedHeader));
  message.Align(8);
  message.bytes().append(body.bytes());
  return message.bytes();
}

std::string AuthenticationRequest(unsigned uid) {
  constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string request(1, '\0');
  request += "AUTH EXTERNAL ";
  for (char digit : std::to_string(uid)) {
    const auto byte = static_cast<unsigned char>(digit);
    request.push_back(kHex.at(byte >> 4U));
    request.push_back(kHex.at(byte & 0xFU));
  }
  request += "\r\n";
  return request;
}

bool AuthenticationAccepted(std::string_view line) { return line.starts_with("OK "); }

std::optional<std::size_t> BusMessageLength(std::string_view bytes) {
  if (bytes.empty()) {
    return 0;
  }
  const std::optional<bool> big_endian = BigEndian(bytes);
  if (!big_endian) {
    return std::nullopt;
  }
  if (bytes.size() < kFixedHeader) {
    return 0;
  }
  Reader reader(bytes, *big_endian, 4);
  const std::optional<std::uint32_t> body = reader.Uint32();
  reader.Uint32();
  const std::optional<std::uint32_t> fields = reader.Uint32();
  if (!body || !fields || *body > kLongestBusMessage || *fields > kLongestBusMessage) {
    return std::nullopt;
  }
  const std::size_t header = (kFixedHeader + *fields + 7) / 8 * 8;
  const std::size_t length = header + *body;
  if (length > kLongestBusMessage) {
    return std::nullopt;
  }
  return length;
}

std::optional<BusReply> ReadReply(std::string_view message) {
  const std::optional<std::size_t> length = BusMessageLength(message);
  if (!length || *length == 0 || *length != message.size()) {
    return std::nullopt;
  }
  const bool big_endian = *BigEndian(message);
  const auto type = static_cast<std::uint8_t>(message[1]);
  if ((type != kMethodReturn && type != kError) ||
      static_cast<std::uint8_t>(message[3]) != kProtocolVersion) {
    return std::nullopt;
  }
  Reader reader(message, big_endian, 4);
  const std::uint32_t body_length = *reader.Uint32();
  reader.Uint32();
  const std::size_t fields_end = kFixedHeader + *reader.Uint32();
  BusReply reply;
  reply.error = type == kError;
  reply.big_endian = big_endian;
  bool answered = false;
  while (reader.at() < fields_end) {
    const std::optional<std::uint8_t> code = reader.Align(8) ? reader.Byte() : std::nullopt;
    const std::optional<std::string> kind = code ? reader.Signature() : std::nullopt;
    if (!kind || kind->size() != 1) {
      return std::nullopt;
    }
    switch ((*kind)[0]) {
      case 'y':
        if (!reader.Byte()) {
          return std::nullopt;
        }
        break;
      case 'b':
      case 'i':
      case 'u': {
        const std::optional<std::uint32_t> value = reader.Uint32();
        if (!value) {
          return std::nullopt;
        }
        if (*code == kReplySerial && (*kind)[0] == 'u') {
          reply.reply_serial = *value;
          answered = true;
        }
        break;
      }
      case 's':
      case 'o':
        if (!reader.String()) {
          return std::nullopt;
        }
        break;
      case 'g': {
        std::optional<std::string> signature = reader.Signature();
        if (!signature) {
          return std::nullopt;
        }
        if (*code == kSignature) {
          reply.signature = std::move(*signature);
        }
        break;
      }
      default:
        return std::nullopt;
    }
  }
  if (!answered || reader.at() != fields_end || !reader.Align(8) ||
      message.size() - reader.at() != body_length) {
    return std::nullopt;
  }
  reply.body = std::string(message.substr(reader.at()));
  return reply;
}

std::optional<bool> ReadBooleanVariant(const BusReply& reply) {
  if (reply.error || reply.signature != "v") {
    return std::nullopt;
  }
  Reader reader(reply.body, reply.big_endian);
  const std::optional<std::string> kind = reader.Signature();
  const std::optional<std::uint32_t> value = kind && *kind == "b" ? reader.Uint32() : std::nullopt;
  if (!value || *value > 1 || reader.at() != reply.body.size()) {
    return std::nullopt;
  }
  return *value == 1;
}

std::optional<std::string> ReadString(const BusReply& reply) {
  if (reply.error || reply.signature != "s") {
    return std::nullopt;
  }
  Reader reader(reply.body, reply.big_endian);
  std::optional<std::string> text = reader.String();
  if (!text || reader.at() != reply.body.size()) {
    return std::nullopt;
  }
  return text;
}

std::vector<BusSocket> BusSockets(std::string_view addresses) {
  std::vector<BusSocket> sockets;
  while (!addresses.empty()) {
    const std::size_t end = addresses.find(';');
    const std::string_view address = addresses.substr(0, end);
    addresses = end == std::string_view::npos ? std::string_view() : addresses.substr(end + 1);
    if (!address.starts_with("unix:")) {
      continue;
    }
    std::string_view keys = address.substr(5);
    std::optional<BusSocket> socket;
    bool readable = true;
    while (!keys.empty()) {
      const std::size_t comma = keys.find(',');
      const std::string_view pair = keys.substr(0, comma);
      keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
      const std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) {
        readable = false;
        break;
      }
      const std::string_view key = pair.substr(0, equals);
      if (key != "path" && key != "abstract") {
        continue;
      }
      std::optional<std::string> name = Unescape(pair.substr(equals + 1));
      if (!name || name->empty() || name->find('\0') != std::string::npos || socket) {
        readable = false;
        break;
      }
      socket = BusSocket{key == "abstract", std::move(*name)};
    }
    if (readable && socket && (socket->abstract || socket->name.starts_with('/'))) {
      sockets.push_back(std::move(*socket));
    }
  }
  return sockets;
}

}  // namespace corvalet
