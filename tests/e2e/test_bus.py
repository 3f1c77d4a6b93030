"""The buses as attackers: the session bus's other clients, a client that
claims org.a11y.Bus, and accessibility buses that stall, each against the
real program on a real dbus-daemon, beside a control where a plain D-Bus
client gives way. Between the program and the session bus stands a proxy
(bus_proxy.py) that shows what reached the program's connection, can hold
its calls back, and can hand the bus's bytes on three at a time."""

import os
import platform
import select
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

import test_accessibility as a11y
from bus_proxy import BusProxy, accept_each, upstream_path
from desktop import Corvalet, round_trip, wait_for
from test_accessibility import (LoadedLibraries, application_of, make_a_password, pids_on,
                                set_accessibility, start_bus, stop_bus)

HERE = os.path.dirname(os.path.abspath(__file__))
CLAIMANT = os.path.join(HERE, "a11y_claimant.py")

setUpModule = a11y.setUpModule
tearDownModule = a11y.tearDownModule

CANNOT_JOIN = "corvalet: cannot join the accessibility bus"
NO_ANSWER = "corvalet: the accessibility bus did not answer in time; going on without it"
# Far above what a loaded machine takes to reach a state, far below never.
BUDGET = 120


def session_socket():
    return upstream_path(os.environ["DBUS_SESSION_BUS_ADDRESS"])


class Listener:
    """A Unix socket that counts who connects, and keeps them; with
    `backlog_full`, it accepts no one and its backlog is full."""

    def __init__(self, backlog_full=False):
        self._folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self._folder.name, "socket")
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.bind(self.path)
        self.clients = []
        self.ended = threading.Event()  # the first client hung up
        if backlog_full:
            self._socket.listen(0)
            self._fillers = [socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)]
            self._fillers[0].connect(self.path)
        else:
            self._socket.listen(16)
            accept_each(self._socket, self._take)

    def _take(self, client):
        self.clients.append(client)
        threading.Thread(target=self._drain, args=(client, len(self.clients)),
                         daemon=True).start()

    def _drain(self, client, number):
        try:
            while client.recv(4096):
                pass
        except OSError:
            pass
        if number == 1:
            self.ended.set()

    def connected(self):
        """How many have connected, counting one still in the backlog."""
        pending = select.select([self._socket], [], [], 0)[0]
        return len(self.clients) + len(pending)

    def close(self):
        self._socket.close()
        for client in self.clients + getattr(self, "_fillers", []):
            client.close()
        self._folder.cleanup()


def forged_reply(serial, destination, value):
    """A method return for the call of `serial`, as any client may send it."""
    from gi.repository import Gio
    message = Gio.DBusMessage.new()
    message.set_message_type(Gio.DBusMessageType.METHOD_RETURN)
    message.set_reply_serial(serial)
    message.set_destination(destination)
    message.set_body(value)
    return message


