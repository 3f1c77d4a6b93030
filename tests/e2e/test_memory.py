"""The program's memory against other processes: none of the user's may read
it, and what root reads holds a password only where it is live. Each is
tried on the real program and, as a control, on the same window as plain Tk
builds it (plain_tk.tcl), where another process reads it, and the password
lingers in what Tk, Tcl and Xlib let go."""

import os
import platform
import re
import secrets
import shutil
import string
import struct
import subprocess
import unittest

import desktop
from desktop import (CLEAR_BUTTON, COPY_BUTTON, COUNT_FIELD, GENERATE_BUTTON, OUTPUT_FIELD,
                     SECRET, Corvalet, temporary_folder)


class Memory(unittest.TestCase):
    """Another process of the same user reads the program's memory through
    /proc/PID/mem, as a debugger would; a core file would hold it too. Both
    run as an unprivileged user: root may read any process."""

    def setUp(self):
        # As root, the tests run the program as nobody; otherwise as the user.
        self.unprivileged = (["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
                             if os.geteuid() == 0 else [])
        # All that the unprivileged user must read is copied into a folder of
        # its own: the repository may lie where it can't (a clone in /root).
        self.folder = temporary_folder(self)
        os.chmod(self.folder, 0o755)
        for needed in (os.path.join(desktop.REPO, "icon.ico"), desktop.PLAIN_TK):
            shutil.copy(needed, self.folder)
        self.env = dict(os.environ, HOME=self.folder)
        suppressions = re.search(r"suppressions=([^:]+)", self.env.get("LSAN_OPTIONS", ""))
        if suppressions:  # under the sanitizers
            copy = shutil.copy(suppressions.group(1), self.folder)
            self.env["LSAN_OPTIONS"] = self.env["LSAN_OPTIONS"].replace(suppressions.group(1), copy)

    def read_memory(self, pid):
        """What a second unprivileged process gets from the first mapped
        bytes of the memory of process `pid`."""
        reader = ("import sys\n"
                  "pid = sys.argv[1]\n"
                  "start = int(open(f'/proc/{pid}/maps').readline().split('-')[0], 16)\n"
                  "with open(f'/proc/{pid}/mem', 'rb') as mem:\n"
                  "    mem.seek(start)\n"
                  "    print(len(mem.read(16)))\n")
        result = subprocess.run([*self.unprivileged, "/usr/bin/python3", "-c", reader, str(pid)],
                                capture_output=True, text=True, timeout=desktop.BUDGET,
                                check=False)
        return result.stdout.strip() if result.returncode == 0 else result.stderr.splitlines()[-1]

    def start(self, program, **options):
        return Corvalet(prefix=self.unprivileged, program=program, cwd=self.folder, env=self.env,
                        **options)

    def test_the_program_keeps_its_memory_to_itself(self):
        program = shutil.copy(desktop.PROGRAM, self.folder)
        with self.start(program) as app:
            app.replace_text(OUTPUT_FIELD, SECRET)
            pid = app.process.pid
            # A process that may not be dumped has its /proc files owned by root.
            self.assertEqual(os.stat(f"/proc/{pid}/mem").st_uid, 0)
            self.assertIn("PermissionError", self.read_memory(pid))

    def test_control_plain_tk_can_be_read(self):
        with self.start(desktop.WISH, args=[os.path.join(self.folder, "plain_tk.tcl")]) as plain:
            plain.replace_text(OUTPUT_FIELD, SECRET)
            pid = plain.process.pid
            self.assertEqual(os.stat(f"/proc/{pid}/mem").st_uid,
                             65534 if self.unprivileged else os.geteuid())
            self.assertEqual(self.read_memory(pid), "16")


class CopiesOfThePassword(unittest.TestCase):
    """What is left of a password in the program's memory, as root reads it
    (no other process may, see Memory), step by step as a person uses the
    window and other programs take what it offers. Tk's entry makes a new
    copy of its text at every change and frees the old one, Tcl frees every
    object and every form it turns a text into, Xlib frees what it reads,
    and Tk's own clipboard keeps what it was given: none of them wipes. At
    every step the program must hold the password only where it is live, in
    the field that shows it and in the clipboard's own buffer while it owns
    the clipboard, in UTF-8, and in no other form: UTF-16, as Tcl converts
    text, nor UTF-32; and none of the random words it was drawn from. Each
    step is read from a snapshot of the writable memory, taken once the
    program has handled all it was sent."""

    # AddressSanitizer's shadow memory on x86-64, from below its low shadow
    # to the end of its high one: terabytes that describe the memory, and
    # hold none of its bytes.
    SHADOW = "7fff8000-10007fff8000"
    FORMS = ("utf-8", "utf-16-le", "utf-32-le")

    def setUp(self):
        self.as_root = [] if os.geteuid() == 0 else ["sudo", "-n"]
        if self.as_root and (not shutil.which("sudo") or
                             desktop.run("sudo", "-n", "true", check=False).returncode != 0):
            self.skipTest("reading the program's memory takes root, or sudo with no password")
        self.folder = temporary_folder(self)
        self.drawn = os.path.join(self.folder, "drawn")
        os.mkdir(self.drawn)

    def snapshot(self, app):
        """What of the program's memory can hold a copy of a text (see
        read_memory.py), once it has handled all it was sent."""
        desktop.round_trip(app.window)
        path = os.path.join(self.folder, "memory")
        skipped = ([self.SHADOW] if os.environ.get("CORVALET_SANITIZED") and
                   platform.machine() == "x86_64" else [])
        # Waits for the snapshot to be written, however long a loaded machine
        # takes: the budget only bounds a reader that has hung.
        reader = os.path.join(desktop.HERE, "read_memory.py")
        subprocess.run([*self.as_root, "/usr/bin/python3", reader, str(app.process.pid), path,
                        *skipped], check=True, timeout=desktop.BUDGET)
        with open(path, "rb") as memory:
            return memory.read()

    def random_words(self):
        """Every 8-byte word the random source gave since the window opened."""
        path = os.path.join(self.drawn, "bytes")
        if not os.path.exists(path):
            return []
        with open(path, "rb") as drawn:
            recorded = drawn.read()
        words = []
        while recorded:
            length = struct.unpack("<I", recorded[:4])[0]
            words += [recorded[4 + i:12 + i] for i in range(0, length - 7, 8)]
            recorded = recorded[4 + length:]
        return words

    def steps(self, app, password, generated):
        """Uses the window step by step; returns, for each step, the copies
        of each text in its memory, in each form, and (for the program) of
        any random word."""
        table = {}

        def read(step, **texts):
            memory = self.snapshot(app)
            table[step] = {name: tuple(memory.count(text.encode(form)) for form in self.FORMS)
                           for name, text in texts.items()}
            if generated:
                table[step]["random words"] = sum(memory.count(w) for w in self.random_words())

        whole, tail, head = password, password[-50:], password[:30]
        read("made", whole=whole)
        app.click(COPY_BUTTON)
        app.dismiss("Password Copied!")
        read("copied", whole=whole)
        self.assertEqual(desktop.clipboard(), whole)
        read("pasted by another program", whole=whole)
        app.click(OUTPUT_FIELD, repeat=3)
        desktop.run("xdotool", "key", "ctrl+c")
        read("copied by keys", whole=whole)
        self.assertEqual(desktop.clipboard("primary"), whole)
        read("served as PRIMARY", whole=whole)
        app.click(OUTPUT_FIELD)
        desktop.run("xdotool", "key", "End", *["shift+Left"] * len(tail))
        desktop.run("xdotool", "key", "ctrl+c")
        desktop.wait_for(lambda: desktop.clipboard() == tail, what="the copy of a part")
        read("a part copied by keys", whole=whole, tail=tail)
        app.click(COUNT_FIELD, repeat=3)
        desktop.run("xdotool", "key", "BackSpace", "ctrl+v")
        read("pasted into the count field", whole=whole, tail=tail)
        app.click(OUTPUT_FIELD)
        desktop.run("xdotool", "key", "Home", *["shift+Right"] * len(head))
        desktop.run("xdotool", "key", "ctrl+x")
        desktop.wait_for(lambda: desktop.clipboard() == head, what="the cut")
        read("a part cut by keys", whole=whole, rest=password[len(head):], head=head, tail=tail)
        app.click(CLEAR_BUTTON)
        read("cleared", rest=password[len(head):], head=head, tail=tail)
        desktop.own_selection("someone else's text")
        read("the clipboard taken", head=head)
        return table

    def test_the_program_keeps_only_the_live_copies(self):
        env = dict(os.environ, LD_PRELOAD=os.environ["CORVALET_GETRANDOM_FAULTS"],
                   CORVALET_GETRANDOM_FAULT="record", CORVALET_GETRANDOM_RECORD=self.drawn,
                   ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
        with Corvalet(env=env) as app:
            os.truncate(os.path.join(self.drawn, "bytes"), 0)  # drawn at start-up, for no password
            # The memory passwords are kept in, locked out of swap.
            with open(f"/proc/{app.process.pid}/status", encoding="ascii") as status:
                locked = int(re.search(r"^VmLck:\s+(\d+) kB", status.read(), re.M).group(1))
            self.assertGreaterEqual(locked, 32)
            app.replace_text(COUNT_FIELD, "299")
            app.click(GENERATE_BUTTON)
            desktop.wait_for(app.output_lines, what="a password")
            password = app.field_text(OUTPUT_FIELD)
            self.assertEqual(len(password), 299)
            table = self.steps(app, password, generated=True)
            # A second password, and a Generate whose random source fails.
            app.replace_text(COUNT_FIELD, "299")
            app.click(GENERATE_BUTTON)
            desktop.wait_for(lambda: len(app.output_lines()) == 2, what="a second password")
            second = app.field_text(OUTPUT_FIELD)
            memory = self.snapshot(app)
            table["generated again"] = {
                "first": tuple(memory.count(password.encode(f)) for f in self.FORMS),
                "second": tuple(memory.count(second.encode(f)) for f in self.FORMS),
                "random words": sum(memory.count(w) for w in self.random_words())}
            with open(os.path.join(self.drawn, "fail"), "w", encoding="ascii"):
                pass
            app.click(GENERATE_BUTTON)
            app.dismiss("Generate Error")
            memory = self.snapshot(app)
            table["failed to generate"] = {
                "second": tuple(memory.count(second.encode(f)) for f in self.FORMS),
                "random words": sum(memory.count(w) for w in self.random_words())}
        self.assertGreater(len(self.random_words()), 34)  # two passwords' worth, looked for
        live = {
            "made": {"whole": (1, 0, 0)},
            "copied": {"whole": (2, 0, 0)},
            "pasted by another program": {"whole": (2, 0, 0)},
            "copied by keys": {"whole": (2, 0, 0)},
            "served as PRIMARY": {"whole": (2, 0, 0)},
            "a part copied by keys": {"whole": (1, 0, 0), "tail": (2, 0, 0)},
            "pasted into the count field": {"whole": (1, 0, 0), "tail": (3, 0, 0)},
            "a part cut by keys": {"whole": (0, 0, 0), "rest": (1, 0, 0), "head": (1, 0, 0),
                                   "tail": (2, 0, 0)},
            "cleared": {"rest": (0, 0, 0), "head": (1, 0, 0), "tail": (0, 0, 0)},
            "the clipboard taken": {"head": (0, 0, 0)},
            "generated again": {"first": (0, 0, 0), "second": (1, 0, 0)},
            "failed to generate": {"second": (0, 0, 0)},
        }
        for step in live:
            live[step]["random words"] = 0
        self.assertEqual(table, live)

    def test_control_plain_tk_keeps_copies_it_has_let_go(self):
        alphabet = string.ascii_letters + string.digits
        password = "".join(secrets.choice(alphabet) for _ in range(299))
        with desktop.plain_tk() as plain:
            plain.replace_text(OUTPUT_FIELD, password)
            table = self.steps(plain, password, generated=False)
        # More than the live copies: after the field is cleared, the password
        # and what was cut from it linger, and a copied part in Tcl's UTF-16.
        self.assertGreater(table["cleared"]["rest"][0], 0)
        self.assertGreater(table["the clipboard taken"]["head"][0], 0)
        self.assertGreater(table["a part copied by keys"]["tail"][1], 0)


if __name__ == "__main__":
    unittest.main()
