/*
 * Looks up the Tk window at a path and registers a handler on it, so its PRIMARY selection also
 * answers the password manager hint's target, as STRING, through ServePasswordManagerHint.
 */
#include "window/defences/primary_hint.h"

#include <X11/Xatom.h>
#include <tk.h>

#include "window/core/password_manager_hint.h"

namespace corvalet {

bool MarkPrimarySelectionAsSecret(Interpreter& tcl, const char* path) {
  Tcl_Interp* interp = tcl.interp();
  Tk_Window field = Tk_NameToWindow(interp, path, Tk_MainWindow(interp));
  // A path naming no window reports one line, registers nothing and returns false.
  if (field == nullptr) {
    tcl.Report("corvalet: cannot mark the selection as a password");
    return false;
  }
  Tk_CreateSelHandler(field, XA_PRIMARY, Tk_InternAtom(field, kPasswordManagerHintTarget),
                      ServePasswordManagerHint, nullptr, XA_STRING);
  return true;
}

}  // namespace corvalet
