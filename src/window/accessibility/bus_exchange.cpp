/*
 * Runs the two bus exchanges as state machines over raw bytes. Take first waits for the server's
 * authentication line, then appends the begin command and lets the subclass queue its first calls.
 * After that it cuts whole messages off the buffered bytes and hands each reply it accepts to
 * Answered. Call numbers each call and records whose reply will count for it, so Take drops
 * replies whose serial isn't awaited or whose sender isn't that connection, except an error the
 * bus daemon wrote. BusGreeting ends on the Hello reply, while AccessibilityQuestion chains its
 * calls and ends at any dead end.
 */
#include "window/accessibility/bus_exchange.h"

#include <algorithm>
#include <utility>

namespace corvalet {
namespace {

constexpr std::string_view kBusPath = "/org/freedesktop/DBus";
constexpr std::string_view kAccessibilityName = "org.a11y.Bus";
constexpr std::string_view kAccessibilityPath = "/org/a11y/bus";
// The longest line of the authentication a server may send.
constexpr std::size_t kLongestLine = 512;

// A call on the bus daemon's own object, sent to and answered by kBusDaemonName; callers fill in
// the arguments where the method takes any.
BusCall OfTheBus(std::string_view member) {
  return {.destination = kBusDaemonName,
          .path = kBusPath,
          .interface = kBusDaemonName,
          .member = member,
          .arguments = {}};
}

// A Properties.Get on the accessibility object at `owner` for one property of org.a11y.Status; the
// reply's body is a variant.
BusCall StatusProperty(std::string_view owner, std::string_view property) {
  return {.destination = owner,
          .path = kAccessibilityPath,
          .interface = "org.freedesktop.DBus.Properties",
          .member = "Get",
          .arguments = {std::string_view("org.a11y.Status"), property}};
}

// The authentication's line, once all of it is in.
std::optional<std::string> TakeLine(std::string& received) {
  const std::size_t end = received.find("\r\n");
  if (end == std::string::npos) {
    return std::nullopt;
  }
  std::string line = received.substr(0, end);
  // Drops the line and its two-byte CRLF; any bytes after it, which can already be the first
  // messages, stay for the message loop below.
  received.erase(0, end + 2);
  return line;
}

}  // namespace

bool BusExchange::Take(std::string_view bytes, std::string& send) {
  // Bytes that arrive after the end are ignored, and the answer stays true.
  if (over()) {
    return true;
  }
  received_.append(bytes);
  if (step_ == Step::kAuthentication) {
    const std::optional<std::string> line = TakeLine(received_);
    if (!line) {
      // With no line end yet, a buffer longer than kLongestLine ends the exchange instead of
      // waiting forever.
      if (received_.size() > kLongestLine) {
        End();
      }
      return over();
    }
    if (!AuthenticationAccepted(*line)) {
      End();
      return true;
    }
    // The begin command is appended before Begin's calls, so the server reads it first, ahead of
    // any message.
    send += kBeginMessages;
    step_ = Step::kMessages;
    Begin(send);
  }
  // Bytes that came with the authentication line are parsed in this same call, without waiting for
  // more input.
  while (!over()) {
    const std::optional<std::size_t> length = BusMessageLength(received_);
    if (!length) {
      End();  // no message, or one past any reply's length
      break;
    }
    // Zero means even the fixed header isn't complete yet; otherwise the buffer must hold the
    // whole message before it is read.
    if (*length == 0 || received_.size() < *length) {
      break;  // the rest is still to come
    }
    // Method calls, signals and malformed replies read as nothing; they are still erased, so one
    // of them can't stall the messages behind it.
    const std::optional<BusReply> reply = ReadReply(std::string_view(received_).substr(0, *length));
    received_.erase(0, *length);
    if (!reply) {
      continue;
    }
    const auto awaited = std::find_if(awaited_.begin(), awaited_.end(), [&](const Awaited& call) {
      return call.serial == reply->reply_serial;
    });
    // A reply counts if its sender is the `from` given to Call, or if it is an error written by
    // the bus daemon itself.
    if (awaited == awaited_.end() ||
        (reply->sender != awaited->from && !(reply->error && reply->sender == kBusDaemonName))) {
      continue;  // nobody's reply to a call of ours
    }
    // The entry is erased before Answered, so a second reply with the same serial finds nothing
    // and is passed over.
    awaited_.erase(awaited);
    Answered(reply->reply_serial, *reply, send);
  }
  return over();
}

std::uint32_t BusExchange::Call(BusCall call, std::string_view from, std::string& send) {
  // Serials start at 1 and rise; a reply's serial is never 0, so the zero defaults of the
  // subclass's call fields match nothing.
  call.serial = next_serial_++;
  awaited_.push_back({call.serial, std::string(from)});
  send += MethodCall(call);
  return call.serial;
}

void BusGreeting::Begin(std::string& send) { Call(OfTheBus("Hello"), kBusDaemonName, send); }

// Any reply, an error included, ends the greeting; greeted_ is set only by a string reply holding
// a unique (colon-prefixed) name.
void BusGreeting::Answered(std::uint32_t /*serial*/, const BusReply& reply, std::string& /*send*/) {
  const std::optional<std::string> name = ReadString(reply);
  greeted_ = name && IsUniqueBusName(*name);
  End();
}

void AccessibilityQuestion::Begin(std::string& send) {
  // Hello and GetNameOwner go out in one send without waiting, Hello first.
  Call(OfTheBus("Hello"), kBusDaemonName, send);
  AskOwner(send);
}

void AccessibilityQuestion::AskOwner(std::string& send) {
  BusCall call = OfTheBus("GetNameOwner");
  call.arguments = {kAccessibilityName};
  owner_call_ = Call(std::move(call), kBusDaemonName, send);
}

void AccessibilityQuestion::Answered(std::uint32_t serial, const BusReply& reply,
                                     std::string& send) {
  if (serial == owner_call_) {
    const std::optional<std::string> owner = ReadString(reply);
    // With an owner known, both status properties are asked at once; their replies count only from
    // that unique name.
    if (owner && IsUniqueBusName(*owner)) {
      owner_ = *owner;
      for (const std::string_view property : {"IsEnabled", "ScreenReaderEnabled"}) {
        status_calls_.push_back(Call(StatusProperty(owner_, property), owner_, send));
      }
    } else if (reply.error && !started_) {
      started_ = true;
      BusCall call = OfTheBus("StartServiceByName");
      call.arguments = {kAccessibilityName, std::uint32_t{0}};
      start_call_ = Call(std::move(call), kBusDaemonName, send);
    } else {
      // A non-unique name, a second error, or a reply of another shape leaves nothing more to ask.
      End();
    }
  } else if (serial == start_call_) {
    // Any uint32 reply to StartServiceByName leads to asking for the owner again; an error ends
    // the exchange.
    if (ReadUint32(reply)) {
      AskOwner(send);
    } else {
      End();
    }
  } else if (std::find(status_calls_.begin(), status_calls_.end(), serial) != status_calls_.end()) {
    // An error, or anything but a boolean, counts as off.
    status_on_ = status_on_ || ReadBooleanVariant(reply).value_or(false);
    // Nothing is decided until both status replies are in; their results are ORed.
    if (++status_replies_ < 2) {
      return;
    }
    if (!status_on_) {
      End();
      return;
    }
    // The address is asked only when either property is on.
    address_call_ = Call({.destination = owner_,
                          .path = kAccessibilityPath,
                          .interface = kAccessibilityName,
                          .member = "GetAddress",
                          .arguments = {}},
                         owner_, send);
  } else if (serial == address_call_) {
    // Any reply to GetAddress, an error too, marks accessibility wanted. bus_ stays empty unless
    // the address names a usable Unix socket, and then holds the first one.
    wanted_ = true;
    if (const std::optional<std::string> address = ReadString(reply)) {
      const std::vector<BusSocket> sockets = BusSockets(*address);
      if (!sockets.empty()) {
        bus_ = sockets.front();
      }
    }
    End();
  } else if (reply.error) {
    End();  // Hello refused
  }
}

}  // namespace corvalet
