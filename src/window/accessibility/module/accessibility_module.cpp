// The accessibility module: loaded only when the session asks for
// accessibility (see accessibility.h), it puts the window on the bus through
// ATK and its AT-SPI bridge, with GLib's loop inside Tk's. All of GLib stays
// in here, so that a program whose session has no screen reader loads none of
// it.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib.h>

#include <cstdlib>

#include "window/accessibility/module/accessible_objects.h"
#include "window/accessibility/module/accessible_window.h"
#include "window/accessibility/module/glib_in_tcl.h"
#include "window/accessibility/module/library_messages.h"
#include "window/accessibility/module/toolkit_util.h"

namespace {

corvalet::AccessibleTree* tree = nullptr;

}  // namespace

extern "C" __attribute__((visibility("default"))) corvalet::WindowEvents*
corvalet_start_accessibility(corvalet::AccessibleWindow* window, const char* bus_address) {
  if (tree != nullptr || window == nullptr || bus_address == nullptr) {
    return nullptr;
  }
  // Before any of GLib runs: what a client of the bus makes the libraries
  // say stays off standard error.
  corvalet::KeepLibraryMessagesQuiet();
  // The bridge joins the bus the session named, never the one a root window
  // property names, which any client of the display may set.
  if (setenv("AT_SPI_BUS_ADDRESS", bus_address, 1) != 0 || !corvalet::RunGlibInTcl()) {
    return nullptr;
  }
  g_set_prgname("corvalet");
  tree = new corvalet::AccessibleTree(*window);  // NOLINT(*-owning-memory): for the program's life
  corvalet::ServeAtkUtil(*tree);
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    return nullptr;
  }
  return tree;
}
