// Screen readers: as the window comes up, the session is asked whether it
// wants accessibility (bus_exchange.h), and its answers are read as the event
// loop finds them. Only if it does is its accessibility bus greeted, the same
// way, to prove it alive; then the accessibility module is loaded, from the
// one place the program was built to find it, and its bridge joins that bus
// at the one socket checked, within a deadline (call_deadline.h). Otherwise
// nothing of it is loaded, and nothing changes. A session bus that does not
// answer in time counts as no; an accessibility bus that does not, or that
// the bridge can't join, is told in one line, and the window goes on.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_ACCESSIBILITY_H_
#define CORVALET_WINDOW_ACCESSIBILITY_ACCESSIBILITY_H_

#include "window/tk/interpreter.h"

namespace corvalet {

// Asks, for the event loop to hear the answer; the module, if wanted, is
// loaded from `module`, an absolute path. `tcl` outlives the loop.
void OfferToScreenReaders(Interpreter& tcl, const char* module);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_ACCESSIBILITY_H_
