"""Copy, as clipboard managers and other programs see it."""

import os
import select
import statistics
import subprocess
import time
import unittest

from Xlib import X, display

import desktop
from desktop import (COPY_BUTTON, COUNT_FIELD, GENERATE_BUTTON, OUTPUT_FIELD, SECRET, Corvalet,
                     clipboard)


class Clipboard(desktop.WindowTestCase):
    def copy_text(self, text):
        self.app.replace_text(OUTPUT_FIELD, text)
        self.app.click(COPY_BUTTON)
        self.app.dismiss("Password Copied!")

    def test_pasting_gives_exactly_the_text(self):
        for text in ("°£§", "-x [exit 3] $y {", "-", "{[$;]}\\ \"'", "   ", "pass°word£§"):
            with self.subTest(text=text):
                self.copy_text(text)
                self.assertEqual(clipboard(), text)
                self.assertEqual(self.app.field_text(OUTPUT_FIELD), text)

    def test_a_generated_password_arrives_whole(self):
        self.app.replace_text(COUNT_FIELD, "299")
        self.app.click(GENERATE_BUTTON)
        shown = desktop.wait_for(lambda: self.app.field_text(OUTPUT_FIELD), what="a password")
        self.app.click(COPY_BUTTON)
        self.app.dismiss("Password Copied!")
        self.assertEqual(clipboard(), shown)
        self.assertEqual(len(shown), 299)

    def test_characters_beyond_the_basic_plane_arrive_as_utf8(self):
        # Not as Tcl's own form of them, a surrogate pair of three bytes each,
        # which no other program reads as the character.
        for how in ("typed", "pasted"):
            with self.subTest(how):
                self.app.replace_text(OUTPUT_FIELD, "a😀b" if how == "typed" else "")
                if how == "pasted":
                    desktop.paste("a😀b")
                self.app.click(COPY_BUTTON)
                self.app.dismiss("Password Copied!")
                self.assertEqual(desktop.selection_bytes(target="UTF8_STRING"), "a😀b".encode())

    def test_each_copy_is_a_new_claim_with_the_password_manager_hint(self):
        claims = desktop.SelectionClaims()
        self.addCleanup(claims.close)
        self.copy_text("first")
        self.copy_text("second")
        owners = []
        desktop.wait_for(lambda: owners.extend(o for o in claims.owners() if o) or
                         len(owners) >= 2, what="two claims of the clipboard")
        owners += [owner for owner in claims.owners() if owner]
        self.assertEqual(len(owners), 2, owners)
        self.assertEqual(clipboard(), "second")
        self.assertIn("x-kde-passwordManagerHint", desktop.clipboard_targets())
        hint = desktop.run("xclip", "-o", "-selection", "clipboard", "-t",
                           "x-kde-passwordManagerHint").stdout
        self.assertEqual(hint, "secret")

    def test_a_copy_pastes_back_into_the_count_field(self):
        # The program serves the paste to itself, by keys from the clipboard
        # and by the middle button from the selection.
        self.copy_text("a😀b")
        for paste in (("key", "ctrl+v"), ("click", "2")):
            with self.subTest(paste[0]):
                self.app.replace_text(COUNT_FIELD, "")
                if paste[0] == "click":
                    self.app.click(OUTPUT_FIELD, repeat=3)
                self.app.click(COUNT_FIELD)
                desktop.run("xdotool", *paste)
                self.assertEqual(self.app.field_text(COUNT_FIELD), "a😀b")
        self.assertEqual(self.app.error_lines(), [])

    def test_a_paste_from_an_owner_that_offers_only_string(self):
        # Older X clients offer their text as Latin-1 STRING alone, and refuse
        # UTF8_STRING, which the program asks for first; others break off a
        # transfer of UTF8_STRING part way, and then serve STRING whole.
        text = "1£2°§"
        for selection, broken in (("CLIPBOARD", False), ("PRIMARY", False), ("CLIPBOARD", True)):
            with self.subTest(selection, broken_utf8=broken):
                # The field is emptied, and so may claim PRIMARY, before the
                # other client takes the selection.
                self.app.replace_text(COUNT_FIELD, "")
                desktop.round_trip(self.app.window)
                owner = subprocess.Popen(
                    ["/usr/bin/python3", os.path.join(desktop.HERE, "string_owner.py"), selection,
                     text, *(["--broken-utf8"] if broken else [])], stdout=subprocess.PIPE,
                    text=True)
                self.addCleanup(owner.stdout.close)
                self.addCleanup(owner.wait, timeout=10)
                self.addCleanup(owner.kill)
                self.assertEqual(owner.stdout.readline(), "owned\n")
                self.assertEqual(desktop.clipboard_targets(selection.lower()),
                                 ["TARGETS", "UTF8_STRING", "STRING"] if broken else
                                 ["TARGETS", "STRING"])
                if selection == "CLIPBOARD":
                    desktop.run("xdotool", "key", "ctrl+v")  # the field has the focus
                else:
                    desktop.point_at(*self.app.screen_point(COUNT_FIELD))
                    desktop.run("xdotool", "click", "2")
                # Once STRING is served, and the program has taken it. (Tk
                # gives a transfer up after five seconds without a piece.)
                self.assertEqual(owner.stdout.readline(), "served\n")
                desktop.round_trip(self.app.window)
                self.assertEqual(self.app.field_text(COUNT_FIELD), text)
                owner.kill()
        self.assertEqual(self.app.error_lines(), [])

    def test_each_target_is_served_in_its_own_form(self):
        # As another client asks for them: UTF-8, Latin-1 and the hint, each
        # of its own type. A text beyond Latin-1 is copied first, which must
        # then be gone.
        self.copy_text("a😀b")
        self.copy_text("°x")
        for target, reply in (("UTF8_STRING", ("UTF8_STRING", "°x".encode())),
                              ("STRING", ("STRING", b"\xb0x")),
                              ("x-kde-passwordManagerHint", ("STRING", b"secret"))):
            with self.subTest(target):
                self.assertEqual(desktop.selection_reply("CLIPBOARD", target), reply)
        # The hint on the selection made in the password field.
        desktop.own_selection("<not selected>", "primary")
        before = desktop.selection_owner("PRIMARY")
        self.app.click(OUTPUT_FIELD, repeat=3)
        desktop.wait_for(lambda: desktop.selection_owner("PRIMARY") not in (0, before),
                         what="the password to be selected")
        self.assertEqual(desktop.selection_reply("PRIMARY", "x-kde-passwordManagerHint"),
                         ("STRING", b"secret"))

    def select(self, field, *keys):
        """Selects text of `field` with the keyboard: `keys` after End."""
        desktop.own_selection("<not selected>", "primary")
        before = desktop.selection_owner("PRIMARY")
        self.app.click(field)
        desktop.run("xdotool", "key", "End", *keys)
        desktop.wait_for(lambda: desktop.selection_owner("PRIMARY") not in (0, before),
                         what="the selection")

    def test_keys_copy_and_cut_the_selection_with_the_hint(self):
        # Tcl counts a character beyond U+FFFF as two; the selection after
        # one is cut at the same place as the entry shows it.
        self.app.replace_text(OUTPUT_FIELD, "x😀yzw")
        for keys, copied in ((["Left", "shift+Left", "shift+Left"], "yz"),
                             (["shift+Left", "shift+Left"], "zw"), (["shift+Home"], "x😀yzw")):
            with self.subTest(copied):
                self.select(OUTPUT_FIELD, *keys)
                desktop.run("xdotool", "key", "ctrl+c")
                desktop.wait_for(lambda: clipboard() == copied, what="the copy")
                self.assertEqual(desktop.selection_bytes(), copied.encode())
                self.assertIn("x-kde-passwordManagerHint", desktop.clipboard_targets())
        self.assertEqual(self.app.field_text(OUTPUT_FIELD), "x😀yzw")
        self.app.replace_text(COUNT_FIELD, "1234")
        self.select(COUNT_FIELD, "Left", "shift+Left")
        desktop.run("xdotool", "key", "ctrl+x")
        desktop.wait_for(lambda: clipboard() == "3", what="the cut")
        self.assertEqual(self.app.field_text(COUNT_FIELD), "124")
        self.assertEqual(self.app.boxes(), [])

    def test_the_clipboard_goes_with_the_window(self):
        self.copy_text("gone at exit")
        self.assertEqual(self.app.close(), 0)
        self.assertIsNone(clipboard())


