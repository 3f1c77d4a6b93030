// The hint by which clipboard managers keep a password out of their history:
// those that follow KDE's convention (Klipper among them) leave out a
// selection that offers this target, with this value. The clipboard offers
// it with every copy, and the password field with its PRIMARY selection.
#ifndef CORVALET_WINDOW_CORE_PASSWORD_MANAGER_HINT_H_
#define CORVALET_WINDOW_CORE_PASSWORD_MANAGER_HINT_H_

#include <string_view>

namespace corvalet {

inline constexpr const char* kPasswordManagerHintTarget = "x-kde-passwordManagerHint";
inline constexpr std::string_view kPasswordManagerHint = "secret";

// A selection handler, of Tk's type, that serves the hint.
int ServePasswordManagerHint(void* /*unused*/, int offset, char* buffer, int max_bytes);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_CORE_PASSWORD_MANAGER_HINT_H_
