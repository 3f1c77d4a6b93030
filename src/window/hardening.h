// What keeps the interpreter to itself on a desktop where only the user and
// the kernel are trusted: other X clients, the folders around the binary and
// the working directory get no code run inside it and no password from it.
#ifndef CORVALET_WINDOW_HARDENING_H_
#define CORVALET_WINDOW_HARDENING_H_

#include "window/interpreter.h"

namespace corvalet {

// Tcl's start-up scripts look for packages, modules and auto-loaded commands
// in lib/ beside the folder of the binary as well as in Tcl's own
// directories; a build in a shared folder would load whatever was planted
// there. Keeps only the package and module paths that lie in Tcl's own
// directories (its library, the folder that holds it, the package folders
// built into Tcl) or in an absolute folder of the user's own TCLLIBPATH (see
// trusted_folders.h). Runs after Tcl_Init, before anything is loaded: before
// Tk_Init.
bool KeepToSystemTclDirectories(Interpreter& tcl);

// Tk's `send` lets any client of the display run Tcl in the program. Deleting
// the command also takes the program out of the display's registry of Tk
// applications. Runs after Tk_Init, before the event loop.
bool WithdrawFromSend(Interpreter& tcl);

// Keeps the X resource database, which any client of the display can write,
// to the look of the windows: every other option of every kind of widget the
// program and its message boxes show is pinned to Tk's default (see
// option_pins.h), and the main window, made before, is set back to them. Runs
// after Tk_Init, before any widget is made.
bool KeepResourceDatabaseToTheLook(Interpreter& tcl);

// Offers the PRIMARY selection of the entry at `path`, which the user makes by
// selecting its text, with the same hint as a copy to the clipboard, so that
// clipboard managers that keep PRIMARY leave the password out of their history.
bool MarkPrimarySelectionAsSecret(Interpreter& tcl, const char* path);

// Any client can own a selection and answer a paste with a transfer that
// never ends, and Tk's retrieval gathers it all, until the program runs out
// of memory. Every paste into a field (Tk's bindings all go through
// ::tk::GetSelection) is given up, with one line on standard error, once it
// passes a limit far above any text a field is for; nothing is inserted.
// Runs after Tk_Init.
void KeepPastesBounded(Interpreter& tcl);

// Serving a selection leaves copies of its text behind that nobody wipes: Tk
// puts each piece it serves on its stack, and Xlib copies it into its buffer
// of requests. Each request for a selection is answered at once, and then
// both are wiped: the stack below the event loop, and Xlib's buffer, once
// flushed. Runs after Tk_Init.
void WipeWhatServingLeaves();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_HARDENING_H_
