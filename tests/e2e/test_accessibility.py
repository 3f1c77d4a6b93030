"""The window as a screen reader meets it: on the accessibility bus, through
a real AT-SPI client (pyatspi, on which Orca is built).

Each run has a session bus of its own, on which at-spi-bus-launcher starts
the accessibility bus as a desktop session's does, and the test turns
accessibility on or off there as a screen reader or the desktop's setting
does (org.a11y.Status).
"""

import os
import socket
import subprocess
import tempfile
import time
import unittest
import warnings

from Xlib import X, display

from bus_proxy import accept_each
from desktop import (ALPHABET, COUNT_FIELD, GENERATE_BUTTON, HERE, OUTPUT_FIELD, Corvalet, clipboard,
                     give_keys_to, point_at, round_trip, run, wait_for)

# (pyatspi and GLib are imported once the session bus is there: the client
# finds its bus when first used.)
pyatspi = None
Gio = None
GLib = None

session = None


def start_bus(config="--session"):
    """A dbus-daemon of its own; returns the process and its address."""
    daemon = subprocess.Popen(["dbus-daemon", config, "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = daemon.stdout.readline().strip()
    if not address:
        daemon.kill()
        raise AssertionError("dbus-daemon did not start")
    return daemon, address


def stop_bus(daemon):
    daemon.kill()
    daemon.wait(timeout=10)
    daemon.stdout.close()


def setUpModule():
    global pyatspi, Gio, GLib, session
    # pyatspi calls names that libatspi has since renamed.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    warnings.filterwarnings("ignore", category=ImportWarning)
    # The launcher keeps its setting in memory, not in the user's dconf.
    os.environ["GSETTINGS_BACKEND"] = "memory"
    os.environ.pop("NO_AT_BRIDGE", None)
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    session, address = start_bus()
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Gio as gio, GLib as glib
    import pyatspi as client
    pyatspi, Gio, GLib = client, gio, glib


def tearDownModule():
    stop_bus(session)


def bus(address=None):
    address = address or os.environ["DBUS_SESSION_BUS_ADDRESS"]
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def set_accessibility(on):
    """Turns accessibility on or off as a screen reader does."""
    bus().call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                    GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                           GLib.Variant("b", on))),
                    None, Gio.DBusCallFlags.NONE, 10000, None)


def pids_on(address):
    """The processes connected to the bus at `address`."""
    connection = bus(address)
    names = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "ListNames", None, None,
                                 Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    pids = set()
    for name in names:
        if name.startswith(":"):
            try:
                pids.add(connection.call_sync(
                    "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), None,
                    Gio.DBusCallFlags.NONE, 10000, None).unpack()[0])
            except GLib.Error:
                pass  # gone meanwhile
    connection.close_sync(None)
    return pids


def pump():
    """Lets the client's GLib loop take in what the bus has sent."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_on_bus(condition, what):
    def pumped():
        pump()
        return condition()
    return wait_for(pumped, what=what)


def application_of(process):
    """The program's application on the accessibility bus, by its process."""
    def found():
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == process.pid:
                    return app
            except GLib.Error:
                continue
        return None
    return wait_on_bus(found, "the program on the accessibility bus")


def give_focus_to(app):
    """Gives the window the keyboard focus, as a window manager does when it
    is clicked (there is none here: the focus is wherever the last program
    left it)."""
    run("xdotool", "windowfocus", "--sync", str(app.window))


def role(accessible):
    """The role by a name of the test's own: the names libatspi gives roles
    have changed (a push button is "push button" in 2.46, "button" in
    2.56), their numbers have not."""
    names = {pyatspi.ROLE_APPLICATION: "application", pyatspi.ROLE_FRAME: "frame",
             pyatspi.ROLE_ALERT: "alert", pyatspi.ROLE_LABEL: "label",
             pyatspi.ROLE_PUSH_BUTTON: "push button", pyatspi.ROLE_TEXT: "text"}
    return names.get(accessible.getRole(), accessible.getRoleName())


def described(accessible):
    return (role(accessible), accessible.name)


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def press(accessible):
    action = accessible.queryAction()
    assert [action.getName(i) for i in range(action.nActions)] == ["click"]
    action.doAction(0)


