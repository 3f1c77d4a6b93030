/*
 * Writes and reads the D-Bus wire format as far as the program uses it. MethodCall builds
 * little-endian method calls with string and uint32 arguments. AuthenticationRequest and
 * AuthenticationAccepted carry the EXTERNAL authentication. BusMessageLength frames messages in a
 * byte stream, and ReadReply checks a return or error whole before ReadString, ReadUint32 and
 * ReadBooleanVariant take its single value. Writer and Reader count alignment from the start of
 * the bytes they hold. BusSockets and BusAddress read and write unix: addresses.
 */
#include "window/accessibility/bus_messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvalet {
namespace {

// The fixed header: endianness byte, type, flags, version, then body length, serial and the fields
// array's length, four bytes each.
constexpr std::size_t kFixedHeader = 16;
constexpr char kLittleEndian = 'l';
constexpr char kBigEndian = 'B';
constexpr std::uint8_t kMethodCall = 1;
constexpr std::uint8_t kMethodReturn = 2;
constexpr std::uint8_t kError = 3;
constexpr std::uint8_t kProtocolVersion = 1;
// The longest name, path element list or signature D-Bus allows.
constexpr std::size_t kLongestName = 255;
// The longest socket name libdbus connects to, with the abstract name's NUL.
constexpr std::size_t kLongestSocketName = 99;

// Header field codes as they appear on the wire; ReadField indexes its seen array by them, hence
// its eleven entries.
enum HeaderField : std::uint8_t {
  kInvalidField = 0,
  kPath = 1,
  kInterface = 2,
  kMember = 3,
  kErrorName = 4,
  kReplySerial = 5,
  kDestination = 6,
  kSender = 7,
  kSignature = 8,
  kUnixFds = 9,
  // A path libdbus reads as the sender's container; not among the header
  // fields the D-Bus wire format names, but checked as libdbus checks it.
  kContainerInstance = 10,
};

// The names D-Bus keeps for the connection itself, which no message on the
// wire may carry.
constexpr std::string_view kLocalPath = "/org/freedesktop/DBus/Local";
constexpr std::string_view kLocalInterface = "org.freedesktop.DBus.Local";

// Writes values at their alignment from the message's start.
class Writer {
 public:
  // Pads with zero bytes up to `alignment`, counted from this writer's first byte. A body writer
  // starts at 0 and is appended at an 8-byte boundary, so its alignment still holds inside the
  // message.
  void Align(std::size_t alignment) {
    while (bytes_.size() % alignment != 0) {
      bytes_.push_back('\0');
    }
  }
  void Byte(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  // Always little-endian, matching the 'l' that MethodCall writes first.
  void Uint32(std::uint32_t value) {
    Align(4);
    for (unsigned shift = 0; shift < 32; shift += 8) {
      Byte(static_cast<std::uint8_t>(value >> shift));
    }
  }
  // The length counts the text without its trailing NUL.
  void String(std::string_view text) {
    Uint32(static_cast<std::uint32_t>(text.size()));
    bytes_.append(text);
    bytes_.push_back('\0');
  }
  // A signature's length is one unaligned byte, followed by the text and a NUL.
  void Signature(std::string_view text) {
    Byte(static_cast<std::uint8_t>(text.size()));
    bytes_.append(text);
    bytes_.push_back('\0');
  }
  // A header field: its code, and a variant of one string-like value.
  void Field(HeaderField code, char type, std::string_view value) {
    // Each field is a structure, so it starts 8-aligned. For example kMember becomes the byte 3,
    // the signature "s", then the member name as a string.
    Align(8);
    Byte(code);
    Signature(std::string_view(&type, 1));
    if (type == 'g') {
      Signature(value);
    } else {
      String(value);
    }
  }
  // Writes in place, little-endian; at() throws if the slot lies past the bytes written.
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

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is UTF-8 as Unicode defines it: no overlong form, no
// surrogate, nothing past U+10FFFF, and (for D-Bus) no NUL.
bool IsText(std::string_view text) {
  // Walks one encoded character at a time; ASCII takes one byte.
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead == 0) {
      return false;
    }
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // The lead byte fixes the length and the smallest code point that length may carry.
    // Continuation bytes and bytes of 0xF8 and above fall to the else.
    if ((lead & 0xE0U) == 0xC0) {
      length = 2;
      code = lead & 0x1FU;
      least = 0x80;
    } else if ((lead & 0xF0U) == 0xE0) {
      length = 3;
      code = lead & 0x0FU;
      least = 0x800;
    } else if ((lead & 0xF8U) == 0xF0) {
      length = 4;
      code = lead & 0x07U;
      least = 0x10000;
    } else {
      return false;
    }
    // The sequence runs past the end of the text.
    if (text.size() - i < length) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0U) != 0x80) {
        return false;
      }
      code = (code << 6U) | (next & 0x3FU);
    }
    // Rejects overlong forms, surrogates and values past U+10FFFF. For example, C0 80 decodes to
    // 0, below the least of 0x80, and ED A0 80 decodes to 0xD800, a surrogate.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// A path: "/", or "/" and elements of [A-Za-z0-9_] joined by "/".
