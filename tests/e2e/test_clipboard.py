"""Copy, as clipboard managers and other programs see it."""

import os
import subprocess
import unittest

import desktop
from desktop import COPY_BUTTON, COUNT_FIELD, GENERATE_BUTTON, OUTPUT_FIELD, clipboard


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