# The same window as GTK 3 builds it (see gtk_window.py).
GTK_WINDOW = os.path.join(HERE, "gtk_window.py")

# Ranges that end before they begin, or are empty, or start before the text.
WRONG_RANGES = ((5, 2), (3, 3), (-1, 5), (2**31 - 1, -2**31))


def ask_wrong_ranges(accessible):
    """Asks where each of WRONG_RANGES of `accessible`'s text is drawn, as
    any client of the bus may; what it answers does not matter."""
    text = accessible.queryText()
    for start, end in WRONG_RANGES:
        try:
            text.getRangeExtents(start, end, pyatspi.DESKTOP_COORDS)
        except GLib.Error:
            pass  # refused: as good as an answer


def texts_of(accessible):
    """The text fields under `accessible`, in order."""
    found = []
    for child in accessible:
        if role(child) == "text":
            found.append(child)
        found.extend(texts_of(child))
    return found


WINDOW = [("label", "Made by the Corvalet developers"), ("push button", "Generate"),
          ("push button", "Clear"), ("push button", "Copy"),
          ("label", "Indicate the number of characters you want in your password."),
          ("text", ""), ("text", "")]


class OnTheBusTest(unittest.TestCase):
    """Accessibility on: the window is on the bus, whole, and usable."""

    def setUp(self):
        set_accessibility(True)
        self.app = Corvalet()
        self.addCleanup(self.app.stop)
        self.app.wait_for_window()
        self.application = application_of(self.app.process)
        frame = wait_on_bus(lambda: self.application.childCount == 1 and self.application[0],
                            "the frame")
        self.frame = frame
        self.parts = wait_on_bus(
            lambda: frame.childCount == len(WINDOW) and list(frame), "the frame's widgets")
        (self.credit, self.generate, self.clear, self.copy, self.indication, self.count,
         self.password) = self.parts

    def test_a_reader_finds_the_frame_and_each_widget_by_role_and_name(self):
        self.assertEqual(described(self.application), ("application", "corvalet"))
        self.assertEqual(described(self.frame), ("frame", "Corvalet"))
        self.assertEqual([described(part) for part in self.parts], WINDOW)
        self.assertEqual(text_of(self.indication), self.indication.name)
        # The count entry is labelled by the instruction, as GTK's entry by
        # its label.
        relations = {relation.getRelationType(): relation.getTarget(0)
                     for relation in self.count.getRelationSet()}
        self.assertEqual(relations[pyatspi.RELATION_LABELLED_BY], self.indication)
        for entry in (self.count, self.password):
            states = entry.getState()
            self.assertTrue(states.contains(pyatspi.STATE_EDITABLE))
            self.assertTrue(states.contains(pyatspi.STATE_FOCUSABLE))
        # Each widget is where the window shows it.
        self.assertEqual(self.count.queryComponent().getPosition(pyatspi.WINDOW_COORDS),
                         COUNT_FIELD)

    def test_generate_copy_and_clear_work_through_the_bus(self):
        self.count.queryEditableText().setTextContents("24")
        self.assertEqual(text_of(self.count), "24")
        press(self.generate)
        password = wait_on_bus(lambda: text_of(self.password) or None, "a password")
        self.assertEqual(len(password), 24)
        self.assertLessEqual(set(password), ALPHABET)
        self.assertEqual(self.password.queryText().characterCount, 24)

        press(self.copy)
        alert = wait_on_bus(lambda: self.application.childCount == 2 and self.application[1],
                            "the box on the bus")
        self.assertEqual(described(alert), ("alert", "Password Copied!"))
        message, ok = wait_on_bus(lambda: alert.childCount == 2 and list(alert),
                                  "the box's parts")
        self.assertEqual(described(ok), ("push button", "OK"))
        self.assertEqual(role(message), "label")
        self.assertTrue(message.name)
        self.assertEqual(clipboard(), password)
        press(ok)
        wait_on_bus(lambda: self.application.childCount == 1, "the box to close")

        press(self.clear)
        wait_on_bus(lambda: text_of(self.count) == "" and text_of(self.password) == "",
                    "both fields empty")

    def test_focus_moves_and_text_changes_are_sent_as_events(self):
        heard = []

        def hear(event):
            heard.append((event.type, role(event.source), event.detail1,
                          event.any_data if isinstance(event.any_data, str) else None))

        kinds = ("object:state-changed:focused", "object:text-changed:insert",
                 "object:text-changed:delete")
        pyatspi.Registry.registerEventListener(hear, *kinds)
        self.addCleanup(pyatspi.Registry.deregisterEventListener, hear, *kinds)
        give_focus_to(self.app)
        self.app.click(COUNT_FIELD)
        give_keys_to("7")
        run("xdotool", "type", "--", "7")
        wait_on_bus(lambda: ("object:text-changed:insert", "text", 0, "7") in heard,
                    "the typed 7 on the bus")
        self.assertIn(("object:state-changed:focused", "text", 1, None), heard)
        run("xdotool", "key", "BackSpace")
        wait_on_bus(lambda: ("object:text-changed:delete", "text", 0, "7") in heard,
                    "the deleted 7 on the bus")

    def test_a_box_is_announced_and_holds_the_window_behind_it(self):
        heard = []

        def hear(event):
            heard.append((event.type, role(event.source), event.source.name))

        kinds = ("window:create", "window:activate")
        pyatspi.Registry.registerEventListener(hear, *kinds)
        self.addCleanup(pyatspi.Registry.deregisterEventListener, hear, *kinds)
        give_focus_to(self.app)
        wait_on_bus(lambda: self.frame.getState().contains(pyatspi.STATE_ACTIVE),
                    "the window active")
        press(self.generate)  # with no count: the box "Values Error"
        for kind in kinds:
            wait_on_bus(lambda: (kind, "alert", "Values Error") in heard,
                        f"the box announced by {kind}")
        heard.clear()
        alert = self.application[1]
        # As the box's grab holds the user's clicks and keys, it holds the
        # bus's presses and edits of the window behind it. (Presses run in
        # order, once the loop is back: had Copy's gone through, its box
        # "Copy Error" would open before OK closes this one.)
        press(self.copy)
        self.count.queryEditableText().setTextContents("12")
        self.count.queryEditableText().insertText(0, "12", 2)
        self.assertEqual(text_of(self.count), "")
        press(alert[1])
        wait_on_bus(lambda: self.application.childCount == 1, "the box to close")
        self.assertEqual(self.app.boxes(), [])
        wait_on_bus(lambda: ("window:activate", "frame", "Corvalet") in heard,
                    "the window active again")

    def test_every_key_goes_to_the_readers_listener_first_which_may_take_it(self):
        # A screen reader's keystroke listener, as Orca's: it hears every
        # key pressed and released, and takes "z" for itself. (A letter, which
        # every keymap has where xdotool finds it: on Debian unstable's, its
        # KP_Add reached the window as Alt_L.)
        heard = []

        def listen(event):
            heard.append((event.type, event.event_string, event.id, event.hw_code))
            return event.event_string == "z"

        kinds = (pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT)
        pyatspi.Registry.registerKeystrokeListener(listen, mask=[0], kind=kinds,
                                                   synchronous=True, preemptive=True)
        self.addCleanup(pyatspi.Registry.deregisterKeystrokeListener, listen, mask=[0],
                        kind=kinds)
        give_focus_to(self.app)
        self.app.click(COUNT_FIELD)
        # The listener answers each key as the loop below takes the bus's
        # calls in; the window waits for it meanwhile.
        run("xdotool", "key", "--delay", "20", "1", "z", "2", "Tab")
        wait_on_bus(lambda: len(heard) == 8, "the listener to hear four keys")
        pressed = [(string, keysym) for kind, string, keysym, _ in heard
                   if kind == pyatspi.KEY_PRESSED_EVENT]
        # A key is told by the character it types, else by its name, and
        # by X's keysym: 1, z, 2 and Tab.
        self.assertEqual(pressed, [("1", 0x31), ("z", 0x7A), ("2", 0x32), ("Tab", 0xFF09)])
        self.assertTrue(all(code > 0 for *_, code in heard))
        # The key it took never reached the field; the others did.
        wait_on_bus(lambda: self.password.getState().contains(pyatspi.STATE_FOCUSED)
                    or self.generate.getState().contains(pyatspi.STATE_FOCUSED), "Tab to move on")
        self.assertEqual(text_of(self.count), "12")

    def test_the_window_is_announced_when_it_opens_and_takes_the_focus(self):
        heard = []

        def hear(event):
            heard.append((event.type, role(event.source), event.source.name))

        # The focus elsewhere first, wherever the last window left it: the
        # pointer away from the window (whose entry gives it the focus while
        # the focus follows the pointer), and no window focused.
        point_at(1000, 700)
        x = display.Display()
        x.set_input_focus(X.NONE, X.RevertToNone, X.CurrentTime)
        x.close()
        def inactive():
            self.frame.clearCache()  # (the client keeps states it has read)
            return not self.frame.getState().contains(pyatspi.STATE_ACTIVE)

        wait_on_bus(inactive, "the window inactive")
        kinds = ("window:activate", "focus:")
        pyatspi.Registry.registerEventListener(hear, *kinds)
        self.addCleanup(pyatspi.Registry.deregisterEventListener, hear, *kinds)
        # As a window manager gives a window the focus once it is mapped.
        give_focus_to(self.app)
        wait_on_bus(lambda: ("window:activate", "frame", "Corvalet") in heard,
                    "the window announced as it opens")
        wait_on_bus(lambda: ("focus:", "frame", "Corvalet") in heard, "the focus on it")
        # Tab goes first to Generate, as Tk's traversal follows the order
        # the widgets were made in: the buttons, then the fields.
        order = []
        for _ in range(5):
            mark = len(heard)
            run("xdotool", "key", "Tab")
            order.append(wait_on_bus(
                lambda: next((e[1:] for e in heard[mark:] if e[0] == "focus:"), None),
                "the focus to move"))
        self.assertEqual(order, [("push button", "Generate"), ("push button", "Clear"),
                                 ("push button", "Copy"), ("text", ""), ("text", "")])

    def test_text_is_read_whole_at_every_offset(self):
        self.count.queryEditableText().setTextContents("12")
        press(self.generate)
        password = wait_on_bus(lambda: text_of(self.password) or None, "a password")
        huge = 2**31 - 1
        for part in (self.count, self.password, self.indication, self.credit):
            text = part.queryText()
            whole = text_of(part)
            size = len(whole)
            with self.subTest(part=part.name or role(part)):
                # One run of no attributes of its own, the whole text, as
                # GTK's entry gives it, wherever it is asked.
                for offset in (0, size // 2, max(size - 1, 0), size, size + 5, huge):
                    self.assertEqual(list(text.getAttributeRun(offset, False)[1:]), [0, size],
                                     offset)
                    attributes, start, end = text.getAttributes(offset)
                    self.assertEqual((start, end), (0, size), offset)
                defaults = text.getDefaultAttributes()
                if isinstance(defaults, dict):
                    defaults = [f"{key}:{value}" for key, value in defaults.items()]
                elif isinstance(defaults, str):
                    defaults = [d.strip() for d in defaults.split(";")]
                self.assertIn("editable:true" if role(part) == "text" else "editable:false",
                              defaults)
                # A character is itself, and the pieces before and after it
                # are the characters beside it, within the text.
                for offset in (-1, 0, size - 1, size, huge):
                    for ask in (text.getTextAtOffset, text.getTextBeforeOffset,
                                text.getTextAfterOffset):
                        piece, start, end = ask(offset, pyatspi.TEXT_BOUNDARY_CHAR)
                        self.assertTrue(0 <= start <= end <= size, (ask, offset, start, end))
                        self.assertEqual(piece, whole[start:end])
                        self.assertLessEqual(end - start, 1)
                # Each character is drawn inside its widget.
                x, y, width, height = part.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                for offset in range(size):
                    cx, cy, cw, ch = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
                    self.assertTrue(x <= cx and cx + cw <= x + width + 1, (offset, cx, cw))
                    self.assertTrue(y <= cy and cy + ch <= y + height, (offset, cy, ch))
        self.assertEqual(len(password), 12)

    def test_no_client_of_the_bus_writes_to_standard_error(self):
        # ATK warns on standard error of a call it finds wrong, a range
        # that ends before it begins say, and any client of the bus may ask
        # one again and again. The control: GTK's window of the same
        # widgets writes a warning for each.
        gtk = Corvalet(program="/usr/bin/python3", args=[GTK_WINDOW])
        self.addCleanup(gtk.kill)
        gtk_entry = wait_on_bus(lambda: next(iter(texts_of(application_of(gtk.process))), None),
                                "GTK's entry")
        ask_wrong_ranges(gtk_entry)
        warned = [line for line in gtk.error_lines() if "CRITICAL" in line]
        self.assertEqual(len(warned), len(WRONG_RANGES), gtk.error_lines())

        self.password.queryEditableText().setTextContents("0123456789")
        for _ in range(50):
            for part in (self.count, self.password, self.indication, self.credit):
                ask_wrong_ranges(part)
        round_trip(self.app.window)
        lines = self.app.error_lines()
        self.assertFalse(lines, f"{len(lines)} lines, from {lines[:2]}")

    def test_no_offset_from_the_bus_holds_the_window(self):
        # Each call of the text and editing interfaces with the largest and
        # a negative offset takes about what it takes with a small one: the
        # window counts to the text's end at most. (Timed as a ratio of the
        # fastest of a few tries each, in the same run.)
        self.password.queryEditableText().setTextContents("0123456789")
        text = self.password.queryText()
        edit = self.password.queryEditableText()
        huge = 2**31 - 1
        calls = {
            "GetText": lambda n: text.getText(n, n),
            "GetCharacterAtOffset": lambda n: text.getCharacterAtOffset(n),
            "GetTextAtOffset": lambda n: text.getTextAtOffset(n, pyatspi.TEXT_BOUNDARY_CHAR),
            "GetTextBeforeOffset": lambda n: text.getTextBeforeOffset(n, pyatspi.TEXT_BOUNDARY_CHAR),
            "GetTextAfterOffset": lambda n: text.getTextAfterOffset(n, pyatspi.TEXT_BOUNDARY_CHAR),
            "GetStringAtOffset": lambda n: text.getStringAtOffset(n, pyatspi.TEXT_GRANULARITY_CHAR),
            "SetCaretOffset": lambda n: text.setCaretOffset(n),
            "GetCharacterExtents": lambda n: text.getCharacterExtents(n, pyatspi.DESKTOP_COORDS),
            "GetRangeExtents": lambda n: text.getRangeExtents(n, n, pyatspi.DESKTOP_COORDS),
            "GetAttributeRun": lambda n: text.getAttributeRun(n, True),
            "GetAttributes": lambda n: text.getAttributes(n),
            "GetOffsetAtPoint": lambda n: text.getOffsetAtPoint(n, n, pyatspi.DESKTOP_COORDS),
            "GetSelection": lambda n: text.getSelection(n),
            "AddSelection": lambda n: text.addSelection(n, n),
            "SetSelection": lambda n: text.setSelection(n, n, n),
            "RemoveSelection": lambda n: text.removeSelection(n),
            "InsertText": lambda n: edit.insertText(n, "", 0),
            "DeleteText": lambda n: edit.deleteText(n, n),
        }

        def fastest(call, offset):
            times = []
            for _ in range(5):
                edit.setTextContents("0123456789")
                start = time.perf_counter()
                try:
                    call(offset)
                except GLib.Error:
                    pass  # refused: as good as an answer
                times.append(time.perf_counter() - start)
            return min(times)

        for name, call in calls.items():
            small = fastest(call, 1)
            for offset in (huge, -huge - 1, -1):
                with self.subTest(call=name, offset=offset):
                    self.assertLess(fastest(call, offset), 50 * small + 0.05)

    def test_presses_at_once_open_one_box_at_a_time(self):
        # Five presses of Generate through the bus at once, with no count:
        # the first waits for the event loop and opens its box, the others
        # are refused meanwhile, and no box opens inside another.
        address = bus().call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                  None, None, Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
        connection = bus(address)
        self.addCleanup(connection.close_sync, None)
        name, path = self.generate.app.bus_name, self.generate.path
        answers = []
        for _ in range(5):
            connection.call(name, path, "org.a11y.atspi.Action", "DoAction",
                            GLib.Variant("(i)", (0,)), None, Gio.DBusCallFlags.NONE, 60000, None,
                            lambda source, result: answers.append(
                                source.call_finish(result).unpack()[0]))
        # (The bridge answers each press before it makes it, since the
        # action may wait for a box.)
        wait_on_bus(lambda: len(answers) == 5, "five answers")
        alert = wait_on_bus(lambda: self.application.childCount == 2 and self.application[1],
                            "the box")
        self.assertEqual(alert.name, "Values Error")
        press(alert[1])
        wait_on_bus(lambda: self.application.childCount == 1, "the box to close")
        round_trip(self.app.window)
        self.assertEqual(self.app.boxes(), [])
        self.assertEqual(self.app.error_lines(), [])
        # Once it is done, the next press goes through.
        press(self.copy)
        wait_on_bus(lambda: self.application.childCount == 2, "the next box")
        self.assertEqual(self.application[1].name, "Copy Error")

    def test_the_bus_puts_no_more_into_a_field_than_it_takes(self):
        # The most a field takes from outside is 2 MiB of text: that much
        # goes in, and not a character more, whole or added.
        longest = 2 * 1024 * 1024
        edit = self.count.queryEditableText()
        edit.setTextContents("7" * (longest + 1))
        self.assertEqual(self.count.queryText().characterCount, 0)
        edit.insertText(0, "7" * (longest + 1), longest + 1)
        self.assertEqual(self.count.queryText().characterCount, 0)
        edit.insertText(0, "7" * longest, longest)
        self.assertEqual(self.count.queryText().characterCount, longest)
        edit.insertText(0, "8", 1)
        self.assertEqual(self.count.queryText().characterCount, longest)
        self.assertEqual(self.count.queryText().getText(0, 1), "7")


    def test_text_from_the_bus_is_only_text(self):
        with tempfile.TemporaryDirectory() as folder:
            mark = os.path.join(folder, "ran")
            for text in (f"[exec touch {mark}]", f"$argv0;exec touch {mark}",
                         f"{{*}}[list exec touch {mark}]", f"-text [exec touch {mark}]"):
                with self.subTest(text=text):
                    self.count.queryEditableText().setTextContents(text)
                    self.assertEqual(text_of(self.count), text)
                    self.password.queryEditableText().insertText(0, text, len(text))
                    self.assertEqual(text_of(self.password), text)
                    self.password.queryEditableText().deleteText(0, -1)
            self.assertFalse(os.path.exists(mark))


class LoadedLibraries:
    """What a run of the program loads, as the dynamic loader tells it
    (LD_DEBUG): /proc/PID/maps is closed to the user, as the program makes
    itself undumpable."""

    def __init__(self):
        self._folder = tempfile.TemporaryDirectory()
        self.env = dict(os.environ, LD_DEBUG="files",
                        LD_DEBUG_OUTPUT=os.path.join(self._folder.name, "loader"))

    def text(self):
        text = ""
        for name in os.listdir(self._folder.name):
            with open(os.path.join(self._folder.name, name), encoding="utf-8") as log:
                text += log.read()
        return text

    def close(self):
        self._folder.cleanup()


def make_a_password(app, length):
    """Makes a password as a person does; once it is there, the event loop
    has run well past its start, where the session is asked."""
    app.type_into(COUNT_FIELD, str(length))
    app.click(GENERATE_BUTTON)
    wait_for(lambda: len(app.field_text(OUTPUT_FIELD)) == length, what="a password")


class OffTheBusTest(unittest.TestCase):
    """Accessibility off: nothing of the bridge is loaded, and nothing of the
    window reaches the bus."""

    def test_with_accessibility_off_the_program_never_joins_the_bus(self):
        # The control: with accessibility on, the loader tells of the module.
        set_accessibility(True)
        loads = LoadedLibraries()
        self.addCleanup(loads.close)
        with Corvalet(env=loads.env) as app:
            application_of(app.process)
        self.assertIn("accessibility.so", loads.text())

        set_accessibility(False)
        loads = LoadedLibraries()
        self.addCleanup(loads.close)
        with Corvalet(env=loads.env) as app:
            make_a_password(app, 12)
            # (Not GLib: FreeType may load HarfBuzz, and GLib with it, on its
            # own, as Debian's newer FreeType does.)
            for library in ("accessibility.so", "libatk", "libatspi", "libdbus"):
                self.assertNotIn(library, loads.text())
            address = bus().call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                      "GetAddress", None, None, Gio.DBusCallFlags.NONE, 10000,
                                      None).unpack()[0]
            self.assertNotIn(app.process.pid, pids_on(address))


