// Screen readers: as the window comes up, the session is asked whether it
// wants accessibility (session_bus.h), and its answers are read as the event
// loop finds them. Only if it does is the accessibility module loaded, from
// the one place the program was built to find it, and the window put on the
// accessibility bus; otherwise nothing of it is loaded, and nothing changes.
// A session bus that does not answer in time counts as no.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_ACCESSIBILITY_H_
#define CORVALET_WINDOW_ACCESSIBILITY_ACCESSIBILITY_H_

#include "window/tk/interpreter.h"

namespace corvalet {

// Asks, for the event loop to hear the answer; the module, if wanted, is
// loaded from `module`, an absolute path. `tcl` outlives the loop.
void OfferToScreenReaders(Interpreter& tcl, const char* module);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_ACCESSIBILITY_H_
