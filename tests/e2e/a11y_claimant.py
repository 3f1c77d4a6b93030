"""Claims org.a11y.Bus on the session bus of DBUS_SESSION_BUS_ADDRESS, as
any client of a session without at-spi-bus-launcher may, and answers as
the launcher would: accessibility on, and GetAddress with the address
given as its argument. Prints "ready" once the name is its own."""

import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACES = """<node>
  <interface name="org.a11y.Bus">
    <method name="GetAddress"><arg type="s" direction="out"/></method>
  </interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="read"/>
    <property name="ScreenReaderEnabled" type="b" access="read"/>
  </interface>
</node>"""


def main():
    address = sys.argv[1]
    bus = Gio.DBusConnection.new_for_address_sync(
        os.environ["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)

    def call(connection, sender, path, interface, method, parameters, invocation):
        invocation.return_value(GLib.Variant("(s)", (address,)))

    def get(connection, sender, path, interface, name):
        return GLib.Variant("b", name == "IsEnabled")

    bus.register_object("/org/a11y/bus", node.interfaces[0], call, None, None)
    bus.register_object("/org/a11y/bus", node.interfaces[1], None, get, None)
    owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", ("org.a11y.Bus", 4)), None,
                          Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    if owned != 1:
        sys.exit("org.a11y.Bus is not ours")
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