class FalseSessionBus:
    """A socket that passes itself off as the session bus, and answers each
    client as `answer` says, in a thread of its own."""

    def __init__(self, answer):
        self._folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self._folder.name, "bus")
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.path)
        self._listener.listen()
        self._answer = answer
        self._clients = []
        accept_each(self._listener, self._take)

    def _take(self, client):
        self._clients.append(client)
        try:
            self._answer(client)
        except OSError:
            pass

    def close(self):
        self._listener.close()
        for client in self._clients:
            client.close()
        self._folder.cleanup()


def never_answers(client):
    client.recv(4096)


def hangs_up(client):
    client.close()


def refuses_the_user(client):
    client.recv(4096)
    client.sendall(b"REJECTED EXTERNAL\r\n")


def answers_noise(client):
    client.recv(4096)
    client.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
    client.recv(4096)
    client.sendall(os.urandom(4096))


def claims_a_huge_reply(client):
    client.recv(4096)
    client.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
    client.recv(4096)
    client.sendall(b"l\x02\x00\x01" + (0x7FFFFFFF).to_bytes(4, "little") + bytes(8))


class FalseSessionBusTest(unittest.TestCase):
    """A session bus that fails the question in any way counts as no: the
    window works, soon, and nothing of the bridge is loaded."""

    def test_a_failing_session_bus_counts_as_no(self):
        for answer in (never_answers, hangs_up, refuses_the_user, answers_noise,
                       claims_a_huge_reply):
            with self.subTest(answer.__name__):
                bus = FalseSessionBus(answer)
                self.addCleanup(bus.close)
                loads = LoadedLibraries()
                self.addCleanup(loads.close)
                env = dict(loads.env, DBUS_SESSION_BUS_ADDRESS=f"unix:path={bus.path}")
                with Corvalet(env=env) as app:
                    make_a_password(app, 9)
                    self.assertNotIn("accessibility.so", loads.text())
                    self.assertEqual(app.error_lines(), [])


