// Keeps code that gets into the program from doing much there. Every way
// found so far for another program to run code inside this one is closed,
// but the next may come from where nobody looked: a font FreeType parses, a
// reply Xlib trusts. So once start-up no longer needs them, the program
// gives up, for good and for every thread, what a password window never
// does, and the kernel holds it to that: no new privileges, a system call
// filter built with libseccomp (what it refuses is refused_calls.h's), and
// Landlock's rules, by which no file is created, written, truncated, renamed
// or removed anywhere, while every file may still be read (fonts, Tcl's and
// Tk's scripts, the accessibility module). What stays open by design: the X
// connection and the buses, and whatever X11 lets every client do.
#ifndef CORVALET_WINDOW_DEFENCES_SANDBOX_H_
#define CORVALET_WINDOW_DEFENCES_SANDBOX_H_

#include "window/core/window_operations.h"

namespace corvalet {

// Which parts of the sandbox the kernel took.
struct SandboxParts {
  // The filter, on every thread of the process.
  bool filter = false;
  // Landlock's rules, and among them the one against truncating, which
  // Landlock has from its version 3 on.
  bool landlock = false;
  bool truncation = false;
  // Whether the program had no other thread than the one that entered the
  // sandbox: Landlock holds that thread and every one it starts later.
  bool one_thread = false;

  bool operator==(const SandboxParts&) const = default;
};

// Enters the sandbox, and reports in one line on `streams` each part that
// the kernel did not take; the program goes on without it. Runs once the X
// connection is open, Tcl's and Tk's scripts are loaded and the icon is
// read, and the widgets are made, so that fontconfig has written any cache
// it would for their fonts; before the event loop, and so before the
// accessibility module is loaded; while the program has one thread, and
// before any password exists.
SandboxParts EnterSandbox(OutputStreams& streams);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_SANDBOX_H_
