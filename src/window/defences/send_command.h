// Keeps other X clients from running Tcl in the program. Tk's `send` lets
// any client of the display evaluate a script in any Tk application it finds
// in the display's registry, and so read the password field.
#ifndef CORVALET_WINDOW_DEFENCES_SEND_COMMAND_H_
#define CORVALET_WINDOW_DEFENCES_SEND_COMMAND_H_

#include "window/tk/interpreter.h"

namespace corvalet {

// Deletes `send`, which also takes the program out of the display's registry
// of Tk applications (`winfo interps`). Runs after Tk_Init, before the event
// loop.
bool WithdrawFromSend(Interpreter& tcl);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_SEND_COMMAND_H_