bool IsObjectPath(std::string_view path) {
  if (path.empty() || path[0] != '/') {
    return false;
  }
  if (path.size() == 1) {
    return true;
  }
  // For example "/a/b" passes, while "/a/" and "//a" fail on an empty element.
  bool element_empty = true;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '/') {
      if (element_empty) {
        return false;
      }
      element_empty = true;
    } else if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_') {
      element_empty = false;
    } else {
      return false;
    }
  }
  return !element_empty;
}

// Elements of [A-Za-z0-9_] (and "-" with `hyphens`) joined by dots, at least
// two, none empty, none starting with a digit unless `digit_first`.
bool IsDottedName(std::string_view name, bool hyphens, bool digit_first) {
  if (name.empty() || name.size() > kLongestName) {
    return false;
  }
  std::size_t elements = 1;
  bool element_empty = true;
  for (const char c : name) {
    if (c == '.') {
      if (element_empty) {
        return false;
      }
      ++elements;
      element_empty = true;
      continue;
    }
    // A digit is allowed only after an element's first character unless digit_first. So "org.1a"
    // fails as an interface name, but ":1.42" passes as a unique name.
    const bool allowed = IsAsciiLetter(c) || c == '_' || (hyphens && c == '-') ||
                         (IsAsciiDigit(c) && (digit_first || !element_empty));
    if (!allowed) {
      return false;
    }
    element_empty = false;
  }
  return !element_empty && elements >= 2;
}

bool IsInterfaceName(std::string_view name) { return IsDottedName(name, false, false); }

bool IsMemberName(std::string_view name) {
  // A member name has no dots and doesn't start with a digit.
  if (name.empty() || name.size() > kLongestName || IsAsciiDigit(name[0])) {
    return false;
  }
  return std::ranges::all_of(
      name, [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; });
}

bool IsBusName(std::string_view name) {
  if (name.starts_with(':')) {
    // The length check here counts the colon that substr drops; unique names allow hyphens and
    // digit-first elements.
    return name.size() <= kLongestName && IsDottedName(name.substr(1), true, true);
  }
  return IsDottedName(name, true, false);
}

// Reads one complete type at the start of `signature`, within the nesting
// D-Bus allows: 32 arrays and 32 structures deep, which bounds the
// recursion. Returns its length, or nothing.
// NOLINTNEXTLINE(misc-no-recursion): at most 64 deep
std::optional<std::size_t> CompleteType(std::string_view signature, int arrays, int structs,
                                        bool in_array = false) {
  constexpr int kDeepest = 32;
  constexpr std::string_view kBasic = "ybnqiuxtdhsog";
  if (signature.empty()) {
    return std::nullopt;
  }
  const char code = signature[0];
  // Basic types and variants take one character.
  if (kBasic.find(code) != std::string_view::npos || code == 'v') {
    return 1;
  }
  if (code == 'a') {
    if (arrays >= kDeepest) {
      return std::nullopt;
    }
    const std::optional<std::size_t> element =
        CompleteType(signature.substr(1), arrays + 1, structs, true);
    return element ? std::optional<std::size_t>(*element + 1) : std::nullopt;
  }
  if (code == '(' || code == '{') {
    const char close = code == '(' ? ')' : '}';
    if (structs >= kDeepest || (code == '{' && !in_array)) {
      return std::nullopt;
    }
    std::size_t at = 1;
    int members = 0;
    while (at < signature.size() && signature[at] != close) {
      // A dictionary entry's key must be a basic type.
      if (code == '{' && members == 0 && kBasic.find(signature[at]) == std::string_view::npos) {
        return std::nullopt;  // a dictionary's key is of a basic type
      }
      const std::optional<std::size_t> member =
          CompleteType(signature.substr(at), arrays, structs + 1);
      if (!member) {
        return std::nullopt;
      }
      at += *member;
      ++members;
    }
    // Rejects a missing close, an empty "()" and a dictionary entry without exactly two members.
    // For example, "(ii)" ends with at 3 and returns 4.
    if (at >= signature.size() || members == 0 || (code == '{' && members != 2)) {
      return std::nullopt;
    }
    return at + 1;
  }
  return std::nullopt;
}

