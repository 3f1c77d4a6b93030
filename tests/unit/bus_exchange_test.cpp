/*
 * Drives AccessibilityQuestion and BusGreeting, the byte-level exchanges with a message bus, using
 * captured wire messages from bus_wire.h rewritten at known offsets. Take receives incoming bytes,
 * appends any messages to send to a string, and returns true once the exchange has ended, whether
 * it succeeded or was refused. Feed hands the input over in pieces of 4096, 3 or 1 bytes, so every
 * parameterised test also shows that messages split across reads are joined again. The question
 * authenticates, says Hello, asks the bus who owns the launcher's name, asks that owner for two
 * properties, and asks for an address only if either one is on. Replies from any other sender are
 * ignored.
 */
#include "window/accessibility/bus_exchange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bus_wire.h"

namespace corvalet {
namespace {

using wire::kAddressReply;
using wire::kCalleeGone;
using wire::kHelloReply;
using wire::kNameAcquired;
using wire::kNoOwnerError;
using wire::kOwnerForged;
using wire::kOwnerReply;
using wire::kStarted;
using wire::kTrueFromLauncher;
using wire::Patched;

// An authentication reply the exchange accepts; it is fed first to get past authentication.
const std::string kAccepted = "OK 647ee1e2cc5e73fe8de161a46b241ccf\r\n";

// Bytes of value, lowest first: Le32(5) gives 05 00 00 00, the order the little-endian captures
// store serials in.
std::string Le32(std::uint32_t value) {
  std::string bytes;
  for (unsigned i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<char>(value >> (8 * i)));
  }
  return bytes;
}

// Where the captured messages hold their reply serial, and their sender.
constexpr std::size_t kLauncherReplySerialAt = 44;  // kTrueFromLauncher, kAddressReply
constexpr std::size_t kLauncherSenderAt = 56;       // ":1.1"
constexpr std::size_t kLauncherBooleanAt = 68;
constexpr std::size_t kOwnerReplySerialAt = 36;     // kOwnerReply
constexpr std::size_t kNoOwnerReplySerialAt = 132;  // kNoOwnerError
// kHelloSenderAt + 19 falls on the last of this sender's 20 characters.
constexpr std::size_t kHelloSenderAt = 56;          // "org.freedesktop.DBus"

// The launcher's answer to Properties.Get of `serial`, from `sender` (a
// unique name of four characters).
std::string Property(std::uint32_t serial, bool on, std::string_view sender = ":1.1") {
  // The capture is reused with serial, sender and boolean written at their fixed offsets, which is
  // why the sender has to keep the four characters of ":1.1".
  std::string reply = Patched(kTrueFromLauncher, kLauncherReplySerialAt, Le32(serial));
  reply = Patched(reply, kLauncherSenderAt, sender);
  return Patched(reply, kLauncherBooleanAt, on ? "\x01" : std::string_view("\0", 1));
}

std::string Address(std::uint32_t serial, std::string_view sender = ":1.1") {
  return Patched(Patched(kAddressReply, kLauncherReplySerialAt, Le32(serial)), kLauncherSenderAt,
                 sender);
}

// Counts every occurrence, overlapping ones included, since each search restarts one byte after
// the last hit.
int Count(const std::string& bytes, std::string_view word) {
  int found = 0;
  for (std::size_t at = bytes.find(word); at != std::string::npos; at = bytes.find(word, at + 1)) {
    ++found;
  }
  return found;
}

// Feeds `bytes` to the exchange, whole or `piece` bytes at a time; returns
// what it sent back.
std::string Feed(BusExchange& exchange, const std::string& bytes, std::size_t piece) {
  std::string sent;
  // substr clamps the last piece when it is shorter, and whatever is sent after each piece builds
  // up in sent.
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    exchange.Take(std::string_view(bytes).substr(at, piece), sent);
  }
  return sent;
}

class AccessibilityQuestionTest : public testing::TestWithParam<std::size_t> {
 protected:
  // Up to the two properties asked of the launcher, ":1.1" (serials 3, 4).
  void AskOwner() {
    // On this path Hello takes serial 1, GetNameOwner 2, the property gets 3 and 4, and GetAddress
    // 5, which is why the replies below carry those serials.
    question_.emplace(1000);
    EXPECT_EQ(question_->Opening(), AuthenticationRequest(1000));
    const std::string begun = Feed(kAccepted);
    // The client's BEGIN line leads, followed in the same batch by Hello and GetNameOwner.
    EXPECT_TRUE(begun.starts_with(kBeginMessages));
    EXPECT_EQ(Count(begun, "Hello"), 1);
    EXPECT_EQ(Count(begun, "GetNameOwner"), 1);
    const std::string asked = Feed(kHelloReply + kNameAcquired + kOwnerReply);
    EXPECT_EQ(Count(asked, "IsEnabled"), 1);
    EXPECT_EQ(Count(asked, "ScreenReaderEnabled"), 1);
    // Both property gets go to the owner named in kOwnerReply.
    EXPECT_EQ(Count(asked, ":1.1"), 2);
    EXPECT_FALSE(question_->over());
  }
  std::string Feed(const std::string& bytes) {
    return corvalet::Feed(*question_, bytes, GetParam());
  }

  // Built in place with uid 1000; AskOwner builds it again, so a test can run the exchange from
  // the start more than once.
  std::optional<AccessibilityQuestion> question_{std::in_place, 1000};
};

