// Text that crosses an X selection, which Tk moves in pieces: served out a
// piece at a time as Tk asks, and taken in a piece at a time, to a limit.
#ifndef CORVALET_WINDOW_CORE_SELECTION_PIECES_H_
#define CORVALET_WINDOW_CORE_SELECTION_PIECES_H_

#include <cstddef>
#include <string_view>

#include "generation/secret_text.h"

namespace corvalet {

// Copies the piece of `text` that begins at byte `offset`, at most
// `max_bytes` of it, to `buffer`, as a selection handler of Tk's does;
// returns its length, 0 once the text is all served.
int ServePiece(std::string_view text, int offset, char* buffer, int max_bytes);

// A pasted text as its pieces come in. Another client serves it, and may
// serve without end: past `limit` bytes the text is given up, emptied, and
// takes nothing more.
class PastedText {
 public:
  explicit PastedText(std::size_t limit) : limit_(limit) {}

  // Appends `piece`; false, with the text given up, when it would take the
  // text past the limit, and once it has been.
  bool Append(std::string_view piece);

  [[nodiscard]] bool given_up() const { return given_up_; }
  [[nodiscard]] std::string_view view() const { return text_.view(); }

 private:
  std::size_t limit_;
  bool given_up_ = false;
  // It may hold a password pasted from elsewhere.
  SecretUtf8 text_;
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_CORE_SELECTION_PIECES_H_
