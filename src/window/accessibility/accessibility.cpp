#include "window/accessibility/accessibility.h"

#include <dlfcn.h>
#include <tcl.h>
#include <tk.h>

#include <cstdlib>
#include <string_view>

#include "window/accessibility/module/accessible_window.h"
#include "window/accessibility/session_bus.h"
#include "window/accessibility/tk_accessible_window.h"

namespace corvalet {
namespace {

// Time enough for a session bus that starts the accessibility launcher on
// the question, on a loaded machine; the window never waits on it.
constexpr int kDeadlineMilliseconds = 10000;

struct Offer {
  Interpreter* tcl = nullptr;
  const char* module = nullptr;
  AccessibilityQuestion question;
  int socket = -1;
  Tcl_TimerToken deadline = nullptr;
};

Offer offer;

// The session wants accessibility: the module goes in, and the window on
// the bus.
void Join(const std::string& bus_address) {
  Interpreter& tcl = *offer.tcl;
  if (Tk_MainWindow(tcl.interp()) == nullptr) {
    return;
  }
  void* module = dlopen(offer.module, RTLD_NOW | RTLD_LOCAL);
  void* entry = module == nullptr ? nullptr : dlsym(module, kStartAccessibilityName);
  if (entry == nullptr) {
    tcl.streams().ReportError("corvalet: cannot load the accessibility module");
    return;
  }
  // NOLINTNEXTLINE(*-reinterpret-cast): dlsym's way
  const auto start = reinterpret_cast<StartAccessibilityFunction>(entry);
  static TkAccessibleWindow window(tcl);
  WindowEvents* events = start(&window, bus_address.c_str());
  if (events == nullptr || !window.Report(*events)) {
    tcl.streams().ReportError("corvalet: cannot join the accessibility bus");
  }
}

void StopWatching() {
  Tcl_DeleteFileHandler(offer.socket);
  Tcl_DeleteTimerHandler(offer.deadline);
}

void HearAnswer(ClientData /*data*/, int /*mask*/) {
  if (!offer.question.Read()) {
    return;
  }
  StopWatching();
  if (const std::optional<std::string>& address = offer.question.bus_address()) {
    Join(*address);
  }
}

void GiveUp(ClientData /*data*/) {
  Tcl_DeleteFileHandler(offer.socket);
  offer.question.GiveUp();
}

}  // namespace

void OfferToScreenReaders(Interpreter& tcl, const char* module) {
  // GTK's way of saying no to the bridge, whatever the session says.
  const char* refused = std::getenv("NO_AT_BRIDGE");
  if (refused != nullptr && std::string_view(refused) == "1") {
    return;
  }
  offer.tcl = &tcl;
  offer.module = module;
  if (offer.question.Ask()) {
    offer.socket = offer.question.socket();
    Tcl_CreateFileHandler(offer.socket, TCL_READABLE, HearAnswer, nullptr);
    offer.deadline = Tcl_CreateTimerHandler(kDeadlineMilliseconds, GiveUp, nullptr);
  }
}

}  // namespace corvalet
