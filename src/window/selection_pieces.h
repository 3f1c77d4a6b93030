// Text that crosses an X selection, which Tk moves in pieces: served out a
// piece at a time as Tk asks.
#ifndef CORVALET_WINDOW_SELECTION_PIECES_H_
#define CORVALET_WINDOW_SELECTION_PIECES_H_

#include <string_view>

namespace corvalet {

// Copies the piece of `text` that begins at byte `offset`, at most
// `max_bytes` of it, to `buffer`, as a selection handler of Tk's does;
// returns its length, 0 once the text is all served.
int ServePiece(std::string_view text, int offset, char* buffer, int max_bytes);

// Clipboard managers that follow KDE's convention keep a selection that
// offers this target, with this value, out of their history.
constexpr const char* kPasswordManagerHintTarget = "x-kde-passwordManagerHint";
constexpr std::string_view kPasswordManagerHint = "secret";

// A selection handler, of Tk's type, that serves the hint.
int ServePasswordManagerHint(void* /*unused*/, int offset, char* buffer, int max_bytes);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_SELECTION_PIECES_H_
