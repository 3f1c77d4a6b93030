#include "window/accessibility/accessibility.h"

#include <dlfcn.h>
#include <tcl.h>
#include <tk.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "window/accessibility/bus_exchange.h"
#include "window/accessibility/bus_messages.h"
#include "window/accessibility/call_deadline.h"
#include "window/accessibility/module/accessible_window.h"
#include "window/accessibility/session_bus.h"
#include "window/accessibility/tk_accessible_window.h"

namespace corvalet {
namespace {

// Time enough for a session bus that starts the accessibility launcher on
// the question, on a loaded machine; the window never waits on it.
constexpr int kQuestionMilliseconds = 10000;
// Time enough for an accessibility bus to greet the program, and for the
// bridge to join it; the window waits on the second, at most this long.
constexpr int kGreetingMilliseconds = 5000;
constexpr int kJoinMilliseconds = 5000;

constexpr const char* kCannotJoin = "corvalet: cannot join the accessibility bus";
constexpr const char* kNoAnswer =
    "corvalet: the accessibility bus did not answer in time; going on without it";

struct Offer {
  Interpreter* tcl = nullptr;
  const char* module = nullptr;
  std::optional<AccessibilityQuestion> question;
  std::optional<BusGreeting> greeting;
  BusConnection connection;
  Tcl_TimerToken deadline = nullptr;
  BusSocket bus;
};

Offer offer;

void Report(const char* line) { offer.tcl->streams().ReportError(line); }

// The bus proved alive: the module goes in, and the bridge joins it, within
// its deadline.
void Join() {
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
  const std::string address = BusAddress(offer.bus);
  WindowEvents* events = nullptr;
  if (!CallWithinDeadline(kJoinMilliseconds, [&] { events = start(&window, address.c_str()); })) {
    Report(kNoAnswer);
  } else if (events == nullptr || !window.Report(*events)) {
    Report(kCannotJoin);
  }
}

void Hear(ClientData data, int mask);
void OutOfTime(ClientData data);

void Watch(int milliseconds) {
  Tcl_CreateFileHandler(offer.connection.socket(), TCL_READABLE, Hear, nullptr);
  offer.deadline = Tcl_CreateTimerHandler(milliseconds, OutOfTime, nullptr);
}

void StopWatching() {
  Tcl_DeleteFileHandler(offer.connection.socket());
  offer.connection.Close();
}

// The session's answer: on to its accessibility bus, if it wants one.
void Asked() {
  const AccessibilityQuestion& question = *offer.question;
  if (!question.wanted()) {
    return;
  }
  if (!question.bus()) {
    Report(kCannotJoin);
    return;
  }
  offer.bus = *question.bus();
  offer.greeting.emplace(getuid());
  if (!offer.connection.Open(offer.bus, *offer.greeting)) {
    Report(kCannotJoin);
    return;
  }
  Watch(kGreetingMilliseconds);
}

void Hear(ClientData /*data*/, int /*mask*/) {
  const int socket = offer.connection.socket();
  if (!offer.connection.Read()) {
    return;
  }
  Tcl_DeleteFileHandler(socket);
  Tcl_DeleteTimerHandler(offer.deadline);
  offer.deadline = nullptr;
  if (offer.greeting) {
    if (offer.greeting->greeted()) {
      Join();
    } else {
      Report(kCannotJoin);
    }
  } else {
    Asked();
  }
}

// A session bus out of time counts as no; an accessibility bus, as one the
// program could not join.
void OutOfTime(ClientData /*data*/) {
  offer.deadline = nullptr;
  StopWatching();
  if (offer.greeting) {
    Report(kNoAnswer);
  }
}

// GTK's way of saying no to the bridge, whatever the session says, read as
// the bridge reads it.
bool BridgeRefused() {
  const char* refused = std::getenv("NO_AT_BRIDGE");
  return refused != nullptr && std::strtol(refused, nullptr, 10) == 1;
}

}  // namespace

void OfferToScreenReaders(Interpreter& tcl, const char* module) {
  if (BridgeRefused()) {
    return;
  }
  offer.tcl = &tcl;
  offer.module = module;
  for (const BusSocket& socket : SessionBusSockets()) {
    offer.question.emplace(getuid());
    if (offer.connection.Open(socket, *offer.question)) {
      Watch(kQuestionMilliseconds);
      return;
    }
  }
}

}  // namespace corvalet
