#include <sys/prctl.h>

#include "window/main_window.h"
#include "window/tk/standard_streams.h"

int main(int argc, char* argv[]) {
  // First of all, before any password exists: no core file that could hold
  // one, and no other process of the user's may read the program's memory
  // (/proc/PID/mem, ptrace).
  if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    corvalet::StandardStreams().ReportError("corvalet: cannot keep its memory to itself");
  }
  // A closed or broken standard output must never end the program, nor have
  // its number taken by another file.
  corvalet::FillClosedStandardStreams();
  corvalet::IgnoreBrokenPipes();
  // The program takes no arguments; only its own path is passed on, for Tcl to
  // find its library by.
  return corvalet::RunMainWindow(argc > 0 ? argv[0] : "corvalet");
}