class ForgedRepliesTest(unittest.TestCase):
    """Another client of the session bus waits for the program to connect
    and answers its calls first: the bus is its own (GetNameOwner),
    accessibility on, and an address of its own. The proxy holds the
    program's GetNameOwner until those replies have reached the program's
    connection, which shows that the bus passes them on."""

    def attack(self, on):
        GLib, Gio = a11y.GLib, a11y.Gio
        set_accessibility(on)
        attacker_bus = Listener()
        self.addCleanup(attacker_bus.close)
        proxy = BusProxy(session_socket(), hold=lambda call: call.get("member") == "GetNameOwner")
        self.addCleanup(proxy.close)
        injector = a11y.bus()
        self.addCleanup(injector.close_sync, None)
        loads = LoadedLibraries()
        self.addCleanup(loads.close)
        env = dict(loads.env, DBUS_SESSION_BUS_ADDRESS=proxy.address)
        with Corvalet(env=env) as app:
            connection = wait_for(lambda: proxy.connections and proxy.connections[0].unique_name
                                  and proxy.connections[0], what="the program's unique name")
            program = connection.unique_name
            mine = injector.get_unique_name()
            forged = [(2, GLib.Variant("(s)", (mine,))),
                      (3, GLib.Variant("(v)", (GLib.Variant("b", True),))),
                      (4, GLib.Variant("(v)", (GLib.Variant("b", True),))),
                      (5, GLib.Variant("(s)", (f"unix:path={attacker_bus.path}",)))]
            for serial, value in forged:
                injector.send_message(forged_reply(serial, program, value),
                                      Gio.DBusSendMessageFlags.NONE)

            # The control: the bus hands every forged reply to the program.
            def delivered():
                return {m.get("reply_serial") for m in connection.replies.messages
                        if m.get("sender") == mine and m.get("destination") == program}
            self.assertEqual(wait_for(lambda: delivered() == {2, 3, 4, 5} and delivered(),
                                      what="the forged replies at the program"), {2, 3, 4, 5})
            proxy.release()
            self.assertTrue(connection.program_closed.wait(BUDGET), "the question never ended")
            if on:
                application_of(app.process)  # on the session's own bus
            else:
                make_a_password(app, 11)
                self.assertNotIn("accessibility.so", loads.text())
            self.assertEqual(attacker_bus.connected(), 0)
            self.assertEqual(app.error_lines(), [])

    def test_with_accessibility_off_forged_replies_turn_nothing_on(self):
        self.attack(on=False)

    def test_with_accessibility_on_the_program_joins_the_sessions_bus_alone(self):
        self.attack(on=True)


class Claimant:
    """A session bus of its own, where a client of the test's claims
    org.a11y.Bus and hands `address` as the accessibility bus's."""

    def __init__(self, address):
        self.daemon, self.address = start_bus()
        self.process = subprocess.Popen(
            [sys.executable, CLAIMANT, address], stdout=subprocess.PIPE, text=True,
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address))
        if self.process.stdout.readline() != "ready\n":
            self.close()
            raise AssertionError("the claimant did not claim org.a11y.Bus")

    def close(self):
        self.process.kill()
        self.process.wait(timeout=10)
        self.process.stdout.close()
        stop_bus(self.daemon)


class AddressEntriesTest(unittest.TestCase):
    """A client that claims org.a11y.Bus, on a session without a launcher,
    hands an address whose first entry runs a command, or connects out over
    TCP, and whose second is a real bus. The program joins the Unix socket
    alone; libdbus, as AT-SPI's own client uses it, tries the first."""

    def setUp(self):
        self.real, self.real_address = start_bus()
        self.addCleanup(stop_bus, self.real)
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.mark = os.path.join(self.folder.name, "ran")
        self.tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(self.tcp.close)
        self.tcp.bind(("127.0.0.1", 0))
        self.tcp.listen(8)
        self.tcp.setblocking(False)
        real = f"unix:path={upstream_path(self.real_address)}"
        port = self.tcp.getsockname()[1]
        self.addresses = {
            "unixexec": f"unixexec:path=/bin/sh,argv1=-c,argv2=touch%20{self.mark};{real}",
            "tcp": f"tcp:host=127.0.0.1,port={port};{real}",
        }

    def tcp_connected(self):
        try:
            self.tcp.accept()[0].close()
            return True
        except BlockingIOError:
            return False

    def test_the_program_joins_the_unix_socket_alone(self):
        for kind, address in self.addresses.items():
            with self.subTest(kind):
                claimant = Claimant(address)
                self.addCleanup(claimant.close)
                env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=claimant.address)
                with Corvalet(env=env) as app:
                    wait_for(lambda: app.process.pid in pids_on(self.real_address),
                             timeout=BUDGET, what="the program on the real bus")
                    self.assertFalse(os.path.exists(self.mark))
                    self.assertFalse(self.tcp_connected())

    def test_control_libdbus_tries_the_first_entry(self):
        for kind, address in self.addresses.items():
            with self.subTest(kind):
                claimant = Claimant(address)
                self.addCleanup(claimant.close)
                env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=claimant.address)
                env.pop("DISPLAY")  # (else the root window's AT_SPI_BUS counts first)
                client = subprocess.Popen(
                    ["/usr/bin/python3", "-c",
                     "import gi\ngi.require_version('Atspi', '2.0')\n"
                     "from gi.repository import Atspi\nAtspi.get_desktop(0).get_child_count()\n"],
                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.addCleanup(client.wait, timeout=10)
                self.addCleanup(client.kill)
                if kind == "unixexec":
                    wait_for(lambda: os.path.exists(self.mark), timeout=BUDGET,
                             what="the command to run")
                else:
                    wait_for(self.tcp_connected, timeout=BUDGET, what="the connection out")


class TwoFacedBus:
    """An accessibility bus that greets its first caller as a bus does, and
    then, with `second` "silent", accepts the next and never answers; with
    "full", accepts no one more, its backlog full."""

    def __init__(self, second):
        self._folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self._folder.name, "bus")
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.path)
        self._listener.listen(0)
        self.second = second
        self.greeted = threading.Event()
        self.second_ended = threading.Event()
        self._clients = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        from gi.repository import Gio, GLib
        try:
            first, _ = self._listener.accept()
            self._clients.append(first)
            received = b""
            while b"\r\n" not in received:
                received += first.recv(4096)
            first.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
            while b"BEGIN\r\n" not in received:
                received += first.recv(4096)
            hello = Gio.DBusMessage.new()
            hello.set_message_type(Gio.DBusMessageType.METHOD_RETURN)
            hello.set_reply_serial(1)
            hello.set_serial(1)
            hello.set_sender("org.freedesktop.DBus")
            hello.set_body(GLib.Variant("(s)", (":1.9",)))
            first.sendall(bytes(hello.to_blob(Gio.DBusCapabilityFlags.NONE)))
            self.greeted.set()
            if self.second == "full":
                filler = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self._clients.append(filler)
                filler.connect(self.path)
                return
            second, _ = self._listener.accept()
            self._clients.append(second)
            while second.recv(4096):
                pass
            self.second_ended.set()
        except OSError:
            pass

    def close(self):
        self._listener.close()
        for client in self._clients:
            client.close()
        self._folder.cleanup()


