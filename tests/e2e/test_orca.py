"""The window as a blind user meets it: Orca, a real screen reader, in a
private session, with the window driven by keys alone (XTEST). What Orca
says is read from a speech-dispatcher whose one output module writes each
message it is asked to speak to a file; what Orca heard and did, from its
debug log, read as Orca writes it; where the focus is, from the
accessibility bus.

Each key is pressed once, and the step waits until Orca has heard it, has
run the command it stands for, the focus is where the key sends it and
Orca has said what it should: never for a set time, and never a key again.

The same walk runs on the same window built by GTK 3 (gtk_window.py), whose
accessibility is GTK's own, and Orca must say the same of both at each
step, but where the toolkits differ by design (said at each such step).

Not part of ./test: scripts/orca-test runs it, again and again.
"""

import codecs
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import tty
import unittest
import warnings

from desktop import ALPHABET, HERE, Corvalet, clipboard, run, wait_for, windows_named

import test_accessibility as bus_tests

# What the output module writes after each message, to tell messages apart.
MARK = "QQORCASAIDQQ"
GTK_WINDOW = os.path.join(HERE, "gtk_window.py")
# Orca's commands on the keypad, in its desktop layout, by the keys that
# stand for them and the names its log gives them.
WHERE_AM_I = ("KP_Enter", "Perform the basic Where Am I operation")
FLAT_REVIEW_LINE = ("KP_Up", "Speak the current flat review line")
SAY_ALL = ("KP_Add", "Speak entire document")
# How long any one state may take to come: a step takes well under a second
# on an idle machine, and a few on a loaded one. It only bounds a wait that
# fails: each wait ends as soon as its state is there.
WAIT = 240
# What Orca's log tells of a key that xdotool presses and releases, by X's
# names: with Shift held, Tab is ISO_Left_Tab, and xdotool lets go of Shift
# first.
KEYS_HEARD = {"shift+Tab": {("PRESSED", "Shift_L"), ("PRESSED", "ISO_Left_Tab"),
                            ("RELEASED", "Shift_L"), ("RELEASED", "Tab")}}
# The widgets that Tab visits, in its order, in both windows: the buttons,
# then the fields (Tk's order is the order the widgets are made in; GTK's
# window sets the same chain).
COUNT = ("text", 0)
PASSWORD = ("text", 1)
GENERATE = ("push button", "Generate")
CLEAR = ("push button", "Clear")
COPY = ("push button", "Copy")
OK = ("push button", "OK")
INSTRUCTION = "Indicate the number of characters you want in your password."


def normal(text):
    return " ".join(text.split()).lower()


def in_order(text, phrases):
    """Whether each of `phrases` is in `text`, each after the one before,
    as words in any case."""
    at = 0
    text = normal(text)
    for phrase in phrases:
        found = text.find(normal(phrase), at)
        if found < 0:
            return False
        at = found + len(normal(phrase))
    return True


class Speech:
    """A speech-dispatcher of its own, whose output module writes what it is
    asked to speak to a file."""

    def __init__(self, folder):
        self.spoken = os.path.join(folder, "spoken")
        config = os.path.join(folder, "speechd")
        os.makedirs(os.path.join(config, "modules"))
        open(self.spoken, "w").close()
        with open(os.path.join(config, "modules", "file.conf"), "w") as module:
            module.write(f"GenericExecuteSynth \"printf '%s{MARK}' \\'$DATA\\' >> {self.spoken}\"\n"
                         'GenericLanguage "en" "en" "utf-8"\n'
                         'AddVoice "en" "MALE1" "file"\n'
                         'DefaultVoice "MALE1"\n')
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            conf.write('AddModule "file" "sd_generic" "file.conf"\n'
                       'DefaultModule "file"\n'
                       'LanguageDefaultModule "en" "file"\n'
                       'DefaultLanguage "en"\n'
                       'AudioOutputMethod "libao"\n')
        # The output module plays nothing: libao's null driver.
        home = os.path.join(folder, "speechd-home")
        os.makedirs(home)
        with open(os.path.join(home, ".libao"), "w") as libao:
            libao.write("default_driver=null\n")
        self.socket = os.path.join(folder, "speechd.sock")
        self.process = subprocess.Popen(
            ["speech-dispatcher", "-s", "-t", "0", "-C", config, "-S", self.socket,
             "-c", "unix_socket", "-L", folder, "-P", os.path.join(folder, "speechd.pid")],
            env=dict(os.environ, HOME=home), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(self.socket), WAIT, "speech-dispatcher")
        self.address = f"unix_socket:{self.socket}"

    def said(self):
        """Every message so far, in order, each with its words joined by one
        space."""
        with open(self.spoken, encoding="utf-8", errors="replace") as spoken:
            text = spoken.read()
        return [" ".join(piece.split()) for piece in text.split(MARK)[:-1]]

    def close(self):
        self.process.kill()
        self.process.wait(timeout=WAIT)


