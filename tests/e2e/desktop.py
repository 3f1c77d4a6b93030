"""Drives the real program in a real X window, as a person would.

Runs under an X server of its own (with-xvfb): xdotool moves the pointer, clicks
and types through the XTEST extension, xclip reads the selections as any other
X client does, and xwininfo and xprop read what the window shows.
"""

import ctypes
import math
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from Xlib import X, Xatom, display, error, protocol
from Xlib.ext import xfixes

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
PROGRAM = os.environ.get("CORVALET_BINARY", os.path.join(REPO, "build", "corvalet"))
# The same window as plain Tk builds it, for the controls (see plain_tk.tcl),
# and Tk's own shell to run it: wish8.6, of package tk8.6 (plain "wish" is an
# alternative that only package tk installs).
PLAIN_TK = os.path.join(HERE, "plain_tk.tcl")
WISH = "/usr/bin/wish8.6"

# Where each widget is placed in the window.
CLEAR_BUTTON = (120, 90)
GENERATE_BUTTON = (165, 90)
COPY_BUTTON = (230, 90)
COUNT_FIELD = (180, 50)
OUTPUT_FIELD = (100, 130)
CREDIT_LABEL = (0, 0)
INDICATION_LABEL = (10, 20)
PLACES = (CREDIT_LABEL, GENERATE_BUTTON, CLEAR_BUTTON, COPY_BUTTON, INDICATION_LABEL,
          COUNT_FIELD, OUTPUT_FIELD)
# The 91 characters a password is drawn from.
ALPHABET = set("<>abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
               "&~#{([-|_@)]°=+}£$%*/;,?!§.")
# The window's size.
SIZE = (383, 180)


def landlock_version():
    """The version of Landlock that this machine's kernel has; 0 for none, or
    one turned off. (landlock_create_ruleset, whose number is the same on
    every architecture, asked for its version.)"""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.syscall.restype = ctypes.c_long
    return max(libc.syscall(ctypes.c_long(444), None, ctypes.c_size_t(0), ctypes.c_uint(1)), 0)


# What the program says on standard error on this machine's kernel, each
# time, of the parts of its sandbox that the kernel lacks (see
# test_sandbox.py): nothing where the kernel has Landlock at version 3 or
# later.
KERNEL_LACKS = (["corvalet: no Landlock: files can still be written"] if landlock_version() < 1
                else ["corvalet: a Landlock older than version 3: files can still be truncated"]
                if landlock_version() < 3 else [])


def scaled(pixels, scale):
    """`pixels` at `scale`, to the nearest whole pixel, halves away from zero,
    as the program scales its places on a dense screen."""
    return int(math.floor(pixels * scale + 0.5))

# The program's message boxes, by title, with the kind of icon each shows.
ICONS = {"Values Error": "error", "Generate Error": "error", "Copy Error": "error",
         "Password Copied!": "info"}
TITLES = tuple(ICONS)


# The budget of a step that ends by itself, such as a program that must die or
# a snapshot that must be written: far beyond what any load makes of it, so
# that it bounds only a step that never ends.
BUDGET = 600


def run(*command, check=True, input=None):
    """Runs a command to its end, which a loaded machine may put off."""
    return subprocess.run(command, check=check, capture_output=True, text=True, timeout=BUDGET,
                          input=input)


