// The password manager hint, served as any text of a selection is.
#include "window/core/password_manager_hint.h"

#include "window/core/selection_pieces.h"

namespace corvalet {

int ServePasswordManagerHint(void* /*unused*/, int offset, char* buffer, int max_bytes) {
  return ServePiece(kPasswordManagerHint, offset, buffer, max_bytes);
}

}  // namespace corvalet