class OrcaLog:
    """Orca's debug log, read as Orca writes it. Orca writes it through a
    Python file, which holds what is written until a few kilobytes have
    gathered, except on a terminal, where each line goes out whole as it
    ends; so the log Orca is given is a pseudo-terminal, whose other end a
    thread of the test reads, and copies to `copy`."""

    def __init__(self, copy):
        self._master, self._slave = os.openpty()
        tty.setraw(self._slave)  # each byte as written, no carriage return added
        self.path = os.ttyname(self._slave)
        self._copy = open(copy, "wb")
        self._decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        self._text = ""
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        while True:
            try:
                data = os.read(self._master, 65536)
            except OSError:
                return
            if not data:
                return
            self._copy.write(data)
            with self._lock:
                self._text += self._decoder.decode(data)

    def text(self, since=0):
        with self._lock:
            return self._text[since:]

    def mark(self):
        return len(self.text())

    def keys(self, since):
        """The keys Orca has heard since `since`: (pressed or released,
        the key's name), in order."""
        return re.findall(r"KEYBOARD_EVENT:\s+type=ATSPI_KEY_(PRESSED|RELEASED)_EVENT"
                          r".*?keyval_name=\((.*?)\)", self.text(since), re.DOTALL)

    def spoken(self, since=0):
        """What Orca has asked speech-dispatcher to say since `since`, each
        message whole, as it logs it before it is spoken (speech-dispatcher
        drops what Orca interrupts before it is spoken: a key's echo, say,
        cut short by what the key does)."""
        return re.findall(r"SPEECH OUTPUT: '(.*)'\s*[\[{]", self.text(since))

    def handled(self, command, since=0):
        """How many times Orca has run its command of that description."""
        return self.text(since).count(f"Handler is {command}\n")

    def close(self):
        """Once Orca has ended: waits until all it wrote has been read (a
        line written after it, on the same terminal, is read after it),
        and closes the terminal."""
        end = f"\nEND OF ORCA'S LOG {self.path}\n"
        os.write(self._slave, end.encode())
        wait_for(lambda: end in self.text(), WAIT, "all of Orca's log")
        os.close(self._slave)
        os.close(self._master)
        self._thread.join(timeout=WAIT)
        self._copy.close()


# Orca will not start while another Orca of the user's runs, in any session
# (it looks for one by its name among the system's processes): each is run
# in a process namespace of its own, where it is the only process, so that
# another test's, or the user's own, never stops it. (An unprivileged user
# makes a user namespace for it, in which it keeps its own user.)
ALONE = ["unshare", "--pid", "--fork", "--mount-proc",
         *([] if os.getuid() == 0 else ["--user", "--map-current-user"])]


