/*
 * Copies a text out in byte pieces from an offset, and gathers pasted pieces up to a limit, past
 * which the text is emptied and takes nothing more.
 */
#include "window/core/selection_pieces.h"

#include <algorithm>
#include <cstring>

namespace corvalet {

int ServePiece(std::string_view text, int offset, char* buffer, int max_bytes) {
  const auto start = static_cast<std::size_t>(std::max(offset, 0));
  if (start >= text.size() || max_bytes <= 0) {
    return 0;
  }
  const std::size_t count = std::min(text.size() - start, static_cast<std::size_t>(max_bytes));
  std::memcpy(buffer, text.data() + start, count);
  return static_cast<int>(count);
}

bool PastedText::Append(std::string_view piece) {
  // Comparing the piece with the room left cannot underflow, because text_ never grows past
  // limit_.
  if (given_up_ || piece.size() > limit_ - text_.size()) {
    given_up_ = true;
    text_ = SecretUtf8();
    return false;
  }
  text_.append(piece);
  return true;
}

}  // namespace corvalet
