// Whether the session wants accessibility, asked as GTK and Qt ask it: the
// properties IsEnabled and ScreenReaderEnabled of org.a11y.Status on the
// session bus (a screen reader, or the desktop's setting, turns them on).
// Only then is the accessibility bus's address asked for, so a session
// without a screen reader gets one short question and nothing more. The bus
// is the user's own, found through the session's address as libdbus finds
// it, and never started. The exchange never blocks: each answer is read as
// it comes, when the event loop finds the socket readable, so the window
// never waits on the bus.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_SESSION_BUS_H_
#define CORVALET_WINDOW_ACCESSIBILITY_SESSION_BUS_H_

#include <cstdint>
#include <optional>
#include <string>

namespace corvalet {

class AccessibilityQuestion {
 public:
  AccessibilityQuestion() = default;
  AccessibilityQuestion(const AccessibilityQuestion&) = delete;
  AccessibilityQuestion& operator=(const AccessibilityQuestion&) = delete;
  ~AccessibilityQuestion();

  // Connects to the session bus and sends the first words; false, settled
  // as no, when there is no session bus to ask.
  bool Ask();
  // The socket to watch for the answers.
  [[nodiscard]] int socket() const { return fd_; }
  // Reads what has come in and goes on with the exchange; true once it is
  // settled, and the socket closed.
  bool Read();
  // Gives up, settled as no: the bus took too long.
  void GiveUp();

  // Once settled: the accessibility bus's address if the session wants
  // accessibility, nothing if not or if it could not be told.
  [[nodiscard]] const std::optional<std::string>& bus_address() const { return address_; }

 private:
  enum class Step { kAuthentication, kStatus, kAddress, kSettled };

  [[nodiscard]] bool Send(const std::string& bytes) const;
  bool Settle(std::optional<std::string> address = std::nullopt);

  int fd_ = -1;
  Step step_ = Step::kSettled;
  std::string received_;
  int status_replies_ = 0;
  bool wanted_ = false;
  std::optional<std::string> address_;
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_SESSION_BUS_H_
