// The program's two exchanges with a message bus, as pure state machines
// over the bytes that come in: the question to the session bus whether
// accessibility is on (and where its bus is), and the greeting that proves
// the accessibility bus alive before the bridge is started on it.
//
// Any client of a bus may send the program a reply it never asked for, with
// the serial of a call of its own; the bus passes such replies on. So a reply
// counts only from the connection its call went to, by the sender field that
// the bus itself writes on every message: the bus ("org.freedesktop.DBus")
// for its own calls, and for org.a11y.Bus the unique name that owns it,
// asked of the bus first. An error that the bus writes for a call (its
// callee gone, say) counts too. Every other message, reply, error or signal,
// is passed over.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_BUS_EXCHANGE_H_
#define CORVALET_WINDOW_ACCESSIBILITY_BUS_EXCHANGE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/accessibility/bus_messages.h"

namespace corvalet {

// The authentication as the user, then method calls and their replies.
class BusExchange {
 public:
  explicit BusExchange(unsigned uid) : uid_(uid) {}
  BusExchange(const BusExchange&) = delete;
  BusExchange& operator=(const BusExchange&) = delete;
  virtual ~BusExchange() = default;

  // The first bytes to send, once connected.
  [[nodiscard]] std::string Opening() const { return AuthenticationRequest(uid_); }
  // Takes bytes that came in, in whatever pieces, and appends to `send`
  // what to send now; true once the exchange is over, as it is when the bus
  // sends what is no part of it.
  bool Take(std::string_view bytes, std::string& send);
  [[nodiscard]] bool over() const { return step_ == Step::kOver; }

 protected:
  // Sends `call` (its serial is given here), whose reply counts only from
  // `from`; returns the serial.
  std::uint32_t Call(BusCall call, std::string_view from, std::string& send);
  // The bus has accepted the user: the first calls.
  virtual void Begin(std::string& send) = 0;
  // The reply to the call of `serial`, from whom it counts.
  virtual void Answered(std::uint32_t serial, const BusReply& reply, std::string& send) = 0;
  void End() { step_ = Step::kOver; }

 private:
  enum class Step { kAuthentication, kMessages, kOver };
  struct Awaited {
    std::uint32_t serial = 0;
    std::string from;
  };

  unsigned uid_;
  Step step_ = Step::kAuthentication;
  std::string received_;
  std::vector<Awaited> awaited_;
  std::uint32_t next_serial_ = 1;
};

// The greeting on a bus: the authentication and Hello, answered by the bus.
class BusGreeting final : public BusExchange {
 public:
  using BusExchange::BusExchange;

  // Once over: whether the bus greeted the program with a name of its own.
  [[nodiscard]] bool greeted() const { return greeted_; }

 private:
  void Begin(std::string& send) override;
  void Answered(std::uint32_t serial, const BusReply& reply, std::string& send) override;

  bool greeted_ = false;
};

// Whether the session wants accessibility, asked as GTK and Qt ask it: the
// properties IsEnabled and ScreenReaderEnabled of org.a11y.Status (a screen
// reader, or the desktop's setting, turns them on), either one on; and only
// then the accessibility bus's address, from org.a11y.Bus.GetAddress. When
// nothing owns org.a11y.Bus, the bus is asked once to start it, as the
// launcher's service file says.
class AccessibilityQuestion final : public BusExchange {
 public:
  using BusExchange::BusExchange;

  // Once over: whether the session wants accessibility, and the socket of
  // its bus, the first Unix socket of its address; nothing when the session
  // wants it but could not name a socket the program may reach.
  [[nodiscard]] bool wanted() const { return wanted_; }
  [[nodiscard]] const std::optional<BusSocket>& bus() const { return bus_; }

 private:
  void Begin(std::string& send) override;
  void Answered(std::uint32_t serial, const BusReply& reply, std::string& send) override;
  void AskOwner(std::string& send);

  std::uint32_t owner_call_ = 0;
  std::uint32_t start_call_ = 0;
  std::uint32_t address_call_ = 0;
  std::vector<std::uint32_t> status_calls_;
  std::string owner_;
  int status_replies_ = 0;
  bool started_ = false;
  bool status_on_ = false;
  bool wanted_ = false;
  std::optional<BusSocket> bus_;
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_BUS_EXCHANGE_H_