def wait_for(condition, timeout=120.0, what="the condition"):
    """Polls `condition` until it gives a true value, and returns that. The
    timeout only bounds a wait that fails: a busy machine may take long to
    reach a state, and a wait ends as soon as it is reached."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def wait_for_settled(read, timeout=120.0, what="the state"):
    """Waits until `read` gives a true value that a second read, a moment
    later, gives again, and returns it: for a layout that Tk is still
    working out, where a first good-looking read may not be the last."""
    last = [None]

    def settled():
        value = read()
        agreed = value and value == last[0]
        last[0] = value
        return value if agreed else None

    return wait_for(settled, timeout, what)


def windows_named(title):
    result = run("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$",
                 check=False)
    return [int(w) for w in result.stdout.split()]


def geometry(window):
    """(x, y, width, height) of a window, x and y on the screen."""
    info = run("xwininfo", "-id", str(window)).stdout
    value = lambda key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
    return (value("Absolute upper-left X"), value("Absolute upper-left Y"),
            value("Width"), value("Height"))


def children(window):
    """The child windows of `window` as (id, x, y, width, height), in X's
    stacking order from the top, positions relative to `window`."""
    tree = run("xwininfo", "-children", "-id", str(window)).stdout
    found = []
    for line in tree.splitlines():
        match = re.match(r"\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+", line)
        if match:
            w, width, height, x, y = match.groups()
            found.append((int(w, 16), int(x), int(y), int(width), int(height)))
    return found


def clipboard(selection="clipboard"):
    result = run("xclip", "-o", "-selection", selection, check=False)
    return result.stdout if result.returncode == 0 else None


def selection_bytes(selection="clipboard", target="UTF8_STRING"):
    """The bytes the owner of `selection` serves for `target`, or None."""
    result = subprocess.run(["xclip", "-o", "-selection", selection, "-t", target],
                            capture_output=True, timeout=BUDGET, check=False)
    return result.stdout if result.returncode == 0 else None


def selection_reply(selection, target):
    """What the owner of `selection` answers a client that asks for it as
    `target`: (the reply's type, its bytes), or None for a refusal."""
    x = display.Display()
    try:
        requestor = x.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        into = x.intern_atom("CORVALET_TEST_REPLY")
        requestor.convert_selection(x.intern_atom(selection), x.intern_atom(target), into,
                                    X.CurrentTime)
        x.flush()

        def notified():
            while x.pending_events():
                event = x.next_event()
                if event.type == X.SelectionNotify:
                    return event
            return None

        if wait_for(notified, what=f"the owner of {selection} to answer").property == X.NONE:
            return None
        reply = requestor.get_full_property(into, X.AnyPropertyType)
        return x.get_atom_name(reply.property_type), bytes(reply.value)
    finally:
        x.close()


def clipboard_targets(selection="clipboard"):
    targets = selection_bytes(selection, "TARGETS")
    return targets.decode().split() if targets is not None else []


def point_at(x, y):
    """Moves the pointer to (x, y) on the screen. (xdotool's own --sync waits
    for a motion that never comes when the pointer is already there.)"""
    run("xdotool", "mousemove", str(x), str(y))
    wait_for(lambda: run("xdotool", "getmouselocation").stdout.startswith(f"x:{x} y:{y} "),
             what="the pointer")


def keysym(character):
    """X's keysym for a character beyond ASCII: Latin-1 as itself, the rest
    of Unicode with 0x1000000 added."""
    code = ord(character)
    return code if code <= 0xFF else 0x1000000 + code


def give_keys_to(text):
    """Gives each character of `text` that no key of the keyboard makes a
    spare key of its own, for good. (xdotool would map such a character to
    a key only for the moment of its press and then take the key back: a
    program that looks the key up a moment too late reads another
    character.) The server announces the new mapping to every client ahead
    of any key pressed after it, so the keys can be typed at once."""
    x = display.Display()
    try:
        first = x.display.info.min_keycode
        table = x.get_keyboard_mapping(first, x.display.info.max_keycode - first + 1)
        made = {sym for row in table for sym in row[:2]}  # typed with Shift at most
        spare = (first + i for i, row in enumerate(table) if not any(row))
        wanted = dict.fromkeys(keysym(c) for c in text if not c.isascii())
        for sym in (sym for sym in wanted if sym not in made):
            x.change_keyboard_mapping(next(spare), [(sym,) * len(table[0])])
        x.sync()
    finally:
        x.close()


def own_selection(text, selection="clipboard"):
    """Makes another client, xclip, the owner of `selection` with `text`."""
    subprocess.run(["xclip", "-selection", selection], input=text, text=True, timeout=5,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wait_for(lambda: clipboard(selection) == text, what=f"xclip to own {selection}")


def selection_owner(selection="CLIPBOARD"):
    x = display.Display()
    try:
        owner = x.get_selection_owner(x.intern_atom(selection))
        return owner.id if owner else 0
    finally:
        x.close()


def paste(text):
    """Pastes `text` with ctrl+v where the keyboard focus is, from a clipboard
    that xclip owns for just this one paste, and waits until it is served."""
    before = selection_owner()
    owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet", "-loops", "1"],
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, text=True)
    owner.stdin.write(text)
    owner.stdin.close()
    wait_for(lambda: selection_owner() not in (0, before), what="xclip to own the clipboard")
    run("xdotool", "key", "ctrl+v")
    owner.wait(timeout=BUDGET)


def pixel(window, x, y):
    """The colour (red, green, blue) that `window` shows at (x, y)."""
    connection = display.Display()
    try:
        resource = connection.create_resource_object("window", window)
        blue, green, red = resource.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data[:3]
        return red, green, blue
    finally:
        connection.close()


def set_root_resources(text):
    """Writes the X resource database on the root window, RESOURCE_MANAGER,
    as xrdb does, and as any client of the display may; None deletes it."""
    connection = display.Display()
    try:
        root = connection.screen().root
        atom = connection.intern_atom("RESOURCE_MANAGER")
        if text is None:
            root.delete_property(atom)
        else:
            root.change_property(atom, Xatom.STRING, 8, text.encode())
        connection.sync()
    finally:
        connection.close()


def shown(window):
    """What `window` shows: (width, height, its rows of (red, green, blue))."""
    x = display.Display()
    try:
        resource = x.create_resource_object("window", window)
        size = resource.get_geometry()
        image = resource.get_image(0, 0, size.width, size.height, X.ZPixmap, 0xFFFFFFFF)
    finally:
        x.close()
    data = image.data  # 32 bits a pixel: blue, green, red, unused
    stride = 4 * size.width
    rows = [[(data[i + 2], data[i + 1], data[i]) for i in range(start, start + stride, 4)]
            for start in range(0, stride * size.height, stride)]
    return size.width, size.height, rows


def icon_shown(window):
    """The kind of message box icon that `window` shows, by its colours: Tk's
    error icon is a red disc, its information icon a pale blue bulb; None
    while neither is drawn."""
    _, _, rows = shown(window)
    red = sum(1 for row in rows for r, g, b in row if r > 180 and g < 90 and b < 90)
    blue = sum(1 for row in rows for r, g, b in row if b > r + 40)
    if red > 100:
        return "error"
    return "info" if blue > 30 else None


def screenshot(window, path):
    """Writes what `window` shows as a PNG file; returns (width, height, the
    number of distinct colours)."""
    width, height, pixels = shown(window)
    rows = [b"\0" + bytes(v for px in row for v in px) for row in pixels]  # no filter
    colours = {px for row in pixels for px in row}

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n")
        png.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        png.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
        png.write(chunk(b"IEND", b""))
    return width, height, len(colours)


def round_trip(window):
    """Waits until the program that made `window` has handled every event
    sent to it before: it is asked for a selection that nobody owns, and it
    answers, in turn, that there is none."""
    x = display.Display()
    try:
        requestor = x.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        unowned = x.intern_atom("CORVALET_TEST_NOBODY_OWNS_THIS")
        request = protocol.event.SelectionRequest(
            time=X.CurrentTime, owner=x.create_resource_object("window", window),
            requestor=requestor, selection=unowned, target=Xatom.STRING, property=unowned)
        request.send_event = 1
        x.create_resource_object("window", window).send_event(request)
        x.sync()

        def answered():
            while x.pending_events():
                event = x.next_event()
                if event.type == X.SelectionNotify and event.selection == unowned:
                    return True
            return False

        wait_for(answered, what="the program to answer")
    finally:
        x.close()


class SelectionClaims:
    """Watches who claims a selection, as a clipboard manager does: XFixes
    reports each change of owner."""

    def __init__(self, selection="CLIPBOARD"):
        self._x = display.Display()
        self._x.xfixes_query_version()
        self._x.xfixes_select_selection_input(self._x.screen().root,
                                              self._x.intern_atom(selection),
                                              xfixes.XFixesSetSelectionOwnerNotifyMask)
        self._x.sync()

    def owners(self):
        """The owners announced since the last call; 0 where it was dropped."""
        self._x.sync()
        owners = []
        while self._x.pending_events():
            event = self._x.next_event()
            if type(event).__name__ == "SetSelectionOwnerNotify":
                owners.append(event.owner.id if event.owner else 0)
        return owners

    def close(self):
        self._x.close()


def viewable(window):
    x = display.Display()
    try:
        resource = x.create_resource_object("window", window)
        return resource.get_attributes().map_state == X.IsViewable
    finally:
        x.close()


def laid_out(window, inside=True):
    """The children of `window` as children() gives them, once `window` and
    every child are viewable and each child has a size of its own and, with
    `inside`, lies wholly inside it; else None. Tk creates a widget's window at 1x1 in the
    corner and only moves and sizes it when its geometry manager's turn
    comes, which may be after the window is on the screen."""
    try:
        _, _, width, height = geometry(window)
        parts = children(window)
        if not parts or not viewable(window):
            return None
        for part, x, y, w, h in parts:
            if w <= 1 or h <= 1:
                return None
            if inside and (x < 0 or y < 0 or x + w > width or y + h > height):
                return None
            if not viewable(part):
                return None
        return parts
    except (subprocess.CalledProcessError, AttributeError, error.BadWindow):
        return None  # the window went while it was read


class Corvalet:
    """One run of the program, with its standard streams captured in files.

    `program` and `args` may name another program with the same window, such
    as plain_tk.tcl run by wish (see plain_tk()), and `prefix` a command that
    starts it, such as setpriv."""

    def __init__(self, cwd=REPO, env=None, stdout=None, close_stdout=False, program=PROGRAM,
                 args=(), prefix=(), scale=1):
        self._streams = tempfile.TemporaryDirectory()
        self.stdout_path = os.path.join(self._streams.name, "stdout")
        self.stderr_path = os.path.join(self._streams.name, "stderr")
        self._stderr = open(self.stderr_path, "wb")
        self._stdout = stdout if stdout is not None else open(self.stdout_path, "wb")
        self.process = subprocess.Popen(
            [*prefix, program, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
            stdout=self._stdout, stderr=self._stderr,
            preexec_fn=(lambda: os.close(1)) if close_stdout else None)
        self.window = None
        # Where each widget stands, by its place at a scale of 1.
        self.places = {place: (scaled(place[0], scale), scaled(place[1], scale))
                       for place in PLACES}

    def wait_for_window(self):
        """Waits until the window is on the screen with its seven widgets in
        their places, at their sizes, each viewable, the same in two reads:
        only then do clicks land where a person would aim them."""
        self.window = wait_for(lambda: (windows_named("Corvalet") or [None])[0],
                               what="the Corvalet window")
        # The client area, Tk's "." window, is the one child of the wrapper.
        self.client = wait_for(lambda: (children(self.window) or [None])[0],
                               what="its client area")[0]

        def in_place():
            # (The long label runs past the window's right edge.)
            parts = laid_out(self.client, inside=False)
            placed = {(x, y) for _, x, y, _, _ in parts or ()}
            if parts and len(parts) == 7 and placed == set(self.places.values()):
                return parts
            return None

        wait_for_settled(in_place, what="its seven widgets in their places")
        return self

    def __enter__(self):
        try:
            return self.wait_for_window()
        except BaseException:
            self.kill()  # a program that shows no window, hung say, goes too
            raise

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        """Ends the run as a person would, when the test has not: dismisses
        the box still open, if any, and closes the window. The program must
        then exit with status 0, which under the sanitizers also means that
        LeakSanitizer found nothing."""
        try:
            if self.process.poll() is None and self.window is not None:
                for title in self.boxes():
                    self.dismiss(title)
                status = self.close()
                if status != 0:
                    raise AssertionError(f"exit status {status}: {self.error_lines()}")
        finally:
            self.kill()

    def kill(self):
        """Ends the run at once, as for a program that hangs; frees its files."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        if not self._stderr.closed:
            self._stderr.close()
            if hasattr(self._stdout, "close"):
                self._stdout.close()
            self._streams.cleanup()

    # What a person does.

    def visible_stretch(self, widget):
        """The widest stretch across the middle of the widget placed at
        `widget` that no widget above it covers, as (left, right, its
        width), or None where all of it is covered. (The buttons overlap:
        Generate shows between Clear and Copy.)"""
        stack = children(self.client)
        index = next(i for i, c in enumerate(stack) if c[1:3] == self.places[widget])
        _, x, y, width, height = stack[index]
        middle = y + height // 2
        above = [c for c in stack[:index] if c[2] <= middle < c[2] + c[4]]
        free = [px for px in range(x, x + width)
                if not any(c[1] <= px < c[1] + c[3] for c in above)]
        runs, start = [], None
        for a, b in zip(free, free[1:] + [None]):
            start = a if start is None else start
            if b != a + 1:
                runs.append((start, a))
                start = None
        if not runs:
            return None
        left, right = max(runs, key=lambda r: r[1] - r[0])
        return left, right, width

    def visible_point(self, widget):
        """A point of the widget placed at `widget` that no widget above it
        covers: the middle of its widest uncovered stretch across its
        middle."""
        left, right, _ = self.visible_stretch(widget)
        stack = children(self.client)
        _, _, y, _, height = next(c for c in stack if c[1:3] == self.places[widget])
        return (left + right) // 2, y + height // 2

    def screen_point(self, widget):
        origin_x, origin_y, _, _ = geometry(self.client)
        x, y = self.visible_point(widget)
        return origin_x + x, origin_y + y

    def click(self, widget, repeat=1):
        point_at(*self.screen_point(widget))
        run("xdotool", "click", "--repeat", str(repeat), "--delay", "80", "1")

    def type_into(self, field, text):
        self.click(field)
        give_keys_to(text)
        run("xdotool", "type", "--delay", "5", "--", text)

    def replace_text(self, field, text):
        """Selects all a field holds with a triple click, deletes it and types
        `text` in its place."""
        self.click(field, repeat=3)
        run("xdotool", "key", "BackSpace")
        self.type_into(field, text)

    def field_text(self, field):
        """What a field holds, read as a person would: a triple click selects
        it all, and the selection is read as X's PRIMARY.

        An empty field has nothing to select, so a mark is first typed at the
        end of the text: the selection is then never empty, its new owner can
        be waited on, and it must end with the mark, which is then taken out
        again. A read that fails fails the test."""
        mark = "x"
        own_selection("<not read>", "primary")
        before = selection_owner("PRIMARY")
        self.click(field)
        run("xdotool", "key", "End")
        run("xdotool", "type", "--", mark)
        self.click(field, repeat=3)
        wait_for(lambda: selection_owner("PRIMARY") not in (0, before),
                 what=f"the field at {field} to be selected")
        text = clipboard("primary")
        run("xdotool", "key", "End", "BackSpace")
        if text is None or not text.endswith(mark):
            raise AssertionError(f"the field at {field} could not be read: {text!r}")
        return text[:-len(mark)]

    def close(self, wait=True):
        """The window manager's close button: WM_DELETE_WINDOW. Returns the
        exit status, or with wait=False, None at once.

        On a loaded machine Tk now and then loses a WM_DELETE_WINDOW that
        comes soon after its window appears (a wish script with the same
        widgets loses as many), so, like a person whose first click did
        nothing, this clicks again, at most twice more."""
        for _ in range(3):
            self._send_delete_window()
            if not wait:
                return None
            try:
                return self.process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                continue
        return self.process.wait(timeout=BUDGET)

    def _send_delete_window(self):
        x = display.Display()
        window = x.create_resource_object("window", self.window)
        protocols = x.intern_atom("WM_PROTOCOLS")
        delete = x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        # Once the server has answered, the message is queued for the program
        # ahead of whatever input comes after it.
        x.sync()
        x.close()

    # What the program shows.

    def boxes(self):
        return [title for title in TITLES for _ in windows_named(title)]

    def box(self, title):
        """Waits for the box with `title` to be on the screen with its layout
        settled, checks that it is the only box shown, and returns its content
        window (Tk's toplevel inside the wrapper) and that window's parts."""
        box = wait_for(lambda: (windows_named(title) or [None])[0], what=f'the box "{title}"')
        assert self.boxes() == [title], f"boxes shown: {self.boxes()}"
        inner = wait_for(lambda: (children(box) or [None])[0], what="the box's content")[0]
        return inner, wait_for_settled(lambda: laid_out(inner), what=f'the box "{title}" laid out')

    def dismiss(self, title):
        """Checks that the box with `title` shows the icon of its kind, clicks
        its OK button once the box has settled (see box()), and waits for the
        box to close."""
        inner, parts = self.box(title)
        icon = wait_for(lambda: icon_shown(inner), what=f'the icon of "{title}"')
        assert icon == ICONS[title], f'"{title}" shows the {icon} icon'
        # The OK button is the lowest of the parts that are narrower than
        # the box; the frames that hold the message and the button span it.
        x, y, width, _ = geometry(inner)
        button = max((p for p in parts if p[3] < width), key=lambda p: p[2])
        point_at(x + button[1] + button[3] // 2, y + button[2] + button[4] // 2)
        run("xdotool", "click", "1")
        wait_for(lambda: not windows_named(title), what=f'the box "{title}" to close')

    def output_lines(self):
        with open(self.stdout_path, encoding="utf-8") as stream:
            return stream.read().splitlines()

    def error_lines(self, all_of_them=False):
        """What the program wrote on standard error, line by line; but for
        `all_of_them`, without what it says of the parts of its sandbox that
        this machine's kernel lacks (KERNEL_LACKS)."""
        with open(self.stderr_path, encoding="utf-8") as stream:
            lines = stream.read().splitlines()
        return lines if all_of_them else [line for line in lines if line not in KERNEL_LACKS]

    def icon_set(self):
        return "_NET_WM_ICON(CARDINAL)" in run("xprop", "-id", str(self.window),
                                               "_NET_WM_ICON").stdout.split(" =")[0]


def plain_tk(program=WISH, **options):
    """The same window as plain Tk builds it, run by `program`."""
    return Corvalet(program=program, args=[PLAIN_TK], **options)


class XServer:
    """An X server of its own, at `dpi` dots per inch, for a with-block, in
    which DISPLAY names it. (The server picks a free number itself.)"""

    def __init__(self, dpi):
        self.dpi = dpi

    def __enter__(self):
        reader, writer = os.pipe()
        self._server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24", "-dpi",
             str(self.dpi), "-nolisten", "tcp", "-noreset"],
            pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as numbers:
            number = numbers.readline().strip()
        if not number:
            self._server.kill()
            raise AssertionError(f"Xvfb at {self.dpi} dots per inch did not start")
        self._outer = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = f":{number}"
        return self

    def __exit__(self, *exc):
        if self._outer is None:
            del os.environ["DISPLAY"]
        else:
            os.environ["DISPLAY"] = self._outer
        self._server.kill()
        self._server.wait(timeout=10)


class WindowTestCase(unittest.TestCase):
    """Each test starts with a fresh window of its own, in `self.app`."""

    def setUp(self):
        self.app = Corvalet()
        self.addCleanup(self.app.stop)
        self.app.wait_for_window()


# For the attacks: a secret of the user's to look for, folders of a test's
# own, and the marks that code run by an attack leaves.

SECRET = "<a secret of the user's>"


def temporary_folder(test):
    folder = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, folder)
    return folder


def marks(path):
    """The lines that code run by an attack wrote to `path`; none while it
    has written none."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as written:
        return written.read().splitlines()