bool IsSignature(std::string_view signature) {
  if (signature.size() > kLongestName) {
    return false;
  }
  while (!signature.empty()) {
    const std::optional<std::size_t> type = CompleteType(signature, 0, 0);
    if (!type) {
      return false;
    }
    signature.remove_prefix(*type);
  }
  return true;
}

// Reads values at their alignment from the message's start, every read
// within the bytes at hand and every padding byte zero.
class Reader {
 public:
  Reader(std::string_view bytes, bool big_endian, std::size_t at = 0)
      : bytes_(bytes), big_endian_(big_endian), at_(at) {}

  // Padding must be zero bytes within the data; running out while padding fails.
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
  // An unsigned value of `size` bytes (2, 4 or 8), in the message's order.
  std::optional<std::uint64_t> Unsigned(std::size_t size) {
    // In big-endian order the bytes are taken from the other end. For example, 01 00 00 00 reads
    // as 1 little-endian and as 0x01000000 big-endian.
    if (!Align(size) || bytes_.size() - at_ < size) {
      return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes_[at_ + (big_endian_ ? size - 1 - i : i)]);
      value |= std::uint64_t{byte} << (8 * i);
    }
    at_ += size;
    return value;
  }
  std::optional<std::uint32_t> Uint32() {
    const std::optional<std::uint64_t> value = Unsigned(4);
    return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
  }
  std::optional<bool> Boolean() {
    const std::optional<std::uint32_t> value = Uint32();
    // Only 0 and 1 are booleans; any other value makes the read fail.
    return value && *value <= 1 ? std::optional<bool>(*value == 1) : std::nullopt;
  }
  // A string: UTF-8 without NUL, and its NUL after it.
  std::optional<std::string> String() {
    const std::optional<std::uint32_t> length = Uint32();
    std::optional<std::string> text = length ? Text(*length) : std::nullopt;
    return text && IsText(*text) ? text : std::nullopt;
  }
  std::optional<std::string> ObjectPath() {
    std::optional<std::string> path = String();
    return path && IsObjectPath(*path) ? path : std::nullopt;
  }
  std::optional<std::string> Signature() {
    const std::optional<std::uint8_t> length = Byte();
    std::optional<std::string> text = length ? Text(*length) : std::nullopt;
    return text && IsSignature(*text) ? text : std::nullopt;
  }
  // A value of basic type `code` but a file descriptor, checked and passed.
  bool SkipBasic(char code) {
    // A file descriptor ('h') and every container type fall to the default and fail.
    switch (code) {
      case 'y':
        return Byte().has_value();
      case 'n':
      case 'q':
        return Unsigned(2).has_value();
      case 'b':
        return Boolean().has_value();
      case 'i':
      case 'u':
        return Uint32().has_value();
      case 'x':
      case 't':
      case 'd':
        return Unsigned(8).has_value();
      case 's':
        return String().has_value();
      case 'o':
        return ObjectPath().has_value();
      case 'g':
        return Signature().has_value();
      default:
        return false;
    }
  }
  [[nodiscard]] std::size_t at() const { return at_; }

 private:
  // `length` bytes and the NUL after them.
  std::optional<std::string> Text(std::size_t length) {
    // The `<=` leaves room for the NUL too: a length of 3 needs at least 4 bytes left, and the
    // fourth must be NUL.
    if (bytes_.size() - at_ <= length || bytes_[at_ + length] != '\0') {
      return std::nullopt;
    }
    std::string text(bytes_.substr(at_, length));
    at_ += length + 1;
    return text;
  }

  std::string_view bytes_;
  bool big_endian_;
  std::size_t at_;
};

