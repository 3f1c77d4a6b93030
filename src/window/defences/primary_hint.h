// Keeps a selected password out of clipboard histories. Selecting text in a
// field makes it the PRIMARY selection, which clipboard managers may record;
// those that follow KDE's convention leave out a selection that offers the
// password manager hint (see selection_pieces.h), as each copy to the
// clipboard does.
#ifndef CORVALET_WINDOW_DEFENCES_PRIMARY_HINT_H_
#define CORVALET_WINDOW_DEFENCES_PRIMARY_HINT_H_

#include "window/tk/interpreter.h"

namespace corvalet {

// Offers the hint with the PRIMARY selection of the entry at `path`.
bool MarkPrimarySelectionAsSecret(Interpreter& tcl, const char* path);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_PRIMARY_HINT_H_
