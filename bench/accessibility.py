"""Times the program with a screen reader's session against the same program
in a session without one, in alternating pairs, under a session bus of its
own on which at-spi-bus-launcher starts the accessibility bus:
  - start to usable: with accessibility on, until the frame and its seven
    widgets are on the accessibility bus; off (the floor), until the window
    is mapped;
  - resident memory then.
Prints lines of "kind who value", as window_timer does, for report.py.
Usage: python3 bench/accessibility.py PAIRS PROGRAM   (under an X server)"""

import os
import subprocess
import sys
import time
import warnings

warnings.filterwarnings("ignore")
os.environ["GSETTINGS_BACKEND"] = "memory"
os.environ.pop("AT_SPI_BUS_ADDRESS", None)
daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
os.environ["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().strip()

import gi  # noqa: E402 (after the bus is named)
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402
from Xlib import X, display  # noqa: E402

session = Gio.bus_get_sync(Gio.BusType.SESSION)
x = display.Display()


def set_accessibility(on):
    session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                      "Set", GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                                    GLib.Variant("b", on))),
                      None, Gio.DBusCallFlags.NONE, 10000, None)


def mapped():
    for window in x.screen().root.query_tree().children:
        for child in window.query_tree().children + [window]:
            if child.get_wm_name() == "Corvalet" and \
                    child.get_attributes().map_state == X.IsViewable:
                return True
    return False


def on_the_bus(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid and app.get_child_count() == 1:
                return app.get_child_at_index(0).get_child_count() == 7
        except GLib.Error:
            pass
    return False


def resident_kib(pid):
    with open(f"/proc/{pid}/status", encoding="utf-8") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def one_run(program, on):
    set_accessibility(on)
    start = time.perf_counter()
    process = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ready = (lambda: on_the_bus(process.pid)) if on else mapped
    while not ready():
        time.sleep(0.001)
    elapsed = (time.perf_counter() - start) * 1000
    rss = resident_kib(process.pid)
    process.kill()
    process.wait()
    while mapped():  # the next run starts from an empty screen
        time.sleep(0.001)
    return elapsed, rss


def main():
    pairs, program = int(sys.argv[1]), sys.argv[2]
    one_run(program, True)  # warms the caches and starts the accessibility bus
    for _ in range(pairs):
        for on, who in ((True, "program"), (False, "floor")):
            elapsed, rss = one_run(program, on)
            print(f"a11y_ms {who} {elapsed:.2f}")
            print(f"a11y_rss_kib {who} {rss}")
    daemon.kill()


main()
