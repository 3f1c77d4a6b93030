// Lines to standard output and standard error that never block the window
// and never end the program.
#include "window/tk/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace corvalet {
namespace {

// A stream that can't take the line now, such as a pipe whose reader has
// stopped reading, would block the window; the line is dropped instead. Where
// poll says a pipe is writable, a line shorter than PIPE_BUF goes in whole
// without blocking.
bool Writable(int descriptor) {
  pollfd stream{descriptor, POLLOUT, 0};
  int ready = 0;
  do {
    ready = poll(&stream, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready == 1 && (stream.revents & POLLOUT) != 0;
}

void WriteAll(int descriptor, std::string_view line) {
  if (!Writable(descriptor)) {
    return;
  }
  std::string text(line);
  text += '\n';
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = write(descriptor, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void StandardStreams::WriteLine(std::string_view line) { WriteAll(STDOUT_FILENO, line); }

void StandardStreams::ReportError(std::string_view line) { WriteAll(STDERR_FILENO, line); }

void IgnoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void FillClosedStandardStreams() {
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free number: this one, as the ones below it
      // are open by now.
      const int null = open("/dev/null", O_RDWR);  // NOLINT(*-cloexec-*): a standard stream
      if (null != stream && null >= 0) {
        close(null);
      }
    }
  }
}

}  // namespace corvalet
