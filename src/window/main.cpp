#include "window/main_window.h"
#include "window/standard_streams.h"

int main(int argc, char* argv[]) {
  // A closed or broken standard output must never end the program, nor have
  // its number taken by another file.
  corvalet::FillClosedStandardStreams();
  corvalet::IgnoreBrokenPipes();
  // The program takes no arguments; only its own path is passed on, for Tcl to
  // find its library by.
  return corvalet::RunMainWindow(argc > 0 ? argv[0] : "corvalet");
}
