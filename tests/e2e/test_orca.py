"""The window as a blind user meets it: Orca, a real screen reader, in a
private session, with the window driven by keys alone (XTEST), and what Orca
says read from a speech-dispatcher whose one output module writes each
message it is asked to speak to a file.

Each step runs on the program and on the same window built by GTK 3
(gtk_window.py), whose accessibility is GTK's own: what Orca says of GTK's
shows what a screen reader says of a toolkit that meets it well, and so that
each expectation can be met.

A screen reader's timing is its own, so this group is not part of ./test:
scripts/orca-test runs it, again and again.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import warnings

from desktop import ALPHABET, HERE, Corvalet, clipboard, round_trip, run, wait_for

import test_accessibility as bus_tests

# What the module writes after each message, to tell messages apart.
MARK = "QQORCASAIDQQ"
GTK_WINDOW = os.path.join(HERE, "gtk_window.py")
# Orca's keys, in its desktop layout.
WHERE_AM_I = "KP_Enter"
FLAT_REVIEW_LINE = "KP_Up"
SAY_ALL = "KP_Add"
# Budget for Orca to say something: it waits for the bus, the bus for the
# window, and the machine may be busy.
SPEECH_WAIT = 60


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
                         'GenericStripPunctChars ""\n'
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
        wait_for(lambda: os.path.exists(self.socket), SPEECH_WAIT, "speech-dispatcher")
        self.address = f"unix_socket:{self.socket}"

    def said(self):
        """Every message so far, in order, each with its words joined by one
        space."""
        with open(self.spoken, encoding="utf-8", errors="replace") as spoken:
            text = spoken.read()
        return [" ".join(piece.split()) for piece in text.split(MARK)[:-1]]

    def close(self):
        self.process.kill()
        self.process.wait(timeout=10)


class Orca:
    """Orca, started as a user starts it, with settings of its own."""

    def __init__(self, folder, speech):
        self.folder = folder
        self.home = os.path.join(folder, "home")
        os.makedirs(self.home, exist_ok=True)
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        SPEECHD_ADDRESS=speech.address, GSETTINGS_BACKEND="memory")
        self.env.pop("NO_AT_BRIDGE", None)
        self.process = None
        self.runs = 0

    def start(self):
        self.runs += 1
        self.log = os.path.join(self.folder, f"orca-{self.runs}.log")
        self.process = subprocess.Popen(
            ["orca", f"--debug-file={self.log}"], env=self.env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def key_events(self):
        """How many key events Orca has heard in this run."""
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return len(re.findall(r"KEYBOARD_EVENT:", log.read()))
        except FileNotFoundError:
            return 0

    def handled(self, command):
        """How many times Orca has run its command of that description in
        this run."""
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return log.read().count(f"Handler is {command}")
        except FileNotFoundError:
            return 0

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        self.process = None


def key(*keys):
    run("xdotool", "key", "--delay", "60", *keys)


def normal(text):
    return " ".join(text.split()).lower()


class Reader:
    """One window, with the screen reader and a client of the bus beside it
    to see where the focus is."""

    def __init__(self, test, speech, orca, app):
        self.test, self.speech, self.orca, self.app = test, speech, orca, app
        self.application = bus_tests.application_of(app.process)
        self.heard = len(speech.said())

    def new_speech(self):
        said = self.speech.said()
        return said[self.heard:]

    def hear(self, *wanted, what=None):
        """Waits until Orca has said, since the last step, each of `wanted`
        (as words, in any case); returns all it said."""
        def heard():
            text = normal(" / ".join(self.new_speech()))
            return text if all(normal(w) in text for w in wanted) else None
        try:
            text = wait_for(heard, SPEECH_WAIT, what or f"Orca to say {wanted}")
        except AssertionError:
            raise AssertionError(f"Orca said {self.new_speech()}, not {wanted}") from None
        return text

    def step(self):
        self.heard = len(self.speech.said())

    def focused(self):
        found = []

        def walk(accessible):
            try:
                if accessible.getState().contains(bus_tests.pyatspi.STATE_FOCUSED):
                    found.append(accessible)
                for child in accessible:
                    walk(child)
            except Exception:  # gone meanwhile
                pass

        # (The client's cache of states follows only the events it listens
        # to.)
        self.application.clearCache()
        bus_tests.pump()
        for window in self.application:
            walk(window)
        return found[0] if found else None

    def tab_to(self, name=None, role=None):
        """Presses Tab until the focus is on the widget called `name` (or of
        `role`), at most a round of the window."""
        for _ in range(7):
            self.step()
            key("Tab")
            def there():
                focus = self.focused()
                if focus is None:
                    return None
                if name is not None and focus.name == name:
                    return focus
                if role is not None and bus_tests.role(focus) == role:
                    return focus
                return None
            try:
                return wait_for(there, 10, f"the focus on {name or role}")
            except AssertionError:
                continue
        raise AssertionError(f"Tab never reached {name or role}")


def give_focus(window):
    """What a window manager does when a window is mapped: give it the
    focus."""
    run("xdotool", "windowfocus", "--sync", str(window))


class OrcaTest(unittest.TestCase):
    """What Orca says and does, step by step, on the program and on GTK's
    window of the same widgets."""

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
        # Orca is ready once it has said that it is.
        wait_for(lambda: cls.speech.said(), SPEECH_WAIT * 2, "Orca to start")

    @classmethod
    def remove_folder(cls):
        if os.environ.get("CORVALET_KEEP_ORCA_LOGS"):
            print(f"Orca's logs: {cls.folder}", file=sys.stderr)
        else:
            shutil.rmtree(cls.folder, ignore_errors=True)

    def walk_through(self, program):
        """The whole round, as a blind user goes through it."""
        from desktop import windows_named
        before = self.orca.key_events()
        handled = {handler: self.orca.handled(handler) for handler in (
            "Perform the basic Where Am I operation", "Speak the current flat review line",
            "Speak entire document")}
        if program == "gtk":
            app = Corvalet(program="/usr/bin/python3", args=[GTK_WINDOW])
            self.addCleanup(app.kill)
            app.window = wait_for(lambda: (windows_named("Corvalet") or [None])[0], 30,
                                  "GTK's window")
            # GTK's window has handled what came before once its
            # accessible answers.
            app.settled = lambda: bus_tests.pump()
        else:
            app = Corvalet()
            self.addCleanup(app.kill)
            app.wait_for_window()
            app.settled = lambda: round_trip(app.window)
        reader = Reader(self, self.speech, self.orca, app)
        give_focus(app.window)
        # The window opens: Orca names it.
        reader.hear("Corvalet", what="Orca to name the window as it opens")

        # A round of Tab: each button by its name, the count by its label.
        reader.tab_to("Generate")
        reader.hear("Generate", "button")
        count = reader.tab_to(role="text")
        reader.hear("Indicate the number of characters you want in your password")

        # Typing 16: Orca echoes each key, and the field holds it.
        reader.step()
        key("1", "6")
        reader.hear("1", "6", what="Orca to echo the keys typed")
        wait_for(lambda: bus_tests.text_of(count) == "16", 30, "16 in the count field")
        self.assertGreater(self.orca.key_events(), before)

        # Generate: a password of 16 characters.
        generate = reader.tab_to("Generate")
        reader.step()
        key("space")
        output = [part for part in generate.parent if bus_tests.role(part) == "text"][1]
        password = wait_for(lambda: bus_tests.text_of(output) or None, 30, "a password")
        self.assertEqual(len(password), 16)
        self.assertLessEqual(set(password), ALPHABET)

        # The output field takes the focus: Orca says the password.
        for _ in range(7):
            if reader.focused() is not None and reader.focused() == output:
                break
            reader.tab_to(role="text")
        self.assertEqual(reader.focused(), output)
        reader.hear(password, what="Orca to say the password on focus")

        # Where Am I, flat review and Say All: Orca's commands, which take
        # their keys and leave the field as it was.
        # (Say All reads from the caret, which Tab left at the end: it says
        # nothing more than the key's echo, for GTK's window too.)
        commands = ((WHERE_AM_I, "Perform the basic Where Am I operation", password),
                    (FLAT_REVIEW_LINE, "Speak the current flat review line", password),
                    (SAY_ALL, "Speak entire document", "plus"))
        for command, _, said in commands:
            with self.subTest(command=command):
                reader.step()
                key(command)
                reader.hear(said)
                app.settled()
                self.assertEqual(bus_tests.text_of(output), password)

        # Copy, and its box: the title and the message.
        reader.tab_to("Copy")
        reader.step()
        key("space")
        # (GTK's box is named by its kind, "Information" or "Error", and
        # not by its title; the program's by its title.)
        titled = (lambda title: (title,)) if program != "gtk" else (lambda title: ())
        reader.hear(*titled("Password Copied!"), "Your password has been copied to your clipboard.")
        self.assertEqual(clipboard(), password)
        reader.step()
        key("Return")
        reader.hear("Copy", what="the focus back on Copy once the box closes")

        # Clear empties both fields.
        reader.tab_to("Clear")
        key("space")
        wait_for(lambda: bus_tests.text_of(output) == "" and bus_tests.text_of(count) == "", 30,
                 "both fields empty")

        # Both error boxes.
        reader.tab_to("Generate")
        reader.step()
        key("space")
        reader.hear(*titled("Values Error"), "Please enter a number of characters.")
        key("Return")
        reader.tab_to("Copy")
        reader.step()
        key("space")
        reader.hear(*titled("Copy Error"), "Please generate a password to copy it.")
        key("Return")
        reader.hear("Copy")

        # Orca stopped and started again while the window runs: it finds the
        # window and hears its keys. (Its log, now whole, tells which
        # commands it ran.)
        self.orca.stop()
        for _, handler, _ in commands:
            self.assertGreater(self.orca.handled(handler), handled[handler], handler)
        self.orca.start()
        reader.step()
        wait_for(lambda: reader.new_speech(), SPEECH_WAIT * 2, "Orca to start again")
        reader.tab_to("Generate")
        reader.hear("Generate")

    def test_orca_with_gtk_the_control(self):
        self.walk_through("gtk")

    def test_orca_with_the_program(self):
        self.walk_through("program")


if __name__ == "__main__":
    unittest.main()
