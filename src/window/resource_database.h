// Keeps the X resource database, which any client of the display can write,
// to the look of the windows. Tk takes every option a widget is not given
// from the database: scripts, variable names and all. Here every option but
// the look, of every kind of widget the program and its message boxes show,
// is pinned to Tk's default; which options those are, and the pins, are
// option_pins.h's.
#ifndef CORVALET_WINDOW_RESOURCE_DATABASE_H_
#define CORVALET_WINDOW_RESOURCE_DATABASE_H_

#include "window/interpreter.h"

namespace corvalet {

// Reads Tk's option tables and pins the options; the main window, made
// before, is set back to the defaults. Runs after Tk_Init, before any widget
// is made.
bool KeepResourceDatabaseToTheLook(Interpreter& tcl);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_RESOURCE_DATABASE_H_
