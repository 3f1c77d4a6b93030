// Whether the session wants accessibility, asked as GTK and Qt ask it: the
// properties IsEnabled and ScreenReaderEnabled of org.a11y.Status on the
// session bus (a screen reader, or the desktop's setting, turns them on).
// Only then is the accessibility bus's address asked for, so a session
// without a screen reader gets one short question and nothing more. The bus
// is the user's own, found through the session's address as libdbus finds
// it, never started, and never waited on past a short deadline.
#ifndef CORVALET_WINDOW_SESSION_BUS_H_
#define CORVALET_WINDOW_SESSION_BUS_H_

#include <chrono>
#include <optional>
#include <string>

namespace corvalet {

// The accessibility bus's address when the session wants accessibility;
// nothing when it does not, or can't be asked within `deadline`.
std::optional<std::string> AccessibilityBusAddress(std::chrono::milliseconds deadline);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_SESSION_BUS_H_