class KeyCopyInPlainTk(unittest.TestCase):
    def test_control_plain_tk_copies_by_keys_with_no_hint(self):
        with desktop.plain_tk() as plain:
            plain.replace_text(OUTPUT_FIELD, "x😀yz")
            before = desktop.selection_owner()
            plain.click(OUTPUT_FIELD, repeat=3)
            desktop.run("xdotool", "key", "ctrl+c")
            desktop.wait_for(lambda: desktop.selection_owner() not in (0, before),
                             what="the copy")
            self.assertNotIn("x-kde-passwordManagerHint", desktop.clipboard_targets())
            # Tcl's surrogate pair, where UTF-8 has the character's four bytes.
            self.assertEqual(desktop.selection_bytes(),
                             "x\ud83d\ude00yz".encode("utf-8", "surrogatepass"))


if __name__ == "__main__":
    unittest.main()


class Requestor:
    """Another client, which asks the clipboard's owner for targets into
    properties of a window of its own, as ICCCM 2.2 has it."""

    def __init__(self):
        self.x = display.Display()
        self.window = self.x.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.clipboard = self.x.intern_atom("CLIPBOARD")

    def atom(self, name):
        return self.x.intern_atom(name)

    def list_conversions(self, into, pairs):
        """Writes `into` with the list of a MULTIPLE request: `pairs` times
        (UTF8_STRING, CORVALET_TEST_INTO). (A request holds at most 256 KiB:
        a long list goes in parts.)"""
        values = [self.atom("UTF8_STRING"), self.atom("CORVALET_TEST_INTO")] * pairs
        part = 1 << 14
        for start in range(0, len(values), part):
            self.window.change_property(into, self.atom("ATOM_PAIR"), 32,
                                        values[start:start + part],
                                        X.PropModeReplace if start == 0 else X.PropModeAppend)
        self.x.sync()

    def ask(self, target, into):
        self.window.convert_selection(self.clipboard, self.atom(target), into, X.CurrentTime)

    def answers(self, count, timeout=600):
        """Waits for the owner's next `count` answers, reading each as soon as
        it comes; returns the property each names (X.NONE for a refusal),
        by target."""
        self.x.flush()
        got = []
        deadline = time.monotonic() + timeout
        while len(got) < count:
            if not self.x.pending_events():
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"timed out waiting for {count} answers")
                select.select([self.x.fileno()], [], [], left)
                continue
            event = self.x.next_event()
            if event.type == X.SelectionNotify:
                got.append((self.x.get_atom_name(event.target), event.property))
        return got

    def timed(self, requests):
        """Sends `requests`, each (target, property), then one for
        UTF8_STRING; returns the time the owner takes to answer the last, in
        seconds, and what it answered the others."""
        for target, into in requests:
            self.ask(target, into)
        started = time.monotonic()
        self.ask("UTF8_STRING", self.atom("CORVALET_TEST_PING"))
        answered = self.answers(len(requests) + 1)
        return time.monotonic() - started, answered[:-1]

    def close(self):
        self.x.close()