// The first byte is 'l' or 'B'; anything else isn't a message the program reads.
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

// The header's fields, each read once and checked as its code requires.
struct Fields {
  std::optional<std::uint32_t> reply_serial;
  std::optional<std::string> sender;
  std::optional<std::string> error_name;
  std::string signature;
};

bool ReadField(Reader& reader, Fields& fields, std::array<bool, 11>& seen) {
  // Each field is 8-aligned: a code byte, then a signature that must be exactly one type code.
  const std::optional<std::uint8_t> code = reader.Align(8) ? reader.Byte() : std::nullopt;
  const std::optional<std::string> kind = code ? reader.Signature() : std::nullopt;
  if (!kind || kind->size() != 1 || *code == kInvalidField || *code == kUnixFds) {
    return false;  // (no descriptors are ever passed to the program)
  }
  const char type = (*kind)[0];
  // Codes past the known ones are passed over if their value is basic; anything else makes
  // SkipBasic fail, and so the message.
  if (*code >= seen.size()) {
    return reader.SkipBasic(type);  // a field of a later D-Bus, passed over
  }
  // A field that appears twice rejects the message.
  if (seen.at(*code)) {
    return false;
  }
  seen.at(*code) = true;
  switch (*code) {
    case kPath: {
      const std::optional<std::string> path = type == 'o' ? reader.ObjectPath() : std::nullopt;
      // Path, interface, member and destination are checked but not kept, since a reply is read
      // only for its serial, sender, error and body.
      return path && *path != kLocalPath;
    }
    case kContainerInstance:
      return type == 'o' && reader.ObjectPath().has_value();
    case kInterface: {
      const std::optional<std::string> name = type == 's' ? reader.String() : std::nullopt;
      return name && IsInterfaceName(*name) && *name != kLocalInterface;
    }
    case kMember: {
      const std::optional<std::string> name = type == 's' ? reader.String() : std::nullopt;
      return name && IsMemberName(*name);
    }
    case kErrorName:
      fields.error_name = type == 's' ? reader.String() : std::nullopt;
      return fields.error_name && IsInterfaceName(*fields.error_name);
    case kReplySerial:
      fields.reply_serial = type == 'u' ? reader.Uint32() : std::nullopt;
      // A reply serial must be present as a uint32 and non-zero.
      return fields.reply_serial && *fields.reply_serial != 0;
    case kDestination: {
      const std::optional<std::string> name = type == 's' ? reader.String() : std::nullopt;
      return name && IsBusName(*name);
    }
    case kSender:
      fields.sender = type == 's' ? reader.String() : std::nullopt;
      return fields.sender && IsBusName(*fields.sender);
    case kSignature: {
      std::optional<std::string> signature = type == 'g' ? reader.Signature() : std::nullopt;
      if (!signature) {
        return false;
      }
      fields.signature = std::move(*signature);
      return true;
    }
    default:
      return false;
  }
}

