#include "window/accessibility.h"

#include <dlfcn.h>
#include <tcl.h>
#include <tk.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "window/accessible_window.h"
#include "window/session_bus.h"
#include "window/tk_accessible_window.h"

namespace corvalet {
namespace {

// Long enough for a bus that starts the accessibility launcher on the
// question, short enough that a bus that never answers goes unnoticed.
constexpr std::chrono::milliseconds kSessionDeadline{2000};

void Offer(ClientData data) {
  Interpreter& tcl = *static_cast<Interpreter*>(data);
  // GTK's way of saying no to the bridge, whatever the session says.
  const char* refused = std::getenv("NO_AT_BRIDGE");
  if ((refused != nullptr && std::string_view(refused) == "1") ||
      Tk_MainWindow(tcl.interp()) == nullptr) {
    return;
  }
  const std::optional<std::string> bus = AccessibilityBusAddress(kSessionDeadline);
  if (!bus) {
    return;
  }
  void* module = dlopen(kAccessibilityModule, RTLD_NOW | RTLD_LOCAL);
  // NOLINTNEXTLINE(*-reinterpret-cast): dlsym's way
  auto start =
      module == nullptr
          ? nullptr
          : reinterpret_cast<StartAccessibilityFunction>(dlsym(module, kStartAccessibilityName));
  if (start == nullptr) {
    tcl.streams().ReportError("corvalet: cannot load the accessibility module");
    return;
  }
  static TkAccessibleWindow window(tcl);
  WindowEvents* events = start(&window, bus->c_str());
  if (events == nullptr || !window.Report(*events)) {
    tcl.streams().ReportError("corvalet: cannot join the accessibility bus");
  }
}

}  // namespace

void OfferToScreenReaders(Interpreter& tcl) { Tcl_DoWhenIdle(Offer, &tcl); }

}  // namespace corvalet