class PlantedBusTest(unittest.TestCase):
    """Any client of the display may set the root window's AT_SPI_BUS, where
    AT-SPI's own lookup looks first: the program joins the bus the session
    names, never that one."""

    def setUp(self):
        set_accessibility(True)
        self.planted, self.planted_address = start_bus()
        self.addCleanup(stop_bus, self.planted)
        real = run("xprop", "-root", "AT_SPI_BUS").stdout
        self.addCleanup(self.restore, real)
        run("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS",
            self.planted_address)

    def restore(self, real):
        if "=" in real:
            value = real.split("=", 1)[1].strip().strip('"')
            run("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", value)
        else:
            run("xprop", "-root", "-remove", "AT_SPI_BUS")

    def test_the_program_joins_the_sessions_bus_not_the_planted_one(self):
        with Corvalet() as app:
            application_of(app.process)
            self.assertNotIn(app.process.pid, pids_on(self.planted_address))

    def test_control_atspis_own_lookup_takes_the_planted_bus(self):
        client = subprocess.Popen(
            ["/usr/bin/python3", "-c",
             "import gi, sys\n"
             "gi.require_version('Atspi', '2.0')\n"
             "from gi.repository import Atspi\n"
             "Atspi.get_desktop(0).get_child_count()\n"
             "sys.stdout.write('asked\\n'); sys.stdout.flush(); sys.stdin.read()\n"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(client.stdout.close)
        self.addCleanup(client.wait, timeout=10)
        self.addCleanup(client.stdin.close)
        self.assertEqual(client.stdout.readline(), "asked\n")
        self.assertIn(client.pid, pids_on(self.planted_address))


if __name__ == "__main__":
    unittest.main()
