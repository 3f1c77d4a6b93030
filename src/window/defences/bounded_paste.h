// Keeps an endless or a swelling paste out. Any client can own a selection
// and answer a paste with a transfer that never ends, and Tk's retrieval
// gathers it all, until the program runs out of memory; one that stops just
// short of any limit, pasted again and again, fills the field instead. Here
// every paste into a field (Tk's bindings all go through ::tk::GetSelection)
// is gathered only while the field, with it, would hold at most a limit far
// above any text a field is for, one paste at a time; past the limit it is
// given up, nothing is inserted, and one line goes to standard error. The
// gathering is selection_pieces.h's.
#ifndef CORVALET_WINDOW_DEFENCES_BOUNDED_PASTE_H_
#define CORVALET_WINDOW_DEFENCES_BOUNDED_PASTE_H_

#include <functional>

#include "window/tk/interpreter.h"

namespace corvalet {

// Puts the bounded ::tk::GetSelection in place of Tk's. Runs after Tk_Init.
void KeepPastesBounded(Interpreter& tcl);

// Tk gathers a paste that comes in pieces with a window of its own, which it
// still uses once the last piece is in: the window may not go while a paste
// is coming in, nor the program with it, which a paste that trickles in
// without end would then keep alive unseen. Returns false when no paste is
// coming in. Otherwise the paste is given up at its next piece, or when Tk
// gives it up after five seconds without one, and `then` runs once Tk is
// done with it.
bool DeferUntilThePasteEnds(std::function<void()> then);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_BOUNDED_PASTE_H_
