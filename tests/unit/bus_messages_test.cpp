#include "window/accessibility/bus_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace corvalet {
namespace {

// Messages as a bus sends them, in either byte order, written here from the
// wire format's rules.
class Message {
 public:
  explicit Message(bool big_endian) : big_endian_(big_endian) {}

  Message& Align(std::size_t alignment) {
    while (bytes_.size() % alignment != 0) {
      bytes_.push_back('\0');
    }
    return *this;
  }
  Message& Byte(std::uint8_t value) {
    bytes_.push_back(static_cast<char>(value));
    return *this;
  }
  Message& Uint32(std::uint32_t value) {
    Align(4);
    for (unsigned i = 0; i < 4; ++i) {
      Byte(static_cast<std::uint8_t>(value >> (8 * (big_endian_ ? 3 - i : i))));
    }
    return *this;
  }
  Message& String(const std::string& text) {
    Uint32(static_cast<std::uint32_t>(text.size()));
    bytes_ += text;
    return Byte(0);
  }
  Message& Signature(const std::string& text) {
    Byte(static_cast<std::uint8_t>(text.size()));
    bytes_ += text;
    return Byte(0);
  }
  std::string& bytes() { return bytes_; }

 private:
  bool big_endian_;
  std::string bytes_;
};

constexpr std::uint8_t kReturn = 2;
constexpr std::uint8_t kError = 3;
constexpr std::uint8_t kSignal = 4;

// A reply of `type` to call `serial`, from the bus, with `body` (written
// from offset 0, as the body starts at a multiple of 8) of `signature`.
std::string Reply(bool big_endian, std::uint8_t type, std::uint32_t serial,
                  const std::string& signature, const std::string& body) {
  Message message(big_endian);
  message.Byte(big_endian ? 'B' : 'l').Byte(type).Byte(1).Byte(1);
  message.Uint32(static_cast<std::uint32_t>(body.size())).Uint32(7).Uint32(0);
  message.Align(8).Byte(5).Signature("u").Uint32(serial);
  message.Align(8).Byte(7).Signature("s").String(":1.0");
  if (!signature.empty()) {
    message.Align(8).Byte(8).Signature("g").Signature(signature);
  }
  const auto fields = static_cast<std::uint32_t>(message.bytes().size() - 16);
  Message length(big_endian);
  length.Uint32(fields);
  message.bytes().replace(12, 4, length.bytes());
  message.Align(8);
  return message.bytes() + body;
}

std::string BooleanVariant(bool big_endian, std::uint32_t value) {
  Message body(big_endian);
  body.Signature("b").Uint32(value);
  return body.bytes();
}

std::string StringBody(bool big_endian, const std::string& text) {
  Message body(big_endian);
  body.String(text);
  return body.bytes();
}

struct ReplyCase {
  const char* name;
  std::string message;
  // What is read: nothing when the message is refused; else its serial, and
  // its boolean and string, if it holds one.
  std::optional<std::uint32_t> serial;
  std::optional<bool> boolean;
  std::optional<std::string> text;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

std::string Cut(const std::string& message, std::size_t size) { return message.substr(0, size); }

std::string WithByte(std::string message, std::size_t at, char value) {
  message.at(at) = value;
  return message;
}

const std::string kTrue = Reply(false, kReturn, 2, "v", BooleanVariant(false, 1));

class ReadReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReadReplyTest, ReadsWhatTheMessageHolds) {
  const ReplyCase& c = GetParam();
  const std::optional<std::size_t> length = BusMessageLength(c.message);
  const std::optional<BusReply> reply =
      length && *length == c.message.size() ? ReadReply(c.message) : std::nullopt;
  ASSERT_EQ(reply.has_value(), c.serial.has_value());
  if (reply) {
    EXPECT_EQ(reply->reply_serial, *c.serial);
    EXPECT_EQ(ReadBooleanVariant(*reply), c.boolean);
    EXPECT_EQ(ReadString(*reply), c.text);
  }
}

// clang-format off
const ReplyCase kReplyCases[] = {
    {"TrueLittleEndian", kTrue, 2, true, std::nullopt},
    {"FalseBigEndian", Reply(true, kReturn, 3, "v", BooleanVariant(true, 0)), 3, false, std::nullopt},
    {"StringLittleEndian", Reply(false, kReturn, 4, "s", StringBody(false, "unix:path=/run/a11y")),
     4, std::nullopt, "unix:path=/run/a11y"},
    {"StringBigEndian", Reply(true, kReturn, 4, "s", StringBody(true, "unix:abstract=x")),
     4, std::nullopt, "unix:abstract=x"},
    {"ErrorHoldsNoAnswer", Reply(false, kError, 2, "s", StringBody(false, "no such name")),
     2, std::nullopt, std::nullopt},
    {"BooleanOfTwo", Reply(false, kReturn, 2, "v", BooleanVariant(false, 2)), 2, std::nullopt, std::nullopt},
    {"VariantOfAString", Reply(false, kReturn, 2, "v", [] {
       Message body(false);
       body.Signature("s").String("1");
       return body.bytes();
     }()), 2, std::nullopt, std::nullopt},
    {"StringWithANul", Reply(false, kReturn, 4, "s", StringBody(false, std::string("a\0b", 3))),
     4, std::nullopt, std::nullopt},
    {"BodyOneByteShort", Cut(kTrue, kTrue.size() - 1), std::nullopt, std::nullopt, std::nullopt},
    {"SignalIsNoReply", Reply(false, kSignal, 2, "v", BooleanVariant(false, 1)),
     std::nullopt, std::nullopt, std::nullopt},
    {"UnknownByteOrder", WithByte(kTrue, 0, 'x'), std::nullopt, std::nullopt, std::nullopt},
    {"OtherProtocolVersion", WithByte(kTrue, 3, 2), std::nullopt, std::nullopt, std::nullopt},
    {"PaddingNotZero", WithByte(kTrue, 38, 'x'), std::nullopt, std::nullopt, std::nullopt},
    {"FieldOfAnUnknownKind", WithByte(kTrue, 18, 'a'), std::nullopt, std::nullopt, std::nullopt},
    {"FieldsLongerThanTheMessage", WithByte(kTrue, 12, 0x7F), std::nullopt, std::nullopt, std::nullopt},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ReadReplyTest, testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BusMessageLength, WaitsForTheFixedHeaderAndRefusesWhatIsTooLong) {
  EXPECT_EQ(BusMessageLength(""), 0U);
  EXPECT_EQ(BusMessageLength(Cut(kTrue, 15)), 0U);
  EXPECT_EQ(BusMessageLength(Cut(kTrue, 16)), kTrue.size());
  std::string huge = kTrue;
  Message length(false);
  length.Uint32(static_cast<std::uint32_t>(kLongestBusMessage));
  huge.replace(4, 4, length.bytes());
  EXPECT_EQ(BusMessageLength(huge), std::nullopt);
}

TEST(MethodCall, IsReadBackAsTheBusReadsIt) {
  const std::string call = MethodCall({.serial = 9,
                                       .destination = "org.a11y.Bus",
                                       .path = "/org/a11y/bus",
                                       .interface = "org.freedesktop.DBus.Properties",
                                       .member = "Get",
                                       .arguments = {"org.a11y.Status", "IsEnabled"}});
  ASSERT_EQ(BusMessageLength(call), call.size());
  EXPECT_EQ(call.substr(0, 4), std::string("l\x01\x00\x01", 4));
  // The body, at a multiple of 8: the two strings; and its signature.
  Message expected(false);
  expected.String("org.a11y.Status").String("IsEnabled");
  EXPECT_EQ(call.substr(call.size() - expected.bytes().size()), expected.bytes());
  EXPECT_NE(call.find(std::string("\x08\x01g\x00\x02ss\x00", 7)), std::string::npos);
  EXPECT_EQ(call.size() % 8, expected.bytes().size() % 8);
}

TEST(Authentication, IsExternalAsTheUserInHexDigits) {
  EXPECT_EQ(AuthenticationRequest(1000), std::string("\0AUTH EXTERNAL 31303030\r\n", 25));
  EXPECT_TRUE(AuthenticationAccepted("OK 1234deadbeef"));
  EXPECT_FALSE(AuthenticationAccepted("REJECTED EXTERNAL"));
}

struct SocketCase {
  const char* name;
  const char* addresses;
  std::vector<BusSocket> sockets;
};

void PrintTo(const SocketCase& c, std::ostream* os) { *os << c.name; }

class BusSocketsTest : public testing::TestWithParam<SocketCase> {};

TEST_P(BusSocketsTest, ReadsTheUnixSocketsInOrder) {
  EXPECT_EQ(BusSockets(GetParam().addresses), GetParam().sockets);
}

// clang-format off
const SocketCase kSocketCases[] = {
    {"Path", "unix:path=/run/user/1000/bus", {{false, "/run/user/1000/bus"}}},
    {"AbstractWithGuid", "unix:abstract=/tmp/dbus-x,guid=0123", {{true, "/tmp/dbus-x"}}},
    {"Escaped", "unix:path=/tmp/a%20b%2cc", {{false, "/tmp/a b,c"}}},
    {"OtherTransportsSkipped", "tcp:host=localhost,port=1;unix:path=/b", {{false, "/b"}}},
    {"SeveralInOrder", "unix:path=/a;unix:abstract=b", {{false, "/a"}, {true, "b"}}},
    {"RelativePathRefused", "unix:path=bus", {}},
    {"BadEscapeRefused", "unix:path=/a%2", {}},
    {"EscapedNulRefused", "unix:path=/a%00b", {}},
    {"TwoSocketsInOneRefused", "unix:path=/a,abstract=b", {}},
    {"KeyWithoutValueRefused", "unix:path", {}},
    {"Empty", "", {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, BusSocketsTest, testing::ValuesIn(kSocketCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvalet
