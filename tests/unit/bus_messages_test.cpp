/*
 * Checks the D-Bus wire-format helpers: BusMessageLength and ReadReply with its readers for
 * incoming messages, MethodCall and AuthenticationRequest for outgoing ones, and the checks and
 * conversions for unique bus names and bus addresses. The reply table starts from captured
 * messages and rewrites bytes at the offsets listed in TrueAt, so each refused case differs from
 * an accepted capture in one place. A reply is read only when BusMessageLength says the bytes make
 * exactly one whole message, so a wrong declared length counts as a refusal too. The address tests
 * check BusSockets on lists of addresses, and check that BusAddress escapes a socket so that
 * BusSockets reads it back unchanged.
 */
#include "window/accessibility/bus_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bus_wire.h"

namespace corvalet {
namespace {

using wire::Hex;
using wire::Patched;

struct ReplyCase {
  const char* name;
  std::string message;
  // What is read: nothing when the message is refused; else its serial and
  // sender, and its boolean, string or uint32, if it holds one.
  std::optional<std::uint32_t> serial;
  std::string sender;
  std::optional<bool> boolean;
  std::optional<std::string> text;
  std::optional<std::uint32_t> number;
};

// Lets gtest name a failing case by its name, without dumping its message bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class ReadReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReadReplyTest, ReadsWhatTheMessageHolds) {
  const ReplyCase& c = GetParam();
  // Framing comes first: a message whose declared length differs from its byte count is treated as
  // refused.
  const std::optional<std::size_t> length = BusMessageLength(c.message);
  const std::optional<BusReply> reply =
      length && *length == c.message.size() ? ReadReply(c.message) : std::nullopt;
  ASSERT_EQ(reply.has_value(), c.serial.has_value());
  if (reply) {
    EXPECT_EQ(reply->reply_serial, *c.serial);
    EXPECT_EQ(reply->sender, c.sender);
    // Every row sets at most one of the boolean, string and number, and the readers must give
    // nullopt for the shapes a body does not hold.
    EXPECT_EQ(ReadBooleanVariant(*reply), c.boolean);
    EXPECT_EQ(ReadString(*reply), c.text);
    EXPECT_EQ(ReadUint32(*reply), c.number);
  }
}

using wire::kAddressReply;
using wire::kBigEndianTrue;
using wire::kHelloReply;
using wire::kNameAcquired;
using wire::kNoOwnerError;
using wire::kStarted;
using wire::kTrueFromLauncher;

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kLauncher = ":1.1";
// The string the address capture carries, with its guid; ReadString must return it byte for byte.
constexpr const char* kAddress =
    "unix:path=/root/.cache/at-spi/bus_1,guid=647ee1e2cc5e73fe8de161a46b241ccf";

// Where the parts of kTrueFromLauncher lie, as the wire format lays them
// out: the fixed header's 16 bytes, the fields (each at a multiple of 8: a
// code, a one-type signature, the value), then the body at offset 64.
enum TrueAt : std::size_t {
  kType = 1,
  kVersion = 3,
  kSerial = 8,
  kFirstField = 16,       // DESTINATION, "s" ":1.2"
  kDestinationName = 25,  // the "1" of ":1.2"
  kDestinationPadding = 29,
  kSignatureType = 34,   // the "g" of the SIGNATURE field's variant
  kSignatureValue = 37,  // "v"
  kReplySerialCode = 40,
  kReplySerialType = 42,  // "u"
  kReplySerial = 44,
  kSenderName = 57,  // the "1" after ":" of ":1.1"
  kSenderDot = 58,
  kHeaderPadding = 61,
  kVariantType = 65,  // "b"
  kBodyPadding = 67,
  kBoolean = 68,
};

// A one-byte view of a zero byte; a view built from "\0" alone would be empty.
constexpr std::string_view kNul("\0", 1);

// In kAddressReply, its string's bytes start at 68.
constexpr std::size_t kAddressText = 68;

// clang-format off
const ReplyCase kReplyCases[] = {
    // As a dbus-daemon and at-spi-bus-launcher (GDBus) sent them.
    {"HelloFromTheBus", kHelloReply, 1, kBus, std::nullopt, ":1.2", std::nullopt},
    {"PropertyFromTheLauncher", kTrueFromLauncher, 3, kLauncher, true, std::nullopt, std::nullopt},
    {"AddressFromTheLauncher", kAddressReply, 5, kLauncher, std::nullopt, kAddress, std::nullopt},
    {"BigEndian", kBigEndianTrue, 3, kLauncher, true, std::nullopt, std::nullopt},
    {"ErrorOfTheBus", kNoOwnerError, 2, kBus, std::nullopt, std::nullopt, std::nullopt},
    {"StartedByTheBus", kStarted, 3, kBus, std::nullopt, std::nullopt, 1},
    {"FalseFromTheLauncher", Patched(kTrueFromLauncher, kBoolean, kNul), 3, kLauncher, false,
     std::nullopt, std::nullopt},
    // Unknown fields are passed over, as D-Bus requires.
    {"UnknownFieldPassedOver", Patched(kTrueFromLauncher, kFirstField, "\x20"), 3, kLauncher, true,
     std::nullopt, std::nullopt},
    {"FourByteCharacter", Patched(kAddressReply, kAddressText + 14, "\xF0\x9F\x98\x80"), 5,
     kLauncher, std::nullopt,
     "unix:path=/roo\xF0\x9F\x98\x80" "ache/at-spi/bus_1,guid=647ee1e2cc5e73fe8de161a46b241ccf",
     std::nullopt},

    // Not replies.
    {"SignalIsNoReply", kNameAcquired, std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
    {"CallIsNoReply", Patched(kTrueFromLauncher, kType, "\x01"), std::nullopt, "", std::nullopt,
     std::nullopt, std::nullopt},
    {"ErrorWithoutItsName", Patched(kTrueFromLauncher, kType, "\x03"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"UnknownType", Patched(kTrueFromLauncher, kType, "\x05"), std::nullopt, "", std::nullopt,
     std::nullopt, std::nullopt},

    // The fixed header.
    {"UnknownByteOrder", Patched(kTrueFromLauncher, 0, "x"), std::nullopt, "", std::nullopt,
     std::nullopt, std::nullopt},
    {"OtherProtocolVersion", Patched(kTrueFromLauncher, kVersion, "\x02"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"SerialZero", Patched(kTrueFromLauncher, kSerial, std::string(4, '\0')), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},

    // The fields: each of its type, once, its value as D-Bus names require.
    {"FieldCodeZero", Patched(kTrueFromLauncher, kFirstField, kNul), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"FieldTwice", Patched(kTrueFromLauncher, kFirstField, "\x07"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    // Code 10, which libdbus reads as a path (its containers' field).
    {"ContainerFieldNotAPath", Patched(kTrueFromLauncher, kFirstField, "\x0a"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"ReplySerialOfWrongType", Patched(kTrueFromLauncher, kReplySerialType, "i"), std::nullopt,
     "", std::nullopt, std::nullopt, std::nullopt},
    {"ReplySerialZero", Patched(kTrueFromLauncher, kReplySerial, std::string(4, '\0')),
     std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
    {"NoReplySerial", Patched(kTrueFromLauncher, kReplySerialCode, "\x20"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"SignatureOfWrongType", Patched(kTrueFromLauncher, kSignatureType, "s"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"BadDestination", Patched(kTrueFromLauncher, kDestinationName, " "), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"SenderNotABusName", Patched(kTrueFromLauncher, kSenderDot, "/"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"SenderNotUtf8", Patched(kTrueFromLauncher, kSenderName, "\xC0"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"FieldPaddingNotZero", Patched(kTrueFromLauncher, kDestinationPadding, "x"), std::nullopt,
     "", std::nullopt, std::nullopt, std::nullopt},
    {"HeaderPaddingNotZero", Patched(kTrueFromLauncher, kHeaderPadding, "x"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"FieldsLongerThanTheMessage", Patched(kTrueFromLauncher, 12, "\x7F"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},

    // The body: as its signature says, whole, and of a shape the program
    // reads.
    {"BodyOfAnotherSignature", Patched(kTrueFromLauncher, kSignatureValue, "s"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"BooleanOfTwo", Patched(kTrueFromLauncher, kBoolean, "\x02"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"VariantOfAnInteger", Patched(kTrueFromLauncher, kVariantType, "u"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"BodyPaddingNotZero", Patched(kTrueFromLauncher, kBodyPadding, "x"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"StringWithANul", Patched(kAddressReply, kAddressText + 4, std::string(1, '\0')),
     std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
    {"StringNotUtf8", Patched(kAddressReply, kAddressText + 4, "\xFF"), std::nullopt, "",
     std::nullopt, std::nullopt, std::nullopt},
    {"StringWithASurrogate", Patched(kAddressReply, kAddressText + 14, "\xED\xA0\x80"),
     std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
    {"StringWithAnOverlongSlash", Patched(kAddressReply, kAddressText + 14, "\xC0\xAF"),
     std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
    {"StringPastU10FFFF", Patched(kAddressReply, kAddressText + 14, "\xF4\x90\x80\x80"),
     std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
    {"BodyOneByteShort", kTrueFromLauncher.substr(0, kTrueFromLauncher.size() - 1),
     std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ReadReplyTest, testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 0 means the fixed header is not all here yet, while nullopt means the bytes can never make an
// acceptable message.
TEST(BusMessageLength, WaitsForTheFixedHeaderAndRefusesWhatIsTooLong) {
  EXPECT_EQ(BusMessageLength(""), 0U);
  EXPECT_EQ(BusMessageLength(kTrueFromLauncher.substr(0, 15)), 0U);
  // 16 bytes tell it all: the fields' 45 bytes end at 61, padded to 64,
  // then the body's 8.
  EXPECT_EQ(BusMessageLength(kTrueFromLauncher.substr(0, 16)), 72U);
  // The big-endian capture is measured as well, so the lengths in the header are read in the byte
  // order the header names.
  EXPECT_EQ(BusMessageLength(kBigEndianTrue.substr(0, 16)), kBigEndianTrue.size());
  // A body of 64 KiB and one byte.
  EXPECT_EQ(BusMessageLength(Patched(kTrueFromLauncher, 4, Hex("01 00 01 00"))), std::nullopt);
  // An unknown byte-order byte is refused at once, without waiting for 16 bytes.
  EXPECT_EQ(BusMessageLength("x"), std::nullopt);
}

TEST(MethodCall, IsWrittenAsTheWireFormatSays) {
  const std::string call = MethodCall(
      {.serial = 3,
       .destination = ":1.1",
       .path = "/org/a11y/bus",
       .interface = "org.freedesktop.DBus.Properties",
       .member = "Get",
       .arguments = {std::string_view("org.a11y.Status"), std::string_view("IsEnabled")}});
  // Written out by hand: little-endian, a method call, no flags, version 1;
  // a body of 34 bytes; serial 3; 104 bytes of fields.
  const std::string expected =
      Hex("6c 01 00 01  22 00 00 00  03 00 00 00  68 00 00 00"
          // PATH, "o": "/org/a11y/bus"
          "01 01 6f 00  0d 00 00 00  2f 6f 72 67 2f 61 31 31 79 2f 62 75 73 00  00 00"
          // INTERFACE, "s": "org.freedesktop.DBus.Properties"
          "02 01 73 00  1f 00 00 00  6f 72 67 2e 66 72 65 65 64 65 73 6b 74 6f 70 2e"
          "44 42 75 73 2e 50 72 6f 70 65 72 74 69 65 73 00"
          // MEMBER, "s": "Get"
          "03 01 73 00  03 00 00 00  47 65 74 00  00 00 00 00"
          // DESTINATION, "s": ":1.1"
          "06 01 73 00  04 00 00 00  3a 31 2e 31 00  00 00 00"
          // SIGNATURE, "g": "ss"; the fields end at 120, a multiple of 8
          "08 01 67 00  02 73 73 00"
          // The body: "org.a11y.Status", "IsEnabled"
          "0f 00 00 00  6f 72 67 2e 61 31 31 79 2e 53 74 61 74 75 73 00"
          "09 00 00 00  49 73 45 6e 61 62 6c 65 64 00");
  // Compared whole, so every padding byte must be zero and in its place.
  EXPECT_EQ(call, expected);

  // A uint32 argument, after a string: aligned to 4.
  const std::string start =
      MethodCall({.serial = 2,
                  .destination = "org.freedesktop.DBus",
                  .path = "/org/freedesktop/DBus",
                  .interface = "org.freedesktop.DBus",
                  .member = "StartServiceByName",
                  .arguments = {std::string_view("org.a11y.Bus"), std::uint32_t{0}}});
  // The 13-byte string ends at an offset that is not a multiple of 4, so three zero bytes come
  // before the uint32 0.
  EXPECT_TRUE(
      start.ends_with(Hex("0c 00 00 00  6f 72 67 2e 61 31 31 79 2e 42 75 73 00"
                          "00 00 00  00 00 00 00")));
  // The signature field reads "su": a string, then a uint32.
  EXPECT_NE(start.find(Hex("08 01 67 00 02 73 75 00")), std::string::npos);
}

TEST(Authentication, IsExternalAsTheUserInHexDigits) {
  // The uid 1000 goes out as the hex of its decimal digits, after a leading NUL byte; the length
  // of 25 keeps that NUL in the string.
  EXPECT_EQ(AuthenticationRequest(1000), std::string("\0AUTH EXTERNAL 31303030\r\n", 25));
  // Only OK followed by exactly 32 hex digits is accepted: 31 digits, or a "g" that is not hex, is
  // refused.
  EXPECT_TRUE(AuthenticationAccepted("OK 647ee1e2cc5e73fe8de161a46b241ccf"));
  EXPECT_FALSE(AuthenticationAccepted("OK 647ee1e2cc5e73fe8de161a46b241cc"));
  EXPECT_FALSE(AuthenticationAccepted("OK 647ee1e2cc5e73fe8de161a46b241ccg"));
  EXPECT_FALSE(AuthenticationAccepted("REJECTED EXTERNAL"));
  EXPECT_FALSE(AuthenticationAccepted("DATA"));
}

// A unique name is ":" followed by at least two non-empty elements split by dots, which may hold
// "-" and "_" but not "/", and the last case's 257 characters are too many.
TEST(IsUniqueBusName, TakesWhatTheBusHandsOut) {
  EXPECT_TRUE(IsUniqueBusName(":1.2"));
  EXPECT_TRUE(IsUniqueBusName(":1.2-x_y"));
  EXPECT_FALSE(IsUniqueBusName("org.a11y.Bus"));
  EXPECT_FALSE(IsUniqueBusName(":1"));
  EXPECT_FALSE(IsUniqueBusName(":1..2"));
  EXPECT_FALSE(IsUniqueBusName(":1.2."));
  EXPECT_FALSE(IsUniqueBusName(":"));
  EXPECT_FALSE(IsUniqueBusName(":1.2/3"));
  EXPECT_FALSE(IsUniqueBusName(":1." + std::string(254, '2')));
}

struct SocketCase {
  const char* name;
  std::string addresses;
  std::vector<BusSocket> sockets;
};

void PrintTo(const SocketCase& c, std::ostream* os) { *os << c.name; }

class BusSocketsTest : public testing::TestWithParam<SocketCase> {};

// BusSockets keeps each unix socket in list order, skips other transports, and drops any entry
// that does not give exactly one absolute path or abstract name.
TEST_P(BusSocketsTest, ReadsTheUnixSocketsInOrder) {
  EXPECT_EQ(BusSockets(GetParam().addresses), GetParam().sockets);
}

// 99 bytes, the longest path accepted; 100 is refused, and an abstract name is held to one byte
// less, 98 accepted and 99 refused.
const std::string kLongest = "/" + std::string(98, 'a');

// clang-format off
const SocketCase kSocketCases[] = {
    {"Path", "unix:path=/run/user/1000/bus", {{false, "/run/user/1000/bus"}}},
    {"AbstractWithGuid", "unix:abstract=/tmp/dbus-x,guid=0123", {{true, "/tmp/dbus-x"}}},
    {"Escaped", "unix:path=/tmp/a%20b%2cc", {{false, "/tmp/a b,c"}}},
    {"OtherTransportsSkipped", "tcp:host=localhost,port=1;unixexec:path=/bin/sh;unix:path=/b",
     {{false, "/b"}}},
    {"SeveralInOrder", "unix:path=/a;unix:abstract=b", {{false, "/a"}, {true, "b"}}},
    {"ListeningOnlyKeysSkipped", "unix:tmpdir=/tmp;unix:runtime=yes", {}},
    {"RelativePathRefused", "unix:path=bus", {}},
    {"BadEscapeRefused", "unix:path=/a%2", {}},
    {"EscapedNulRefused", "unix:path=/a%00b", {}},
    {"TwoSocketsInOneRefused", "unix:path=/a,abstract=b", {}},
    {"KeyWithoutValueRefused", "unix:path", {}},
    {"LongestPath", "unix:path=" + kLongest, {{false, kLongest}}},
    {"PathPastLibdbusReachRefused", "unix:path=" + kLongest + "a", {}},
    {"LongestAbstract", "unix:abstract=" + kLongest.substr(1), {{true, kLongest.substr(1)}}},
    {"AbstractPastLibdbusReachRefused", "unix:abstract=" + kLongest, {}},
    {"Empty", "", {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, BusSocketsTest, testing::ValuesIn(kSocketCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte outside the set left bare becomes %xx in lowercase hex, one escape per byte, so a
// two-byte UTF-8 character gives two escapes.
TEST(BusAddress, EscapesAllButTheOptionallyEscapedBytes) {
  EXPECT_EQ(BusAddress({false, "/run/user/1000/at-spi/bus_0"}),
            "unix:path=/run/user/1000/at-spi/bus_0");
  EXPECT_EQ(BusAddress({true, "/tmp/dbus-Ab9\\*"}), "unix:abstract=/tmp/dbus-Ab9\\*");
  // Every separator of an address list, and whatever is not ASCII.
  EXPECT_EQ(BusAddress({false, "/a;b,c=d%e f:\xC3\xA9"}),
            "unix:path=/a%3bb%2cc%3dd%25e%20f%3a%c3%a9");
  // Read back, it is the socket itself, alone.
  const BusSocket odd{false, "/tmp/x;tcp:host=h,port=1"};
  // Escaping ";", "," and "=" keeps BusSockets from splitting the path into another entry or key.
  EXPECT_EQ(BusSockets(BusAddress(odd)), std::vector<BusSocket>{odd});
}

}  // namespace
}  // namespace corvalet