class StalledBusTest(unittest.TestCase):
    """No accessibility bus can stop or stall the window: one that accepts
    and stays silent, one whose backlog is full, and one that greets the
    program and then stalls the bridge's own joining. Each is told in one
    line, and the window works."""

    def start(self, bus_path):
        claimant = Claimant(f"unix:path={bus_path}")
        self.addCleanup(claimant.close)
        app = Corvalet(env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=claimant.address))
        self.addCleanup(app.stop)
        app.wait_for_window()
        return app

    def test_a_silent_bus_never_holds_the_window(self):
        bus = Listener()
        self.addCleanup(bus.close)
        app = self.start(bus.path)
        wait_for(lambda: bus.clients, timeout=BUDGET, what="the greeting")
        # The window answers while the silent bus still holds the program's
        # connection: it does not wait on it.
        round_trip(app.window)
        self.assertFalse(bus.ended.is_set())
        make_a_password(app, 12)
        self.assertTrue(bus.ended.wait(BUDGET), "the program never gave the silent bus up")
        wait_for(lambda: app.error_lines() == [NO_ANSWER], timeout=BUDGET, what="the line")

    def test_a_full_backlog_never_holds_the_window(self):
        bus = Listener(backlog_full=True)
        self.addCleanup(bus.close)
        app = self.start(bus.path)
        wait_for(lambda: app.error_lines() == [CANNOT_JOIN], timeout=BUDGET, what="the line")
        make_a_password(app, 12)

    def test_a_bus_that_stalls_the_bridge_holds_the_window_a_few_seconds_at_most(self):
        for second in ("silent", "full"):
            with self.subTest(second):
                bus = TwoFacedBus(second)
                self.addCleanup(bus.close)
                app = self.start(bus.path)
                self.assertTrue(bus.greeted.wait(BUDGET), "no greeting")
                if second == "silent":
                    self.assertTrue(bus.second_ended.wait(BUDGET),
                                    "the bridge never gave the bus up")
                wait_for(lambda: app.error_lines() == [NO_ANSWER], timeout=BUDGET,
                         what="the line")
                make_a_password(app, 12)
                app.stop()