TEST_P(AccessibilityQuestionTest, ForgedRepliesFromAnotherClientAreNotHeard) {
  AskOwner();
  // Another client of the bus answers for the launcher, first.
  EXPECT_EQ(Feed(Property(3, true, ":1.7") + Property(4, true, ":1.7") + Address(5, ":1.7")), "");
  // Nothing was sent back and the question is still open, waiting for the real owner.
  EXPECT_FALSE(question_->over());
  // The same serials from the real owner settle it: both off means not wanted.
  Feed(Property(3, false) + Property(4, false));
  EXPECT_TRUE(question_->over());
  EXPECT_FALSE(question_->wanted());
}

TEST_P(AccessibilityQuestionTest, EitherPropertyOnAsksForTheAddressFromTheOwnerAlone) {
  for (const bool is_enabled : {true, false}) {
    SCOPED_TRACE(is_enabled ? "IsEnabled" : "ScreenReaderEnabled");
    AskOwner();
    // Exactly one of the two is on, and either alone leads to GetAddress.
    const std::string asked = Feed(Property(3, is_enabled) + Property(4, !is_enabled));
    EXPECT_EQ(Count(asked, "GetAddress"), 1);
    // An address from the wrong sender sends nothing and leaves the question open.
    EXPECT_EQ(Feed(Address(5, ":1.7")), "");
    EXPECT_FALSE(question_->over());
    Feed(Address(5));
    EXPECT_TRUE(question_->over());
    EXPECT_TRUE(question_->wanted());
    // The address reply is reduced to its socket: a path, since the first member is false.
    EXPECT_EQ(question_->bus(), (BusSocket{false, "/root/.cache/at-spi/bus_1"}));
  }
}

TEST_P(AccessibilityQuestionTest, AnErrorTheBusWritesForACallCountsAsOff) {
  AskOwner();
  // An error the bus writes in reply to a property get counts that property as off, so with the
  // other off too the answer is no.
  Feed(kCalleeGone + Property(4, false));
  EXPECT_TRUE(question_->over());
  EXPECT_FALSE(question_->wanted());
}

// With no owner, the question starts the service by name once; a second no-owner answer, to the
// GetNameOwner of serial 4, ends the question and starts nothing more.
TEST_P(AccessibilityQuestionTest, NothingOwningTheNameStartsTheLauncherOnce) {
  Feed(kAccepted);
  const std::string start = Feed(kHelloReply + kNoOwnerError);
  EXPECT_EQ(Count(start, "StartServiceByName"), 1);
  const std::string again = Feed(kStarted);
  EXPECT_EQ(Count(again, "GetNameOwner"), 1);
  EXPECT_FALSE(question_->over());
  Feed(Patched(kNoOwnerError, kNoOwnerReplySerialAt, Le32(4)));
  EXPECT_TRUE(question_->over());
  EXPECT_FALSE(question_->wanted());
}

TEST_P(AccessibilityQuestionTest, OwnerNamedByAnotherClientIsNotHeard) {
  Feed(kAccepted);
  // Another client names itself the owner; only the bus's answer counts.
  EXPECT_EQ(Feed(kHelloReply + kOwnerForged), "");
  // Only the bus's reply to GetNameOwner, serial 2, names the owner, and the property gets then go
  // to ":1.1".
  EXPECT_EQ(Count(Feed(Patched(kOwnerReply, kOwnerReplySerialAt, Le32(2))), ":1.1"), 2);
}

TEST_P(AccessibilityQuestionTest, WhatIsNoPartOfTheExchangeEndsIt) {
  // The text is longer than a fixed header, so it can be judged at once: it ends the exchange as
  // no, without waiting for more bytes.
  Feed(kAccepted + "this is no message at all, and longer than sixteen bytes");
  EXPECT_TRUE(question_->over());
  EXPECT_FALSE(question_->wanted());
}

INSTANTIATE_TEST_SUITE_P(Pieces, AccessibilityQuestionTest, testing::Values(4096, 3, 1),
                         [](const auto& info) {
                           return info.param == 4096 ? std::string("Whole")
                                                     : "Of" + std::to_string(info.param);
                         });

TEST(AccessibilityQuestion, AnAuthenticationRefusedIsNo) {
  AccessibilityQuestion question(1000);
  std::string sent;
  // A refused authentication ends the exchange at once, sending nothing back.
  EXPECT_TRUE(question.Take("REJECTED EXTERNAL\r\n", sent));
  EXPECT_EQ(sent, "");
  EXPECT_FALSE(question.wanted());
}

TEST(AccessibilityQuestion, AnEndlessLineIsNo) {
  AccessibilityQuestion question(1000);
  std::string sent;
  // 512 bytes without a line end still leave the exchange waiting, and the next byte ends it.
  EXPECT_FALSE(question.Take(std::string(512, 'O'), sent));
  EXPECT_TRUE(question.Take("K", sent));
}

TEST(BusGreeting, CountsHelloFromTheBusAlone) {
  BusGreeting greeting(1000);
  std::string sent;
  greeting.Take(kAccepted, sent);
  EXPECT_EQ(Count(sent, "Hello"), 1);
  // A signal first, and a reply to Hello that names another sender.
  EXPECT_FALSE(greeting.Take(kNameAcquired + Patched(kHelloReply, kHelloSenderAt + 19, "x"), sent));
  // Only a Hello reply whose sender is the bus itself completes the greeting.
  EXPECT_TRUE(greeting.Take(kHelloReply, sent));
  EXPECT_TRUE(greeting.greeted());
}

TEST(BusGreeting, WhatIsNoMessageIsNoGreeting) {
  BusGreeting greeting(1000);
  std::string sent;
  // Sixteen bytes make a whole fixed header, so an invalid one ends the greeting before any
  // greeting is heard.
  EXPECT_TRUE(greeting.Take(kAccepted + std::string(16, '\xFF'), sent));
  EXPECT_FALSE(greeting.greeted());
}

}  // namespace
}  // namespace corvalet