// Whether `body` is of one of the shapes the program reads, whole.
bool ReadableBody(const std::string& signature, std::string_view body, bool big_endian) {
  // Only an empty body, one string, one uint32, or a variant holding a boolean is accepted, and
  // the read must end exactly at the body's end.
  Reader reader(body, big_endian);
  bool read = false;
  if (signature.empty()) {
    read = true;
  } else if (signature == "s") {
    read = reader.String().has_value();
  } else if (signature == "u") {
    read = reader.Uint32().has_value();
  } else if (signature == "v") {
    const std::optional<std::string> kind = reader.Signature();
    read = kind && *kind == "b" && reader.Boolean().has_value();
  }
  return read && reader.at() == body.size();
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
  // Undoes %XX escapes: "%2F" becomes "/", while "%2" at the end or "%zz" makes the value
  // unreadable.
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
  std::string signature;
  Writer body;
  for (const auto& argument : call.arguments) {
    // The body is written first, so its length and signature are known when the header is written.
    if (const auto* text = std::get_if<std::string_view>(&argument)) {
      signature.push_back('s');
      body.String(*text);
    } else {
      signature.push_back('u');
      body.Uint32(std::get<std::uint32_t>(argument));
    }
  }
  Writer message;
  message.Byte(static_cast<std::uint8_t>(kLittleEndian));
  message.Byte(kMethodCall);
  message.Byte(0);
  message.Byte(kProtocolVersion);
  message.Uint32(static_cast<std::uint32_t>(body.size()));
  message.Uint32(call.serial);
  // A placeholder, patched once the fields are written.
  message.Uint32(0);  // the fields' length, written once they are
  message.Field(kPath, 'o', call.path);
  message.Field(kInterface, 's', call.interface);
  message.Field(kMember, 's', call.member);
  message.Field(kDestination, 's', call.destination);
  if (!signature.empty()) {
    message.Field(kSignature, 'g', signature);
  }
  // Offset 12 is the fields-length slot; the value runs from the end of the fixed header to the
  // end of the last field, not counting the padding added next.
  message.PatchUint32(12, static_cast<std::uint32_t>(message.size() - kFixedHeader));
  // The body starts at the next 8-byte boundary.
  message.Align(8);
  message.bytes().append(body.bytes());
  return message.bytes();
}