# The system calls libdbus waits in, by number (/proc/PID/syscall).
WAITS = {"x86_64": {"connect": {42}, "poll": {7, 271}},
         "aarch64": {"connect": {203}, "poll": {73}}}


def waiting_in(process, call):
    """Whether `process` is blocked in the system call `call`."""
    try:
        with open(f"/proc/{process.pid}/syscall", encoding="ascii") as state:
            number = state.read().split()[0]
    except (OSError, IndexError):
        return False
    return number.isdigit() and int(number) in WAITS[platform.machine()][call]


class StalledBusControlTest(unittest.TestCase):
    """The control: libdbus, as the bridge joins a bus with it (here
    dbus-send), waits on the same buses without end, in poll() for a
    silent one and in connect() for a full one, while the program beside
    it has given up and works."""

    def test_control_libdbus_waits_on_a_silent_or_full_bus(self):
        for full, call, line in ((False, "poll", NO_ANSWER), (True, "connect", CANNOT_JOIN)):
            with self.subTest(call):
                bus = Listener(backlog_full=full)
                self.addCleanup(bus.close)
                client = subprocess.Popen(
                    ["dbus-send", f"--bus=unix:path={bus.path}", "--dest=org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer.Ping"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.addCleanup(client.wait, timeout=10)
                self.addCleanup(client.kill)
                wait_for(lambda: waiting_in(client, call), timeout=BUDGET,
                         what=f"libdbus to wait in {call}()")
                claimant = Claimant(f"unix:path={bus.path}")
                self.addCleanup(claimant.close)
                env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=claimant.address)
                with Corvalet(env=env) as app:
                    wait_for(lambda: app.error_lines() == [line], timeout=BUDGET, what="the line")
                    make_a_password(app, 12)
                    self.assertIsNone(client.poll())
                    self.assertTrue(waiting_in(client, call))


class SessionBusTest(unittest.TestCase):
    """How the session bus is found and read."""

    def setUp(self):
        set_accessibility(True)

    def join_through(self, proxy, env):
        with Corvalet(env=env) as app:
            application_of(app.process)
        self.assertTrue(proxy.connections, "the program never asked the proxy's bus")

    def test_a_reply_that_comes_three_bytes_at_a_time_is_read_whole(self):
        proxy = BusProxy(session_socket(), piece=3)
        self.addCleanup(proxy.close)
        self.join_through(proxy, dict(os.environ, DBUS_SESSION_BUS_ADDRESS=proxy.address))

    def test_without_an_address_the_bus_is_found_in_the_runtime_folder(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        proxy = BusProxy(session_socket(), path=os.path.join(folder.name, "bus"))
        self.addCleanup(proxy.close)
        env = dict(os.environ, XDG_RUNTIME_DIR=folder.name)
        env.pop("DBUS_SESSION_BUS_ADDRESS")
        self.join_through(proxy, env)

    def test_screen_reader_enabled_alone_is_enough(self):
        def set_property(name, on):
            a11y.bus().call_sync(
                "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                a11y.GLib.Variant("(ssv)", ("org.a11y.Status", name, a11y.GLib.Variant("b", on))),
                None, a11y.Gio.DBusCallFlags.NONE, 10000, None)

        def get_property(name):
            return a11y.bus().call_sync(
                "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                a11y.GLib.Variant("(ss)", ("org.a11y.Status", name)), None,
                a11y.Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]

        # As a user may turn accessibility off while Orca runs. (The
        # launcher of Debian unstable has no such property.)
        try:
            set_property("ScreenReaderEnabled", True)
        except a11y.GLib.Error as error:
            self.skipTest(f"the launcher has no ScreenReaderEnabled: {error.message}")
        self.addCleanup(set_property, "ScreenReaderEnabled", False)
        set_property("IsEnabled", False)
        self.assertEqual((get_property("IsEnabled"), get_property("ScreenReaderEnabled")),
                         (False, True))
        with Corvalet() as app:
            application_of(app.process)

    def test_no_at_bridge_asks_nothing_and_loads_nothing(self):
        for refused in (True, False):
            with self.subTest(refused=refused):
                proxy = BusProxy(session_socket())
                self.addCleanup(proxy.close)
                loads = LoadedLibraries()
                self.addCleanup(loads.close)
                env = dict(loads.env, DBUS_SESSION_BUS_ADDRESS=proxy.address)
                if refused:
                    env["NO_AT_BRIDGE"] = "1"
                with Corvalet(env=env) as app:
                    if not refused:  # the control: the same run joins
                        application_of(app.process)
                        continue
                    # The question is asked, if at all, before the window
                    # is drawn: the proxy would hold its connection by now.
                    make_a_password(app, 9)
                    self.assertEqual(proxy.connections, [])
                    self.assertNotIn("accessibility.so", loads.text())

    def test_a_session_bus_that_never_answers_is_given_up(self):
        bus = Listener()
        self.addCleanup(bus.close)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=f"unix:path={bus.path}")
        with Corvalet(env=env) as app:
            self.assertTrue(bus.ended.wait(BUDGET), "the question's socket was never closed")
            make_a_password(app, 9)
            self.assertEqual(app.error_lines(), [])

    def test_a_session_bus_whose_backlog_is_full_is_no(self):
        bus = Listener(backlog_full=True)
        self.addCleanup(bus.close)
        loads = LoadedLibraries()
        self.addCleanup(loads.close)
        env = dict(loads.env, DBUS_SESSION_BUS_ADDRESS=f"unix:path={bus.path}")
        with Corvalet(env=env) as app:
            make_a_password(app, 9)
            self.assertEqual(app.error_lines(), [])
            self.assertNotIn("accessibility.so", loads.text())


def name_of(bus, pid):
    """The unique name of the process `pid` on `bus`."""
    Gio, GLib = a11y.Gio, a11y.GLib

    def call(member, arguments=None):
        return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", member, arguments, None,
                             Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]

    for name in call("ListNames"):
        if name.startswith(":") and call("GetConnectionUnixProcessID",
                                         GLib.Variant("(s)", (name,))) == pid:
            return name
    raise AssertionError(f"{pid} is not on the bus")


