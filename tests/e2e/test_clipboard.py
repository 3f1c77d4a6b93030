"""Copy, as clipboard managers and other programs see it."""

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

    def test_the_clipboard_goes_with_the_window(self):
        self.copy_text("gone at exit")
        self.assertEqual(self.app.close(), 0)
        self.assertIsNone(clipboard())


if __name__ == "__main__":
    unittest.main()
