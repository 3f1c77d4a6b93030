"""Pastes from another client that owns a selection: one that never ends, one
that stops just short of any limit and comes again and again, one that
trickles in while the window closes. Each is tried on the real program and,
as a control, on the same window as plain Tk builds it (plain_tk.tcl), which
takes them all."""

import os
import re
import subprocess
import unittest

import desktop
from desktop import COUNT_FIELD, Corvalet


class Pastes(unittest.TestCase):
    """Another client owns the clipboard, or PRIMARY, and answers a paste into
    the count field with an INCR transfer (incr_paste.py) that never ends,
    or that ends just short of any limit and is pasted again and again, also
    while it is still coming in. Plain Tk gathers the first until it runs
    out of memory, and falls, and takes the second whole every time."""

    # Far more than the program may take for pastes into a field, its limit of
    # 2 MiB with what gathering it costs; far less than plain Tk takes.
    MEMORY = 32 << 20
    HOW = {"CLIPBOARD": ("key", "ctrl+v"), "PRIMARY": ("click", "2")}
    LEFT_OUT = "corvalet: a paste was left out: a field holds at most 2 MiB"

    @staticmethod
    def memory(app, field="VmRSS"):
        """Resident memory, now or (VmHWM) at its peak, in bytes."""
        with open(f"/proc/{app.process.pid}/status") as status:
            return int(re.search(rf"^{field}:\s+(\d+) kB", status.read(), re.M).group(1)) << 10

    def own(self, selection, total=None, pace=None):
        """Starts the owner of `selection` (see incr_paste.py); returns it once
        it owns it."""
        arguments = [str(total or 0), *([str(pace)] if pace else [])] if total or pace else []
        owner = subprocess.Popen(["/usr/bin/python3", os.path.join(desktop.HERE, "incr_paste.py"),
                                  selection, *arguments], stdout=subprocess.PIPE, text=True)
        self.addCleanup(owner.stdout.close)
        self.addCleanup(owner.wait, timeout=10)
        self.addCleanup(owner.kill)
        self.assertEqual(owner.stdout.readline(), "owned\n")
        return owner

    @staticmethod
    def ended(owner):
        """Waits for the owner to end a transfer."""
        while (line := owner.stdout.readline()) == "piece\n":
            pass
        return line == "ended\n"

    def test_the_program_gives_an_endless_paste_up_and_keeps_its_text(self):
        for selection in self.HOW:
            with self.subTest(selection), Corvalet() as app:
                app.replace_text(COUNT_FIELD, "16")  # which may take PRIMARY, so first
                desktop.round_trip(app.window)
                start = self.memory(app)
                owner = self.own(selection)
                desktop.point_at(*app.screen_point(COUNT_FIELD))
                desktop.run("xdotool", *self.HOW[selection])
                # Should the paste not end, the wait ends as it passes the mark.
                desktop.wait_for(lambda: app.error_lines() or
                                 self.memory(app, "VmHWM") - start > self.MEMORY,
                                 what="the paste to be given up")
                owner.kill()
                self.assertLess(self.memory(app, "VmHWM") - start, self.MEMORY)
                self.assertEqual(app.error_lines(), [self.LEFT_OUT])
                self.assertEqual(app.field_text(COUNT_FIELD), "16")
                # A paste of the usual kind goes in as before.
                app.replace_text(COUNT_FIELD, "")
                desktop.paste("12")
                self.assertEqual(app.field_text(COUNT_FIELD), "12")

    def test_the_program_takes_a_paste_up_to_the_limit_once(self):
        with Corvalet() as app:
            app.click(COUNT_FIELD)
            start = self.memory(app)
            owner = self.own("CLIPBOARD", (2 << 20) - 4096)
            desktop.run("xdotool", "key", "ctrl+v")
            self.assertTrue(self.ended(owner))
            desktop.round_trip(app.window)
            # Once it is in, the field holds no more.
            for left_out in range(1, 4):
                desktop.run("xdotool", "key", "ctrl+v")
                desktop.wait_for(lambda: len(app.error_lines()) == left_out,
                                 what="the paste to be left out")
            owner.kill()
            self.assertEqual(app.error_lines(), [self.LEFT_OUT] * 3)
            self.assertLess(self.memory(app, "VmHWM") - start, self.MEMORY)
            self.assertEqual(app.field_text(COUNT_FIELD), "9" * ((2 << 20) - 4096))

    def test_the_program_takes_one_paste_at_a_time(self):
        with Corvalet() as app:
            app.click(COUNT_FIELD)
            owner = self.own("CLIPBOARD", pace=0.5)
            desktop.run("xdotool", "key", "ctrl+v")
            self.assertEqual(owner.stdout.readline(), "piece\n")
            # Pasted again and again while it trickles in: no second paste
            # is asked for.
            desktop.run("xdotool", "key", "--delay", "20", *["ctrl+v"] * 5)
            desktop.round_trip(app.window)
            owner.kill()
            self.assertEqual(owner.stdout.read(), "")
            self.assertEqual(app.error_lines(), [])

    def trickle_then_close(self, app):
        """Pastes a transfer that trickles in without end, and closes the
        window while it comes; returns once the window is gone."""
        app.click(COUNT_FIELD)
        owner = self.own("CLIPBOARD", pace=0.5)
        desktop.run("xdotool", "key", "ctrl+v")
        self.assertEqual(owner.stdout.readline(), "piece\n")
        app.close(wait=False)
        desktop.wait_for(lambda: not desktop.windows_named("Corvalet"), what="the window to go")
        return owner

    def test_the_program_ends_with_its_window_while_a_paste_trickles_in(self):
        with Corvalet() as app:
            self.trickle_then_close(app)
            self.assertEqual(app.process.wait(timeout=desktop.BUDGET), 0)

    def test_control_plain_tk_outlives_its_window_while_a_paste_trickles_in(self):
        with desktop.plain_tk() as plain:
            owner = self.trickle_then_close(plain)
            # Still there, unseen, for as long as the paste trickles in.
            self.assertIsNone(plain.process.poll())
            owner.kill()
            plain.process.wait(timeout=desktop.BUDGET)

    def test_control_plain_tk_gathers_an_endless_paste_without_end(self):
        with desktop.plain_tk() as plain:
            start = self.memory(plain)
            self.own("CLIPBOARD")
            plain.click(COUNT_FIELD)
            desktop.run("xdotool", "key", "ctrl+v")
            desktop.wait_for(lambda: self.memory(plain) - start > self.MEMORY,
                             what="plain Tk to gather more")
            plain.kill()

    def test_control_plain_tk_takes_a_long_paste_every_time(self):
        # The paste the program takes once and then leaves out, four times
        # over: plain Tk takes each one whole, to four times the program's
        # bound. (What the field holds is asked of plain Tk through send,
        # which it answers; read through PRIMARY, megabytes would take
        # minutes.)
        total = (2 << 20) - 4096
        with desktop.plain_tk() as plain:
            owner = self.own("CLIPBOARD", total)
            plain.click(COUNT_FIELD)
            for _ in range(4):
                desktop.run("xdotool", "key", "ctrl+v")
                self.assertTrue(self.ended(owner))
            owner.kill()
            # Its length, and what is left of it without its nines; asked
            # after the pastes, so answered once they are in.
            held = desktop.run(desktop.WISH, input=(
                "puts [send corvalet {set t [.maxNumberEntry get]; list [string length $t] "
                "[string map {9 {}} $t]}]; exit\n")).stdout
            self.assertEqual(held, f"{4 * total} {{}}\n")
            plain.kill()


if __name__ == "__main__":
    unittest.main()