class BridgeCallsTest(unittest.TestCase):
    """The bridge speaks on the one bus it was handed: no socket of its
    own for a client to hold, and no Socket.Embedded, through which any
    client of the bus could have it ask that client, blocking, for every
    object's place."""

    def test_no_bus_of_its_own_and_no_embedding(self):
        Gio, GLib = a11y.Gio, a11y.GLib
        set_accessibility(True)
        with Corvalet() as app:
            application_of(app.process)  # waits until the bridge is on the bus
            address = a11y.bus().call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                           "GetAddress", None, None, Gio.DBusCallFlags.NONE,
                                           10000, None).unpack()[0]
            bus = a11y.bus(address)
            self.addCleanup(bus.close_sync, None)
            name = name_of(bus, app.process.pid)
            root = "/org/a11y/atspi/accessible/root"
            own = bus.call_sync(name, root, "org.a11y.atspi.Application",
                                "GetApplicationBusAddress", None, None, Gio.DBusCallFlags.NONE,
                                10000, None).unpack()[0]
            self.assertEqual(own, "")
            with self.assertRaises(GLib.Error) as refusal:
                bus.call_sync(name, root, "org.a11y.atspi.Socket", "Embedded",
                              GLib.Variant("(s)", ("/x",)), None, Gio.DBusCallFlags.NONE,
                              10000, None)
            self.assertIn("UnknownMethod", refusal.exception.message)
            # Its places are still its own, at once.
            frame = bus.call_sync(name, root, "org.a11y.atspi.Accessible", "GetChildAtIndex",
                                  GLib.Variant("(i)", (0,)), None, Gio.DBusCallFlags.NONE,
                                  10000, None).unpack()[0][1]
            extents = bus.call_sync(name, frame, "org.a11y.atspi.Component", "GetExtents",
                                    GLib.Variant("(u)", (0,)), None, Gio.DBusCallFlags.NONE,
                                    10000, None).unpack()[0]
            self.assertGreater(extents[2], 0)
            make_a_password(app, 10)


if __name__ == "__main__":
    unittest.main()
