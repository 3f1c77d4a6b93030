"""The program tried as a person would, and under faults: odd counts typed and
pasted, many presses, a missing or broken icon, no window system, and standard
output closed, broken or never read."""

import collections
import fcntl
import os
import subprocess
import tempfile
import time
import unittest

import desktop
from desktop import (COPY_BUTTON, COUNT_FIELD, GENERATE_BUTTON, OUTPUT_FIELD,
                     Corvalet, clipboard)

F_SETPIPE_SZ = 1031  # from <fcntl.h>


def locked_kib(pid):
    """The memory the process has locked out of swap (VmLck), in KiB."""
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmLck:"):
                return int(line.split()[1])
    raise AssertionError("no VmLck")


def resident_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


class Counts(desktop.WindowTestCase):
    """Counts typed and pasted into the count field."""

    def press_generate(self):
        lines = len(self.app.output_lines())
        self.app.click(GENERATE_BUTTON)
        return lines

    def assert_password(self, lines, length):
        desktop.wait_for(lambda: len(self.app.output_lines()) == lines + 1, what="a password")
        self.assertEqual(len(self.app.field_text(OUTPUT_FIELD)), length)

    def test_typed_counts_give_their_password_or_their_box(self):
        accepted = {"１２": 12, "١٦": 16, "\u00a012\u00a0": 12, "1_2": 12, "+12": 12, "012": 12,
                    "0" * 40 + "9": 9}
        for count, length in accepted.items():
            with self.subTest(count=count):
                self.app.replace_text(COUNT_FIELD, count)
                self.assertEqual(self.app.field_text(COUNT_FIELD), count)
                self.assert_password(self.press_generate(), length)
        for count in ("1" * 30, "-" + "9" * 30, "1__2", "_12", "12_", "²¹", "--12", "0x10"):
            with self.subTest(count=count):
                self.app.replace_text(COUNT_FIELD, count)
                lines = self.press_generate()
                self.app.dismiss("Values Error")
                self.assertEqual(len(self.app.output_lines()), lines)

    def test_a_megabyte_pasted_into_the_count_field_is_read_at_once(self):
        # Tk takes at most some 300 KB in one transfer from xclip ("selection
        # property too large"), so the megabyte goes in as four pastes; the
        # count split across two of them shows that all arrived.
        quarter = 1 << 18
        nines = ["9" * quarter] * 4
        spaced = [" " * quarter, " " * (quarter - 1) + "4", "2" + " " * (quarter - 1),
                  " " * quarter]
        for pieces, length in ((nines, None), (spaced, 42)):
            with self.subTest(length=length):
                self.app.click(COUNT_FIELD, repeat=3)
                desktop.run("xdotool", "key", "BackSpace")
                for piece in pieces:
                    desktop.paste(piece)
                lines = self.press_generate()
                if length is None:
                    self.app.dismiss("Values Error")
                    self.assertEqual(len(self.app.output_lines()), lines)
                else:
                    desktop.wait_for(lambda: len(self.app.output_lines()) == lines + 1,
                                     what="a password")
                    self.app.click(COPY_BUTTON)
                    self.app.dismiss("Password Copied!")
                    self.assertEqual(len(clipboard()), length)

    def test_a_thousand_presses_and_the_memory_settles(self):
        self.app.replace_text(COUNT_FIELD, "299")
        x, y = self.app.screen_point(GENERATE_BUTTON)
        desktop.point_at(x, y)
        pid = self.app.process.pid
        samples = []
        for _ in range(5):
            lines = len(self.app.output_lines())
            desktop.run("xdotool", "click", "--repeat", "200", "--delay", "2", "1")
            desktop.wait_for(lambda: len(self.app.output_lines()) == lines + 200,
                             what="200 more passwords", timeout=60)
            samples.append(resident_kib(pid))
        print(f"\nresident memory after each 200 presses, KiB: {samples}")
        self.assertEqual(len(self.app.output_lines()), 1000)
        # The first presses may warm up caches; after them nothing grows. (Under
        # AddressSanitizer freed memory is held back on purpose, so there the
        # run only has to be clean.)
        if not os.environ.get("CORVALET_SANITIZED"):
            self.assertLess(samples[-1] - samples[1], 256, samples)
        self.assertEqual(self.app.boxes(), [])
        self.assertEqual(len(self.app.field_text(OUTPUT_FIELD)), 299)