class ManyConversions(unittest.TestCase):
    """Another client asks the clipboard's owner for the MULTIPLE target with
    a list of 50,000 conversions, twenty times over: an owner that converts
    each is held a long while for every request, and the window with it.
    How long, against an ordinary request of the same run."""

    PAIRS = 50_000
    REQUESTS = 20
    # Plain Tk answers the last request some 700 times slower than an
    # ordinary one, the program some 6 times, after its twenty refusals.
    SLOWER = 50

    def attack(self, app):
        """Puts a password on the clipboard, and returns how many times an
        ordinary request is slower behind the attacker's requests than
        alone, at best of three rounds, what the attacker's requests were
        answered, and the property that held their list."""
        app.replace_text(OUTPUT_FIELD, SECRET)
        app.click(COPY_BUTTON)
        app.dismiss("Password Copied!")
        requestor = Requestor()
        self.addCleanup(requestor.close)
        listed = requestor.atom("CORVALET_TEST_LIST")
        requestor.list_conversions(listed, self.PAIRS)
        ordinary = statistics.median(requestor.timed([])[0] for _ in range(5))
        rounds = [requestor.timed([("MULTIPLE", listed)] * self.REQUESTS) for _ in range(3)]
        slowest = min(elapsed for elapsed, _ in rounds)
        print(f"\nan ordinary request {ordinary * 1000:.1f} ms; behind {self.REQUESTS} "
              f"MULTIPLE requests of {self.PAIRS} pairs {slowest * 1000:.1f} ms")
        return slowest / ordinary, {answer for _, answers in rounds for answer in answers}, listed

    def test_the_program_refuses_a_long_list_and_serves_a_short_one(self):
        with Corvalet() as app:
            slower, answers, _ = self.attack(app)
            self.assertLess(slower, self.SLOWER)
            self.assertEqual(answers, {("MULTIPLE", X.NONE)})
            # A list of a few conversions, as a client asks for what it
            # wants at once, is served: each property holds its target.
            requestor = Requestor()
            self.addCleanup(requestor.close)
            listed = requestor.atom("CORVALET_TEST_LIST")
            text, targets = requestor.atom("CORVALET_TEST_TEXT"), requestor.atom("TARGETS")
            requestor.window.change_property(listed, requestor.atom("ATOM_PAIR"), 32,
                                             [requestor.atom("UTF8_STRING"), text, targets,
                                              requestor.atom("CORVALET_TEST_TARGETS")])
            requestor.ask("MULTIPLE", listed)
            self.assertEqual(requestor.answers(1), [("MULTIPLE", listed)])
            served = requestor.window.get_full_property(text, X.AnyPropertyType)
            self.assertEqual(bytes(served.value).decode(), SECRET)
            offered = requestor.window.get_full_property(
                requestor.atom("CORVALET_TEST_TARGETS"), X.AnyPropertyType)
            self.assertIn(requestor.atom("UTF8_STRING"), list(offered.value))

    def test_control_plain_tk_converts_every_pair(self):
        with desktop.plain_tk() as plain:
            slower, answers, listed = self.attack(plain)
            self.assertGreater(slower, self.SLOWER)
            self.assertEqual(answers, {("MULTIPLE", listed)})
