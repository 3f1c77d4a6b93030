#include "window/accessibility/module/glib_in_tcl.h"

#include <glib.h>
#include <poll.h>
#include <tcl.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace corvalet {
namespace {

struct GlibSource {
  GMainContext* context = nullptr;
  // What GLib asked to be polled in this pass, and its priority.
  std::vector<GPollFD> polled;
  gint priority = 0;
  bool prepared = false;
  // The files Tcl watches for it, to wake the loop; their readiness is read
  // again by poll() when GLib checks.
  std::vector<int> watched;
  // A dispatch may run a nested event loop (Tcl's, or GLib's own): no pass
  // is begun while one is under way.
  int dispatching = 0;
};

GlibSource source;

void Wake(ClientData /*data*/, int /*mask*/) {}

void WatchFiles() {
  std::vector<int> wanted;
  for (const GPollFD& fd : source.polled) {
    wanted.push_back(fd.fd);
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  for (int fd : source.watched) {
    if (!std::binary_search(wanted.begin(), wanted.end(), fd)) {
      Tcl_DeleteFileHandler(fd);
    }
  }
  // One handler a file, for all that GLib asked of it.
  for (int fd : wanted) {
    int mask = TCL_EXCEPTION;
    for (const GPollFD& polled : source.polled) {
      if (polled.fd != fd) {
        continue;
      }
      if ((polled.events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0) {
        mask |= TCL_READABLE;
      }
      if ((polled.events & G_IO_OUT) != 0) {
        mask |= TCL_WRITABLE;
      }
    }
    Tcl_CreateFileHandler(fd, mask, Wake, nullptr);
  }
  source.watched = std::move(wanted);
}

void Setup(ClientData /*data*/, int /*flags*/) {
  if (source.dispatching > 0 || source.prepared) {
    return;
  }
  g_main_context_prepare(source.context, &source.priority);
  gint timeout = -1;
  source.polled.resize(8);
  for (;;) {
    const gint wanted =
        g_main_context_query(source.context, source.priority, &timeout, source.polled.data(),
                             static_cast<gint>(source.polled.size()));
    if (static_cast<std::size_t>(wanted) <= source.polled.size()) {
      source.polled.resize(static_cast<std::size_t>(wanted));
      break;
    }
    source.polled.resize(static_cast<std::size_t>(wanted));
  }
  source.prepared = true;
  WatchFiles();
  if (timeout >= 0) {
    constexpr long kMicrosecondsPerMillisecond = 1000;
    constexpr long kMillisecondsPerSecond = 1000;
    const long milliseconds = timeout;
    const Tcl_Time block{milliseconds / kMillisecondsPerSecond,
                         (milliseconds % kMillisecondsPerSecond) * kMicrosecondsPerMillisecond};
    Tcl_SetMaxBlockTime(&block);
  }
}

void Check(ClientData /*data*/, int /*flags*/) {
  if (!source.prepared) {
    return;
  }
  source.prepared = false;
  std::vector<pollfd> fds;
  for (const GPollFD& fd : source.polled) {
    fds.push_back({fd.fd, static_cast<short>(fd.events), 0});
  }
  if (!fds.empty()) {
    poll(fds.data(), fds.size(), 0);
  }
  for (std::size_t i = 0; i < fds.size(); ++i) {
    source.polled[i].revents = static_cast<gushort>(fds[i].revents);
  }
  if (g_main_context_check(source.context, source.priority, source.polled.data(),
                           static_cast<gint>(source.polled.size())) != FALSE) {
    ++source.dispatching;
    g_main_context_dispatch(source.context);
    --source.dispatching;
  }
}

}  // namespace

bool RunGlibInTcl() {
  source.context = g_main_context_default();
  if (g_main_context_acquire(source.context) == FALSE) {
    return false;
  }
  Tcl_CreateEventSource(Setup, Check, nullptr);
  return true;
}

}  // namespace corvalet
