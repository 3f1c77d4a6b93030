// The accessibility module: loaded only when the session asks for
// accessibility (see accessibility.h), it puts the window on the bus through
// ATK and its AT-SPI bridge, with GLib's loop inside Tk's. All of GLib stays
// in here, so that a program whose session has no screen reader loads none of
// it.
//
// The bridge speaks on the one bus it is handed, and nowhere else: the
// module answers two of its calls itself, on the bridge's own connection
// (libatspi's), before the bridge sees them. GetApplicationBusAddress would
// have the bridge open a socket of its own, where any process of the user
// may connect and hold it, and is answered with no address, as by a bridge
// that has none (readers then use the bus). Socket.Embedded, which any
// client of the bus may call, would have the bridge ask that client, with a
// blocking call of 25 s, for every object's place on the screen: refused.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <glib.h>

#include <cstdlib>
#include <string_view>

#include "window/accessibility/module/accessible_objects.h"
#include "window/accessibility/module/accessible_window.h"
#include "window/accessibility/module/glib_in_tcl.h"
#include "window/accessibility/module/library_messages.h"
#include "window/accessibility/module/toolkit_util.h"

namespace {

corvalet::AccessibleTree* tree = nullptr;

// An address of one Unix socket and nothing else, its value escaped as D-Bus
// escapes it: "unix:path=" or "unix:abstract=", then [-0-9A-Za-z_/.\*] and
// %XX alone, so no other key, transport or entry.
bool OneUnixSocket(std::string_view address) {
  for (const std::string_view key : {"unix:path=", "unix:abstract="}) {
    if (!address.starts_with(key)) {
      continue;
    }
    const std::string_view value = address.substr(key.size());
    constexpr std::string_view kPlain =
        "-_/.\\*0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ%";
    return !value.empty() && value.find_first_not_of(kPlain) == std::string_view::npos;
  }
  return false;
}

DBusHandlerResult KeepToTheBus(DBusConnection* bus, DBusMessage* message, void* /*data*/) {
  DBusMessage* answer = nullptr;
  if (dbus_message_is_method_call(message, "org.a11y.atspi.Application",
                                  "GetApplicationBusAddress") != 0) {
    answer = dbus_message_new_method_return(message);
    const char* none = "";
    if (answer != nullptr) {
      dbus_message_append_args(answer, DBUS_TYPE_STRING, &none, DBUS_TYPE_INVALID);
    }
  } else if (dbus_message_is_method_call(message, "org.a11y.atspi.Socket", "Embedded") != 0) {
    answer = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD,
                                    "The window is embedded in nothing");
  } else {
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  if (answer != nullptr) {
    dbus_connection_send(bus, answer, nullptr);
    dbus_message_unref(answer);
  }
  return DBUS_HANDLER_RESULT_HANDLED;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) corvalet::WindowEvents*
corvalet_start_accessibility(corvalet::AccessibleWindow* window, const char* bus_address) {
  if (tree != nullptr || window == nullptr || bus_address == nullptr ||
      !OneUnixSocket(bus_address)) {
    return nullptr;
  }
  // Before any of GLib runs: what a client of the bus makes the libraries
  // say stays off standard error.
  corvalet::KeepLibraryMessagesQuiet();
  // The bridge joins the bus the session named, never the one a root window
  // property names, which any client of the display may set. (It offers
  // screen readers no connection of its own either: see KeepToTheBus. Its
  // socket would also be a file made in the user's runtime folder, which the
  // sandbox refuses.)
  if (setenv("AT_SPI_BUS_ADDRESS", bus_address, 1) != 0 || !corvalet::RunGlibInTcl()) {
    return nullptr;
  }
  g_set_prgname("corvalet");
  tree = new corvalet::AccessibleTree(*window);  // NOLINT(*-owning-memory): for the program's life
  corvalet::ServeAtkUtil(*tree);
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    return nullptr;
  }
  DBusConnection* bus = atspi_get_a11y_bus();
  if (bus == nullptr || dbus_connection_add_filter(bus, KeepToTheBus, nullptr, nullptr) == 0) {
    return nullptr;
  }
  return tree;
}
