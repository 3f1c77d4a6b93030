// The process's standard output and standard error.
#ifndef CORVALET_WINDOW_TK_STANDARD_STREAMS_H_
#define CORVALET_WINDOW_TK_STANDARD_STREAMS_H_

#include "window/core/window_operations.h"

namespace corvalet {

// Writes each line straight to file descriptors 1 and 2, unbuffered, so it is
// out as soon as it is written. A stream that is closed, a pipe whose reader
// has gone (see IgnoreBrokenPipes) and one whose reader has stopped reading
// lose the line and nothing else: the window never waits on them.
class StandardStreams final : public OutputStreams {
 public:
  void WriteLine(std::string_view line) override;
  void ReportError(std::string_view line) override;
};

// Makes a write to a pipe with no reader fail with EPIPE instead of killing
// the process.
void IgnoreBrokenPipes();

// Points each of the standard streams that was closed when the program started
// at /dev/null. Otherwise the next file opened, the connection to the X server
// say, would take its number, and the output line would be written into it.
void FillClosedStandardStreams();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_TK_STANDARD_STREAMS_H_
