"""The real program in a real X window, used as a person uses it."""

import os
import unittest

import desktop
from desktop import (ALPHABET, CLEAR_BUTTON, COPY_BUTTON, COUNT_FIELD, GENERATE_BUTTON,
                     OUTPUT_FIELD, clipboard, own_selection)

class Window(desktop.WindowTestCase):
    def generate(self, count):
        self.app.replace_text(COUNT_FIELD, count)
        self.app.click(GENERATE_BUTTON)

    def copied(self):
        """Presses Copy, dismisses its box and returns what the clipboard holds."""
        self.app.click(COPY_BUTTON)
        self.app.dismiss("Password Copied!")
        return clipboard()

    def test_window_has_its_title_size_icon_and_widgets_in_place(self):
        _, _, width, height = desktop.geometry(self.app.window)
        self.assertEqual((width, height), (383, 180))
        self.assertTrue(self.app.icon_set())
        # X stacks children in creation order, the last created on top.
        placed = [(x, y) for _, x, y, _, _ in reversed(desktop.children(self.app.client))]
        self.assertEqual(placed, [(0, 0), GENERATE_BUTTON, CLEAR_BUTTON, COPY_BUTTON, (10, 20),
                                  COUNT_FIELD, OUTPUT_FIELD])
        self.assertEqual(self.app.field_text(COUNT_FIELD), "")
        self.assertEqual(self.app.field_text(OUTPUT_FIELD), "")
        self.assertEqual(self.app.error_lines(), [])

    def test_window_looks_as_plain_tk_draws_the_same_window(self):
        # Texts, fonts, colours, widths and borders, pixel for pixel, against
        # the same widgets made by a plain Tk script (plain_tk.tcl), with the
        # pointer away from them all and both fields empty.
        desktop.point_at(1000, 700)

        def drawn(app):
            return desktop.wait_for_settled(lambda: desktop.shown(app.client),
                                            what="the window drawn")

        ours = drawn(self.app)
        self.assertEqual(self.app.close(), 0)  # one window of the name at a time
        with desktop.plain_tk() as plain:
            theirs = drawn(plain)
        differ = sum(a != b for row, other in zip(ours[2], theirs[2]) for a, b in zip(row, other))
        self.assertEqual(ours[:2], theirs[:2])
        self.assertEqual(differ, 0, f"{differ} pixels differ")

    def test_screenshot_shows_the_window_with_a_password(self):
        # The README's picture: ./scripts/screenshot makes it with this test,
        # on a screen of 96 dots per inch, as a desktop's screen reports.
        path = os.environ.get("CORVALET_SCREENSHOT") or os.path.join(
            os.environ.get("CORVALET_BUILD_DIR", desktop.REPO), "window.png")
        self.assertEqual(self.app.close(), 0)
        with desktop.XServer(96), desktop.Corvalet() as app:
            app.replace_text(COUNT_FIELD, "16")
            app.click(GENERATE_BUTTON)
            desktop.wait_for(app.output_lines, what="a password")
            desktop.point_at(1000, 700)
            width, height, colours = desktop.screenshot(app.client, path)
        self.assertEqual((width, height), (383, 180))
        self.assertGreater(colours, 8)  # text drawn, not a blank window

    def test_resizing_moves_no_widget(self):
        before = desktop.children(self.app.client)
        desktop.run("xdotool", "windowsize", "--sync", str(self.app.window), "250", "120")
        self.assertEqual(desktop.geometry(self.app.window)[2:], (250, 120))
        after = desktop.children(self.app.client)
        self.assertEqual([c[1:3] for c in after], [c[1:3] for c in before])

    def test_generate_shows_a_password_of_the_length_asked_and_says_so(self):
        for count, length in (("16", 16), ("7", 7), ("299", 299), (" +0_12 ", 12), ("１２", 12)):
            with self.subTest(count=count):
                lines = len(self.app.output_lines())
                self.generate(count)
                desktop.wait_for(lambda: len(self.app.output_lines()) == lines + 1,
                                 what="the output line")
                self.assertEqual(self.app.output_lines()[-1], "Password generated!")
                password = self.copied()
                self.assertEqual(len(password), length)
                self.assertLessEqual(set(password), ALPHABET)
                self.assertEqual(self.app.field_text(COUNT_FIELD), count)
        self.assertEqual(self.app.boxes(), [])

    def test_refused_counts_show_one_box_each_and_keep_the_password(self):
        self.generate("20")
        earlier = self.copied()
        lines = self.app.output_lines()
        for count in ("", " ", "abc", "1 2", "6", "-5", "300", "1" * 30, "[exit 3]", "$x;{"):
            with self.subTest(count=count):
                self.generate(count)
                self.app.dismiss("Values Error")
                self.assertEqual(self.app.boxes(), [])
                self.assertEqual(self.app.field_text(OUTPUT_FIELD), earlier)
        self.assertEqual(self.app.output_lines(), lines)
        self.assertIsNone(self.app.process.poll())

    def test_copy_takes_the_password_as_edited(self):
        self.generate("10")
        self.app.type_into(OUTPUT_FIELD, "!")  # the field keeps its cursor at the end
        edited = self.copied()
        self.assertEqual(len(edited), 11)
        self.assertTrue(edited.endswith("!"))

    def test_clear_empties_both_fields_and_leaves_the_clipboard(self):
        self.generate("12")
        own_selection("kept")
        self.app.click(CLEAR_BUTTON)
        self.assertEqual(self.app.field_text(COUNT_FIELD), "")
        self.assertEqual(self.app.field_text(OUTPUT_FIELD), "")
        self.assertEqual(self.app.boxes(), [])
        self.assertEqual(clipboard(), "kept")
        self.app.click(COPY_BUTTON)
        self.app.dismiss("Copy Error")
        self.assertEqual(clipboard(), "kept")

    def test_closing_the_window_exits_with_status_zero(self):
        self.generate("8")
        self.assertEqual(self.app.close(), 0)


if __name__ == "__main__":
    unittest.main()