class Orca:
    """Orca, started as a user starts it, with settings of its own."""

    def __init__(self, folder, speech):
        self.folder = folder
        self.speech = speech
        self.home = os.path.join(folder, "home")
        os.makedirs(self.home, exist_ok=True)
        config = os.path.join(self.home, ".config")
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=config,
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        SPEECHD_ADDRESS=speech.address, GSETTINGS_BACKEND="keyfile")
        # Orca's desktop settings, in GLib's file of them, which it watches.
        self.settings = os.path.join(config, "glib-2.0", "settings", "keyfile")
        os.makedirs(os.path.dirname(self.settings))
        self.env.pop("NO_AT_BRIDGE", None)
        self.process = None
        self.orca = None
        self.log = None
        self.runs = 0

    def start(self):
        """Starts Orca, and waits until it says it is on: by then it listens
        to every key (its log says so before)."""
        self.runs += 1
        heard = len(self.speech.said())
        self.switch(True)
        self.log = OrcaLog(os.path.join(self.folder, f"orca-{self.runs}.log"))
        self.process = subprocess.Popen(
            [*ALONE, "orca", f"--debug-file={self.log.path}"], env=self.env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Orca itself, which unshare starts and waits for.
        self.orca = wait_for(self._child, WAIT, "unshare to start Orca")
        wait_for(lambda: in_order(" / ".join(self.speech.said()[heard:]), ["Screen reader on"]),
                 WAIT, "Orca to say it is on")

    def _child(self):
        try:
            with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as children:
                return int(children.read().split()[0])
        except (OSError, IndexError, ValueError):
            return None

    def switch(self, on):
        """The desktop's switch of the screen reader, as GNOME's settings
        turn it: Orca ends itself once it is turned off."""
        written = self.settings + ".new"
        with open(written, "w") as settings:
            settings.write("[org/gnome/desktop/a11y/applications]\n"
                           f"screen-reader-enabled={'true' if on else 'false'}\n")
        os.replace(written, self.settings)

    def stop(self):
        """Turns Orca off with the desktop's switch, and waits until it has
        ended and its log is read whole. (Orca runs its handler of a signal
        only once an event has it run Python again, which may never come
        once the window is gone.) What the switch could not end, a signal
        does, and the test fails."""
        if self.process is not None:
            ended = True
            if self.process.poll() is None:
                self.switch(False)
                try:
                    self.process.wait(timeout=WAIT)
                except subprocess.TimeoutExpired:
                    os.kill(self.orca, signal.SIGKILL)
                    self.process.wait(timeout=WAIT)
                    ended = False
            self.log.close()
            self.process = None
            if not ended:
                raise AssertionError("the desktop's switch did not end Orca")


def application_of(process):
    """The window's application on the accessibility bus, by its process."""
    def found():
        bus_tests.pump()
        for app in bus_tests.pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == process.pid:
                    return app
            except bus_tests.GLib.Error:
                continue
        return None
    return wait_for(found, WAIT, "the window on the accessibility bus")


def give_focus(window):
    """What a window manager does when a window is mapped: give it the
    focus."""
    run("xdotool", "windowfocus", "--sync", str(window))


class Walk:
    """One window walked through by keys alone, with Orca, its log and a
    client of the bus beside it. What Orca says at each step is kept, by
    the step's name, in `said`."""

    def __init__(self, test, toolkit, app):
        self.test, self.toolkit, self.app = test, toolkit, app
        self.speech, self.orca = test.speech, test.orca
        self.application = application_of(app.process)
        self.said = {}
        self.password = None

    def parts(self):
        """Every widget of the window and of its box, by the name of the
        test's own for it: (role, name), and for a field (text, its place
        among the fields)."""
        found = {}
        fields = []

        def walk(accessible):
            try:
                role = bus_tests.role(accessible)
                if role == "text":
                    fields.append(accessible)
                elif role == "push button":
                    found[(role, accessible.name)] = accessible
                for child in accessible:
                    walk(child)
            except Exception:  # gone meanwhile
                pass

        self.application.clearCache()
        bus_tests.pump()
        for window in self.application:
            walk(window)
        found.update({("text", i): field for i, field in enumerate(fields)})
        return found

    def focused(self):
        """The widget that the bus says has the focus, by its name in
        parts(), or None."""
        for name, part in self.parts().items():
            try:
                if part.getState().contains(bus_tests.pyatspi.STATE_FOCUSED):
                    return name
            except Exception:  # gone meanwhile
                continue
        return None

    def text(self, field):
        part = wait_for(lambda: self.parts().get(field), WAIT, f"the field {field}")
        return bus_tests.text_of(part)

    def new_speech(self, since):
        return self.speech.said()[since:]

    def step(self, name, key=None, *, do=None, says=(), focus=None, command=None, then=None):
        """Presses `key` once (or does `do` instead), and waits until Orca
        has heard it pressed and released and has run `command`, the focus
        is on `focus`, `then` gives a true value, and Orca has said each of
        `says` in order; keeps all Orca asked to say meanwhile (its log's
        record, whole) under `name`, and returns what `then` gave.

        `says` are what Orca says last of the step, which nothing
        interrupts: a key's echo, which the key's effect may cut short,
        is waited for only where the key has no other."""
        heard = len(self.speech.said())
        log = self.orca.log
        mark = log.mark()
        if do is not None:
            do()
        if key is not None:
            run("xdotool", "key", key)
            logged = KEYS_HEARD.get(key, {("PRESSED", key), ("RELEASED", key)})
            wait_for(lambda: logged <= set(self.orca.log.keys(mark)), WAIT,
                     f"Orca to hear {key} ({name})")
        if command is not None:
            wait_for(lambda: self.orca.log.handled(command, mark), WAIT,
                     f"Orca to run '{command}' ({name})")
        if focus is not None:
            try:
                wait_for(lambda: self.focused() == focus, WAIT, f"the focus on {focus} ({name})")
            except AssertionError:
                raise AssertionError(f"{name}: the focus is on {self.focused()}, not {focus}") \
                    from None
        result = wait_for(then, WAIT, name) if then is not None else None
        try:
            wait_for(lambda: in_order(" / ".join(self.new_speech(heard)), says), WAIT,
                     f"Orca to say {says}")
        except AssertionError:
            raise AssertionError(f"{name}: Orca said {self.new_speech(heard)}, not {says}") \
                from None
        # What Orca asked to say, from its log, which the test reads as Orca
        # writes it but may not have read as far yet. (Orca started again
        # writes a new log.)
        logged = (lambda: log.spoken(mark)) if log is self.orca.log else self.orca.log.spoken
        self.said[name] = wait_for(lambda: in_order(" / ".join(logged()), says) and logged(),
                                   WAIT, f"Orca's log to tell it said {says}")
        return result

    def tab(self, name, to, *says, back=False):
        """Tab (or Shift+Tab), once, to the widget `to`, which Orca names."""
        return self.step(name, "shift+Tab" if back else "Tab", focus=to, says=says)

    def box(self, name, title, message, back_to):
        """Space on the focused button opens a box: Orca says its title (the
        program's; GTK's box goes by its kind), its message and its button,
        which has the focus. Return closes it, and the focus is back where it
        was."""
        titled = (title,) if self.toolkit == "program" else ()
        self.step(f"{name}: its box", "space", focus=OK, says=(*titled, message, "OK push button"))
        self.step(f"{name}: its box closed", "Return", focus=back_to,
                  says=(f"{back_to[1]} push button",))

    def walk(self):
        """The whole round, as a blind user goes through it."""
        gtk = self.toolkit == "gtk"
        # The window opens and takes the focus: Orca names it. GTK gives
        # the first widget of its chain the focus as it shows the window,
        # and Orca names it too; Tk gives no widget the focus before the
        # first Tab. (The step differs by design.)
        opens = lambda: give_focus(self.app.window)  # noqa: E731
        if gtk:
            self.step("the window opens", do=opens, focus=GENERATE,
                      says=("Corvalet frame", "Generate push button"))
        else:
            self.step("the window opens", do=opens, says=("Corvalet frame",))
            self.tab("the first Tab", GENERATE, "Generate push button")

        # A round of Tab from Generate: each button by its name, the count
        # by its label, and 16 typed in it, each key echoed.
        self.tab("Tab to Clear", CLEAR, "Clear push button")
        self.tab("Tab to Copy", COPY, "Copy push button")
        self.tab("Tab to the count", COUNT, INSTRUCTION, "text")
        self.step("1 typed", "1", says=("1",), then=lambda: self.text(COUNT) == "1")
        self.step("6 typed", "6", says=("6",), then=lambda: self.text(COUNT) == "16")
        self.tab("Tab to the password", PASSWORD, "text")
        self.tab("Tab back to Generate", GENERATE, "Generate push button")

        # Generate: a password of 16 characters, which Orca says once its
        # field has the focus.
        self.password = self.step("Generate", "space", says=("space",),
                                  then=lambda: self.text(PASSWORD) or None)
        self.test.assertEqual(len(self.password), 16)
        self.test.assertLessEqual(set(self.password), ALPHABET)
        self.tab("Shift+Tab to the password", PASSWORD, "text", self.password, "selected",
                 back=True)

        # Where Am I, flat review and Say All: Orca's commands, which take
        # their keys, so that none reaches the field, whose text is selected
        # and would be replaced by what a key types (KP_Add's "+"). Say All
        # reads from the caret, which Tab left at the end: nothing but the
        # key's echo. (Once Orca has heard a key's release, the window has
        # done with its press: it asks the reader of each in turn.)
        for (key, command), says in ((WHERE_AM_I, (self.password,)),
                                     (FLAT_REVIEW_LINE, (self.password,)), (SAY_ALL, ())):
            self.step(command, key, command=command, says=says)
            self.test.assertEqual(self.text(PASSWORD), self.password, command)

        # Copy, and its box; the clipboard holds the password.
        self.tab("Shift+Tab to the count", COUNT, INSTRUCTION, "text", "16", back=True)
        self.tab("Shift+Tab to Copy", COPY, "Copy push button", back=True)
        self.box("Copy", "Password Copied!", "Your password has been copied to your clipboard.",
                 COPY)
        self.test.assertEqual(clipboard(), self.password)

        # Clear empties both fields.
        self.tab("Shift+Tab to Clear", CLEAR, "Clear push button", back=True)
        self.step("Clear", "space", says=("space",),
                  then=lambda: self.text(COUNT) == "" and self.text(PASSWORD) == "")

        # Both error boxes.
        self.tab("Shift+Tab to Generate", GENERATE, "Generate push button", back=True)
        self.box("Generate with no count", "Values Error", "Please enter a number of characters.",
                 GENERATE)
        self.tab("Tab to Clear again", CLEAR, "Clear push button")
        self.tab("Tab to Copy again", COPY, "Copy push button")
        self.box("Copy with no password", "Copy Error", "Please generate a password to copy it.",
                 COPY)

        # Orca turned off with the desktop's switch and started again while
        # the window runs: it finds the window and the focus in it, names
        # them, and hears its keys.
        self.orca.stop()
        self.step("Orca started again", do=self.orca.start,
                  says=("Screen reader on", "Corvalet frame", "Copy push button"))
        self.tab("Tab once Orca is back", COUNT, INSTRUCTION, "text")

    def spoken(self, step):
        """What Orca asked to say at `step`, as one text, the password
        written as <password>. GTK's entry lets its selection go as it
        loses the focus, where Tk's keeps it, and Orca says so ("text
        unselected") when it hears of it before it hears that the focus
        moved, as it may or may not: that is left out."""
        said = self.said[step]
        if self.toolkit == "gtk":
            said = [message for message in said if not normal(message).endswith("unselected.")]
        text = normal(" / ".join(said))
        if self.password:
            text = text.replace(self.password.lower(), "<password>")
        return text


# The steps at which the toolkits differ by design, and how.
DIFFERENT = {
    "the window opens": "GTK gives the first widget the focus as it shows the window",
    "Copy: its box": "GTK's box is named by its kind, the program's by its title",
    "Generate with no count: its box": "GTK's box is named by its kind",
    "Copy with no password: its box": "GTK's box is named by its kind",
}


class OrcaTest(unittest.TestCase):
    """What Orca says and does, step by step, on GTK's window of the same
    widgets and on the program."""

    @classmethod
    def setUpClass(cls):
        # Each part is ended even when a later one fails to start.
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        bus_tests.setUpModule()
        cls.addClassCleanup(bus_tests.tearDownModule)
        bus_tests.set_accessibility(True)
        cls.folder = tempfile.mkdtemp()
        cls.addClassCleanup(cls.remove_folder)
        cls.speech = Speech(cls.folder)
        cls.addClassCleanup(cls.speech.close)
        cls.orca = Orca(cls.folder, cls.speech)
        cls.addClassCleanup(cls.orca.stop)
        cls.orca.start()

    @classmethod
    def remove_folder(cls):
        if os.environ.get("CORVALET_KEEP_ORCA_LOGS"):
            print(f"Orca's logs: {cls.folder}", file=sys.stderr)
        else:
            shutil.rmtree(cls.folder, ignore_errors=True)

    def open(self, toolkit):
        if toolkit == "gtk":
            app = Corvalet(program="/usr/bin/python3", args=[GTK_WINDOW])
            self.addCleanup(app.kill)
            app.window = wait_for(lambda: (windows_named("Corvalet") or [None])[0], WAIT,
                                  "GTK's window")
        else:
            app = Corvalet()
            self.addCleanup(app.kill)
            app.wait_for_window()
        return app

    def test_orca_says_of_the_window_what_it_says_of_gtks(self):
        walks = {}
        for toolkit in ("gtk", "program"):
            with self.subTest(window=toolkit):
                app = self.open(toolkit)
                try:
                    walk = Walk(self, toolkit, app)
                    walk.walk()
                    walks[toolkit] = walk
                    if toolkit == "program":
                        self.assertEqual(app.error_lines(), [])
                finally:
                    app.kill()
                    if self.orca.process is None:  # stopped when the walk failed
                        self.orca.start()
        gtk, program = walks.get("gtk"), walks.get("program")
        if gtk is None or program is None:
            return
        # Both walks went through the same steps, but the program's first
        # Tab, which GTK's window needs not.
        self.assertEqual(set(program.said) - {"the first Tab"}, set(gtk.said))
        for step in gtk.said:
            if step not in DIFFERENT:
                with self.subTest(step=step):
                    self.assertEqual(program.spoken(step), gtk.spoken(step))


if __name__ == "__main__":
    unittest.main()