class StartUp(unittest.TestCase):
    def test_closing_the_window_with_a_box_open_does_nothing_until_it_is_dismissed(self):
        # A modal box holds the main window's input, its close button
        # included. The close reaches the program ahead of the click on OK,
        # so once the box is gone the close has been turned down; the next
        # close ends the program.
        for press, title in ((COPY_BUTTON, "Copy Error"), (GENERATE_BUTTON, "Values Error")):
            with self.subTest(title), Corvalet() as app:
                app.click(press)
                desktop.wait_for(app.boxes, what="a box")
                app.close(wait=False)
                app.dismiss(title)
                self.assertIsNone(app.process.poll())
                self.assertEqual(app.close(), 0)
                self.assertEqual(app.error_lines(), [])

    def random_source_with(self, fault):
        """The environment for a run whose getrandom has `fault` (see
        getrandom_faults.cpp). (Under AddressSanitizer, its runtime then no
        longer comes first.)"""
        return dict(os.environ, LD_PRELOAD=os.environ["CORVALET_GETRANDOM_FAULTS"],
                    CORVALET_GETRANDOM_FAULT=fault,
                    ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")

    def test_a_random_source_that_fails_leaves_no_password_and_says_so(self):
        with Corvalet(env=self.random_source_with("fail")) as app:
            app.replace_text(OUTPUT_FIELD, "an earlier password")
            app.replace_text(COUNT_FIELD, "16")
            app.click(GENERATE_BUTTON)
            # Said as the box opens, not once it is dismissed.
            app.box("Generate Error")
            self.assertEqual(app.error_lines(),
                             ["corvalet: no password made: the system's random source failed"])
            app.dismiss("Generate Error")
            self.assertEqual(app.field_text(OUTPUT_FIELD), "")
            self.assertEqual(app.output_lines(), [])
            self.assertEqual(len(app.error_lines()), 1)

    def test_a_random_source_read_interrupted_or_in_part_still_makes_the_password(self):
        with Corvalet(env=self.random_source_with("interrupt")) as app:
            app.replace_text(COUNT_FIELD, "299")
            app.click(GENERATE_BUTTON)
            desktop.wait_for(app.output_lines, what="a password")
            self.assertEqual(app.output_lines(), ["Password generated!"])
            password = app.field_text(OUTPUT_FIELD)
            self.assertEqual(len(password), 299)
            # Drawn from all the bytes it asked for: in 299 fair draws from 91
            # no character comes 40 times but far less than once in 10^18,
            # while bytes left unread, zeros, draw "<" again and again.
            self.assertLess(max(collections.Counter(password).values()), 40)
            self.assertEqual(app.boxes(), [])
            self.assertEqual(app.error_lines(), [])

    def test_a_memory_lock_that_fails_is_said_and_the_window_goes_on(self):
        # With no memory to lock (ulimit -l 0; as root, without the right to
        # lock past the limit too), and, to compare, as usual.
        no_lock = ["prlimit", "--memlock=0:0", "--"]
        if os.geteuid() == 0:
            no_lock = ["setpriv", "--bounding-set=-ipc_lock", "--inh-caps=-ipc_lock", "--",
                       *no_lock]
        for name, prefix, locked, said in (
                ("as usual", [], True, []),
                ("none to lock", no_lock, False,
                 ["corvalet: cannot lock the memory passwords are kept in out of swap"])):
            with self.subTest(name), Corvalet(prefix=prefix) as app:
                self.assertEqual(locked_kib(app.process.pid) > 0, locked)
                self.assertEqual(app.error_lines(), said)
                app.replace_text(COUNT_FIELD, "20")
                app.click(GENERATE_BUTTON)
                desktop.wait_for(app.output_lines, what="a password")
                app.click(COPY_BUTTON)
                app.dismiss("Password Copied!")
                self.assertEqual(len(clipboard()), 20)
                self.assertEqual(app.error_lines(), said)

    def test_without_an_icon_file_the_window_runs_without_an_icon(self):
        with tempfile.TemporaryDirectory() as empty:
            with Corvalet(cwd=empty) as app:
                self.assertFalse(app.icon_set())
                self.assertEqual(len(app.error_lines()), 1)
                self.assertIn("running without an icon", app.error_lines()[0])
                app.type_into(COUNT_FIELD, "9")
                app.click(GENERATE_BUTTON)
                desktop.wait_for(app.output_lines, what="a password")
                self.assertEqual(app.close(), 0)

    def test_with_a_corrupt_icon_file_the_window_runs_without_an_icon(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "icon.ico"), "wb") as icon:
                icon.write(os.urandom(4096))
            with Corvalet(cwd=folder) as app:
                self.assertFalse(app.icon_set())
                self.assertEqual(len(app.error_lines()), 1)
                self.assertEqual(app.close(), 0)

    def test_without_a_window_system_it_says_so_and_exits_with_status_one(self):
        for name, display in (("no DISPLAY", None), ("no server there", ":97")):
            with self.subTest(name):
                env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
                if display:
                    env["DISPLAY"] = display
                started = time.monotonic()
                result = subprocess.run([desktop.PROGRAM], env=env, cwd=desktop.REPO,
                                        capture_output=True, text=True, timeout=10)
                self.assertLess(time.monotonic() - started, 5)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("corvalet: cannot open the window: "))

    def test_closed_broken_or_unread_standard_output_never_stops_the_window(self):
        reader, writer = os.pipe()
        os.close(reader)  # the reader is gone before the first line is written
        self.addCleanup(os.close, writer)
        # A reader that never reads: its pipe, made as small as Linux allows,
        # is full after some 200 lines.
        unread, full = os.pipe()
        fcntl.fcntl(full, F_SETPIPE_SZ, 4096)
        self.addCleanup(os.close, unread)
        self.addCleanup(os.close, full)
        for name, options in (("closed", {"close_stdout": True}),
                              ("a pipe with no reader", {"stdout": writer}),
                              ("a pipe never read", {"stdout": full})):
            with self.subTest(name), Corvalet(**options) as app:
                if name == "closed" and os.geteuid() == 0:
                    # The number of the closed stream is taken by /dev/null, not
                    # by the next file opened, such as the X connection. (Only
                    # root may look: the program's /proc files are root's, see
                    # test_defences. Were the X connection on 1, the output
                    # lines written below would break it, and the Copy too.)
                    fd1 = os.readlink(f"/proc/{app.process.pid}/fd/1")
                    self.assertEqual(fd1, "/dev/null")
                app.replace_text(COUNT_FIELD, "15")
                desktop.point_at(*app.screen_point(GENERATE_BUTTON))
                desktop.run("xdotool", "click", "--repeat", "300", "--delay", "2", "1")
                app.click(COPY_BUTTON)
                app.dismiss("Password Copied!")
                self.assertEqual(len(clipboard()), 15)
                self.assertEqual(app.error_lines(), [])
                self.assertEqual(app.close(), 0)


