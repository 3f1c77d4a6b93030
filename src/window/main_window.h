// Start-up and the main window: one straight ladder from Tcl to the event
// loop, each defence that start-up sets up a rung of its own before what it
// guards, then the seven widgets, their actions and the icon. (The stand-ins
// for six of the libraries' functions are in place before the first rung: see
// main_window.cpp.)
#ifndef CORVALET_WINDOW_MAIN_WINDOW_H_
#define CORVALET_WINDOW_MAIN_WINDOW_H_

namespace corvalet {

// Builds the window with its seven widgets, binds the buttons to their actions
// and runs the event loop until the window is closed. Returns the process's
// exit status: 0 once the window has been closed, 1 when the window could not
// be opened, for instance because no window system can be reached.
int RunMainWindow(const char* program_path);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_MAIN_WINDOW_H_
