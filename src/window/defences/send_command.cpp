/*
 * Deletes Tk's `send` by renaming it to the empty name; false when Tcl refuses.
 */
#include "window/defences/send_command.h"

namespace corvalet {

bool WithdrawFromSend(Interpreter& tcl) {
  return tcl.Call({Word("rename"), Word("send"), Word("")}, "corvalet: cannot withdraw from send");
}

}  // namespace corvalet