std::string AuthenticationRequest(unsigned uid) {
  constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  // The leading NUL byte opens the authentication. The uid is sent as its decimal digits, each as
  // two hex digits: uid 1000 becomes "31303030".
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

bool AuthenticationAccepted(std::string_view line) {
  constexpr std::size_t kGuidDigits = 32;
  // Exactly "OK " followed by 32 hex digits, 35 characters in all.
  if (!line.starts_with("OK ") || line.size() != 3 + kGuidDigits) {
    return false;
  }
  return std::ranges::all_of(line.substr(3), [](char c) { return HexDigit(c).has_value(); });
}

std::optional<std::size_t> BusMessageLength(std::string_view bytes) {
  if (bytes.empty()) {
    // Zero means more bytes are needed, as here and below 16 bytes; nothing means the bytes can't
    // begin a message.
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
  // Capping each length before adding them keeps the sum from wrapping.
  if (!body || !fields || *body > kLongestBusMessage || *fields > kLongestBusMessage) {
    return std::nullopt;
  }
  // The fields are padded to 8 bytes. For example, a fields length of 61 gives 16 + 61 = 77,
  // rounded to 80; with a body of 5 the message is 85 bytes.
  const std::size_t header = (kFixedHeader + *fields + 7) / 8 * 8;
  const std::size_t length = header + *body;
  if (length > kLongestBusMessage) {
    return std::nullopt;
  }
  return length;
}

std::optional<BusReply> ReadReply(std::string_view message) {
  const std::optional<std::size_t> length = BusMessageLength(message);
  // `message` must be exactly one whole message.
  if (!length || *length == 0 || *length != message.size()) {
    return std::nullopt;
  }
  // BusMessageLength already checked the first byte, so BigEndian has a value here.
  const bool big_endian = *BigEndian(message);
  const auto type = static_cast<std::uint8_t>(message[1]);
  // Only method returns (2) and errors (3) are replies.
  if ((type != kMethodReturn && type != kError) ||
      static_cast<std::uint8_t>(message[3]) != kProtocolVersion) {
    return std::nullopt;
  }
  Reader reader(message, big_endian, 4);
  // These three reads already succeeded in BusMessageLength, so each has a value.
  const std::uint32_t body_length = *reader.Uint32();
  const std::uint32_t serial = *reader.Uint32();
  const std::size_t fields_end = kFixedHeader + *reader.Uint32();
  if (serial == 0) {
    return std::nullopt;
  }
  Fields fields;
  std::array<bool, 11> seen{};
  while (reader.at() < fields_end) {
    if (!ReadField(reader, fields, seen)) {
      return std::nullopt;
    }
  }
  // The fields must end exactly at fields_end, be followed by zero padding, and leave exactly
  // body_length bytes. A reply serial must be present, and an error name exactly when the type is
  // an error.
  if (reader.at() != fields_end || !reader.Align(8) ||
      message.size() - reader.at() != body_length || !fields.reply_serial ||
      (type == kError) != fields.error_name.has_value()) {
    return std::nullopt;
  }
  const std::string_view body = message.substr(reader.at());
  if (!ReadableBody(fields.signature, body, big_endian)) {
    return std::nullopt;
  }
  BusReply reply;
  reply.reply_serial = *fields.reply_serial;
  reply.error = type == kError;
  // A missing sender becomes empty, which matches neither the bus daemon's name nor a unique name.
  reply.sender = fields.sender.value_or("");
  reply.signature = std::move(fields.signature);
  reply.body = std::string(body);
  reply.big_endian = big_endian;
  return reply;
}

std::optional<bool> ReadBooleanVariant(const BusReply& reply) {
  // Errors and any body other than a variant holding a boolean read as nothing.
  if (reply.error || reply.signature != "v") {
    return std::nullopt;
  }
  Reader reader(reply.body, reply.big_endian);
  const std::optional<std::string> kind = reader.Signature();
  const std::optional<bool> value = kind && *kind == "b" ? reader.Boolean() : std::nullopt;
  if (!value || reader.at() != reply.body.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> ReadString(const BusReply& reply) {
  // Errors and any body other than one string read as nothing.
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

std::optional<std::uint32_t> ReadUint32(const BusReply& reply) {
  // Errors and any body other than one uint32 read as nothing.
  if (reply.error || reply.signature != "u") {
    return std::nullopt;
  }
  Reader reader(reply.body, reply.big_endian);
  const std::optional<std::uint32_t> value = reader.Uint32();
  if (!value || reader.at() != reply.body.size()) {
    return std::nullopt;
  }
  return value;
}

// Unique names are those the bus assigns, starting with ':'.
bool IsUniqueBusName(std::string_view name) { return name.starts_with(':') && IsBusName(name); }

std::vector<BusSocket> BusSockets(std::string_view addresses) {
  std::vector<BusSocket> sockets;
  while (!addresses.empty()) {
    // Addresses are separated by ';', and each is read on its own.
    const std::size_t end = addresses.find(';');
    const std::string_view address = addresses.substr(0, end);
    addresses = end == std::string_view::npos ? std::string_view() : addresses.substr(end + 1);
    // Transports other than unix: are passed over.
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
      // Other keys, such as guid, are ignored.
      if (key != "path" && key != "abstract") {
        continue;
      }
      std::optional<std::string> name = Unescape(pair.substr(equals + 1));
      // A bad escape, an empty name, an embedded NUL, or a second path or abstract key makes this
      // address unreadable.
      if (!name || name->empty() || name->find('\0') != std::string::npos || socket) {
        readable = false;
        break;
      }
      socket = BusSocket{key == "abstract", std::move(*name)};
    }
    // A path must be absolute, and an abstract name counts its leading NUL against the limit of
    // 99. For example, "unix:path=/a,guid=x" yields one socket, while "unix:path=/a,abstract=b"
    // yields none.
    if (readable && socket && (socket->abstract || socket->name.starts_with('/')) &&
        socket->name.size() + (socket->abstract ? 1 : 0) <= kLongestSocketName) {
      sockets.push_back(std::move(*socket));
    }
  }
  return sockets;
}

std::string BusAddress(const BusSocket& socket) {
  constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  // Bytes outside letters, digits and these characters are written as %XX; a space becomes "%20".
  constexpr std::string_view kPlain = "-_/.\\*";
  std::string address = socket.abstract ? "unix:abstract=" : "unix:path=";
  for (const char c : socket.name) {
    if (IsAsciiLetter(c) || IsAsciiDigit(c) || kPlain.find(c) != std::string_view::npos) {
      address.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      address.push_back('%');
      address.push_back(kHex.at(byte >> 4U));
      address.push_back(kHex.at(byte & 0xFU));
    }
  }
  return address;
}

}  // namespace corvalet
