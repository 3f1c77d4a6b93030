"""The window on screens of other densities, as laptops with dense screens
have, and on desktops that state a scale in the resource database (Xft.dpi),
as GNOME and KDE do for the scale the user picks. Each density has an X
server of its own."""

import unittest

import desktop
from desktop import (CLEAR_BUTTON, COPY_BUTTON, COUNT_FIELD, GENERATE_BUTTON, OUTPUT_FIELD, SIZE,
                     Corvalet, scaled)

# (the server's dots per inch, Xft.dpi or None, the scale the window is drawn at)
DENSITIES = ((96, None, 1), (100, None, 1), (110, None, 1), (144, None, 1.5), (192, None, 2),
             (96, 144, 1.5), (96, 192, 2))


def name(dpi, stated):
    return f"{dpi} dpi" + (f", Xft.dpi {stated}" if stated else "")


class Density(unittest.TestCase):
    @staticmethod
    def shown_share(app, widget):
        """How much of the widget's width shows between the widgets above it."""
        stretch = app.visible_stretch(widget)
        return 0 if stretch is None else (stretch[1] - stretch[0] + 1) / stretch[2]

    def use(self, app):
        """Makes a password, copies it and clears, with the mouse; returns
        the size of the "Password Copied!" box."""
        app.type_into(COUNT_FIELD, "16")
        app.click(GENERATE_BUTTON)
        desktop.wait_for(app.output_lines, what="a password")
        app.click(COPY_BUTTON)
        inner, _ = app.box("Password Copied!")
        box = desktop.geometry(inner)[2:]
        app.dismiss("Password Copied!")
        self.assertEqual(len(desktop.clipboard()), 16)
        app.click(CLEAR_BUTTON)
        self.assertEqual(app.field_text(OUTPUT_FIELD), "")
        return box

    def test_the_window_is_the_96_dpi_picture_scaled(self):
        with desktop.XServer(96), Corvalet() as app:
            generate_shown = self.shown_share(app, GENERATE_BUTTON)
            box = self.use(app)
        for dpi, stated, scale in DENSITIES:
            with self.subTest(name(dpi, stated)), desktop.XServer(dpi):
                if stated:
                    desktop.set_root_resources(f"Xft.dpi: {stated}\n")
                with Corvalet(scale=scale) as app:
                    # Every widget at its place times the scale, to the pixel
                    # (which opening the window waits for), in a window of its
                    # size times the scale.
                    self.assertEqual(desktop.geometry(app.window)[2:],
                                     tuple(scaled(side, scale) for side in SIZE))
                    # Generate shows as much of itself as at 96 dots per inch.
                    # (At a scale of 1 the window is as Tk draws it at the
                    # screen's own density: see the test below.)
                    if scale > 1:
                        self.assertAlmostEqual(self.shown_share(app, GENERATE_BUTTON),
                                               generate_shown, delta=0.05)
                    # Every button reached with the mouse; the box as large
                    # as Tk's own scaling makes it (its icon is an image of
                    # fixed size).
                    for side, side_at_96 in zip(self.use(app), box):
                        self.assertAlmostEqual(side / side_at_96, scale, delta=0.2 * scale)
                    self.assertEqual(app.error_lines(), [])

    def test_at_a_scale_of_one_nothing_moved(self):
        # Pixel for pixel as plain Tk draws the same window, on the screen's
        # own density.
        for dpi in (96, 100):
            with self.subTest(f"{dpi} dpi"), desktop.XServer(dpi):
                desktop.point_at(1200, 1000)
                with Corvalet() as app:
                    ours = desktop.wait_for_settled(lambda: desktop.shown(app.client),
                                                    what="the window drawn")
                with desktop.plain_tk() as plain:
                    theirs = desktop.wait_for_settled(lambda: desktop.shown(plain.client),
                                                      what="plain Tk's window drawn")
                self.assertEqual(ours, theirs)

    def test_control_plain_tk_all_but_hides_generate_at_192_dpi(self):
        for dpi, stated in ((96, None), (192, None), (96, 192)):
            with self.subTest(name(dpi, stated)), desktop.XServer(dpi):
                if stated:
                    desktop.set_root_resources(f"Xft.dpi: {stated}\n")
                with desktop.plain_tk() as plain:
                    shown = self.shown_share(plain, GENERATE_BUTTON)
                    if dpi == 96 and not stated:
                        self.assertGreater(shown, 0.4)
                    else:  # a sliver at most
                        self.assertLess(shown, 0.1)


if __name__ == "__main__":
    unittest.main()
