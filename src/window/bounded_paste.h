// Keeps an endless paste out. Any client can own a selection and answer a
// paste with a transfer that never ends, and Tk's retrieval gathers it all,
// until the program runs out of memory. Here every paste into a field (Tk's
// bindings all go through ::tk::GetSelection) is gathered to a limit far
// above any text a field is for, and past it given up: nothing is inserted,
// and one line goes to standard error. The gathering is selection_pieces.h's.
#ifndef CORVALET_WINDOW_BOUNDED_PASTE_H_
#define CORVALET_WINDOW_BOUNDED_PASTE_H_

#include "window/interpreter.h"

namespace corvalet {

// Puts the bounded ::tk::GetSelection in place of Tk's. Runs after Tk_Init.
void KeepPastesBounded(Interpreter& tcl);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_BOUNDED_PASTE_H_
