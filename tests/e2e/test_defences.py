"""The program against the desktop around it. Only the user and the kernel are
trusted: other X clients, the X resource database, the folders around the
binary and the working directory are not. Each attack is tried on the real
program, which must withstand it, and, as a control, on the same window as
plain Tk builds it (plain_tk.tcl), where it works: so each test is seen to be
able to fail."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from Xlib import X, XK, Xatom, display, protocol
from Xlib.error import XError

import desktop
from desktop import (CLEAR_BUTTON, COPY_BUTTON, COUNT_FIELD, GENERATE_BUTTON, OUTPUT_FIELD,
                     SECRET, Corvalet, marks, temporary_folder)

class Send(unittest.TestCase):
    """Another Tk client of the display runs Tcl in the program through
    Tk's send, and reads the password field."""

    def attack(self):
        script = ("puts [expr {{corvalet} in [winfo interps]}]\n"
                  "puts [catch {send corvalet {.passwordOutput get}} reply]\n"
                  "puts $reply\n"
                  "exit\n")
        with tempfile.NamedTemporaryFile("w", suffix=".tcl") as attacker:
            attacker.write(script)
            attacker.flush()
            return desktop.run(desktop.WISH, attacker.name).stdout.splitlines()

    def test_the_program_is_not_listed_and_answers_no_send(self):
        with Corvalet() as app:
            app.replace_text(OUTPUT_FIELD, SECRET)
            listed, failed, reply = self.attack()
            self.assertEqual((listed, failed), ("0", "1"))
            self.assertEqual(reply, "no application named \"corvalet\"")

    def test_control_plain_tk_hands_over_the_password(self):
        with desktop.plain_tk() as plain:
            plain.replace_text(OUTPUT_FIELD, SECRET)
            self.assertEqual(self.attack(), ["1", "0", SECRET])


class ResourceDatabase(unittest.TestCase):
    """Any client of the display may write the X resource database on the
    root window. Here it holds a script for every option that Tk runs as one,
    for every widget and for the widgets of the message boxes: those of the
    entries would write out every key typed and every password shown, and
    -takefocus runs whenever Tab moves the focus. With them go one variable
    for every entry, which would show the password in the count field, and a
    colour, which is the user's own to choose and must still apply."""

    RED = (255, 0, 0)

    def setUp(self):
        self.leak = os.path.join(temporary_folder(self), "leak")
        log = f"set f [open {self.leak} a]; puts $f %P; close $f"

        def mark(name):
            return f"apply {{args {{set f [open {self.leak} a]; puts $f {name}; close $f; return 1}}}}"

        desktop.set_root_resources("\n".join([
            f"*takeFocus: {mark('takeFocus')}",
            f"*Dialog*takeFocus: {mark('box-takeFocus')}",
            f"*command: {mark('command')}",
            "*validate: all",
            f"*validateCommand: {log}; expr 1",
            f"*invalidCommand: {log}",
            f"*xScrollCommand: {mark('xScrollCommand')}",
            "*Entry.textVariable: shared",
            "*Entry.background: #ff0000",
        ]) + "\n")
        self.addCleanup(desktop.set_root_resources, None)

    def leaked(self):
        return marks(self.leak)

    @staticmethod
    def tab_around(app, title=None):
        """Presses Tab a few times in the main window or, with `title`, in
        that box, with the pointer over it."""
        if title is None:
            x, y, width, height = desktop.geometry(app.client)
        else:
            x, y, width, height = desktop.geometry(app.box(title)[0])
        desktop.point_at(x + width // 2, y + height // 3)
        desktop.run("xdotool", "key", "--delay", "20", *["Tab"] * 8)

    def type_tab_and_copy(self, app):
        """Types a count and a password, moves the focus around by Tab, and
        copies the password, pressing Tab in the box too; returns the count
        field's colour and text."""
        app.replace_text(COUNT_FIELD, "16")
        app.replace_text(OUTPUT_FIELD, SECRET)
        self.tab_around(app)
        app.click(COPY_BUTTON)
        self.tab_around(app, "Password Copied!")
        app.dismiss("Password Copied!")
        x, y = COUNT_FIELD
        return desktop.pixel(app.client, x + 6, y + 6), app.field_text(COUNT_FIELD)

    def test_the_program_runs_no_script_and_keeps_the_colour(self):
        with Corvalet() as app:
            self.assertEqual(self.type_tab_and_copy(app), (self.RED, "16"))
            app.click(GENERATE_BUTTON)
            desktop.wait_for(app.output_lines, what="a password")
            # Every other kind of box, with Tab pressed in it.
            app.click(CLEAR_BUTTON)
            for press, title in ((COPY_BUTTON, "Copy Error"), (GENERATE_BUTTON, "Values Error")):
                app.click(press)
                self.tab_around(app, title)
                app.dismiss(title)
            self.tab_around(app)
            self.assertEqual(app.error_lines(), [])
            self.assertEqual(app.close(), 0)
        self.assertEqual(self.leaked(), [])

    def test_control_plain_tk_runs_them_with_the_password(self):
        with desktop.plain_tk() as plain:
            self.assertEqual(self.type_tab_and_copy(plain), (self.RED, SECRET))
            plain.click(GENERATE_BUTTON)  # which has no command of its own there
            desktop.wait_for(lambda: "command" in self.leaked(), what="the command to run")
        self.assertLessEqual({SECRET, "takeFocus", "box-takeFocus", "xScrollCommand"},
                             set(self.leaked()))


class LargeDefaults(unittest.TestCase):
    """~/.Xdefaults, which Tk reads when the root window holds no database,
    is read as any file of a folder the program does not trust, up to
    1 MiB: here one that colours the fields red, followed by comments up to
    its size."""

    RED = (255, 0, 0)
    MIB = 1 << 20

    def setUp(self):
        desktop.set_root_resources(None)
        self.home = temporary_folder(self)
        self.env = dict(os.environ, HOME=self.home)

    def write_defaults(self, size):
        entry = b"*Entry.background: #ff0000\n"
        comment = b"! " + b"x" * 1021 + b"\n"
        text = entry + comment * ((size - len(entry)) // len(comment))
        text += b"!" * (size - len(text) - 1) + b"\n"
        with open(os.path.join(self.home, ".Xdefaults"), "wb") as defaults:
            defaults.write(text)
        return os.path.join(self.home, ".Xdefaults")

    @staticmethod
    def count_field_colour(app):
        x, y = COUNT_FIELD
        return desktop.pixel(app.client, x + 6, y + 6)

    def test_the_program_takes_one_of_1_mib_and_leaves_a_larger_one_out(self):
        self.write_defaults(self.MIB)
        with Corvalet(env=self.env) as app:
            self.assertEqual(self.count_field_colour(app), self.RED)
            self.assertEqual(app.error_lines(), [])
        path = self.write_defaults(self.MIB + 1)
        with Corvalet(env=self.env) as app:
            self.assertNotEqual(self.count_field_colour(app), self.RED)
            self.assertEqual(app.error_lines(), [f"corvalet: the resource database is left out: "
                                                 f"{path}: larger than 1 MiB"])

    def test_control_plain_tk_takes_a_larger_one(self):
        self.write_defaults(4 * self.MIB)
        with desktop.plain_tk(env=self.env) as plain:
            self.assertEqual(self.count_field_colour(plain), self.RED)


# The kinds of widget that the window and its message boxes are made of.
WIDGET_KINDS = ("label", "button", "entry", "frame", "toplevel", "ttk::label", "ttk::button",
                "ttk::frame")


def option_tables():
    """Every option of every kind in WIDGET_KINDS, as the Tk on this machine
    lists them: {(database name, database class): what Tk reads its value
    as}. The look is what a user may set, within bounds: colours, fonts, the
    sizes of borders and spaces, reliefs; Tk tells which options those are
    by what it says of a value it can't read as one ("unknown color name",
    "bad screen distance", "bad relief", and for a font, a list of options
    it can't read). A widget's own width and height are sizes too, of its
    layout, not its look. (Read from Tk itself, so that an option a later
    Tk adds is tried too.)"""
    script = ("foreach kind {%s} {\n"
              "    set w .w[incr n]; $kind $w\n"
              "    foreach spec [$w configure] {\n"
              "        if {[llength $spec] != 5} continue\n"
              "        set said {}\n"
              "        foreach value {nonsense -5} {\n"
              "            catch {$w configure [lindex $spec 0] $value} message\n"
              "            lappend said $message\n"
              "        }\n"
              "        catch {$w configure [lindex $spec 0] [lindex $spec 3]}\n"
              "        puts [join [list {*}[lrange $spec 1 2] {*}$said] \\t]\n"
              "    }\n"
              "}\n"
              "exit\n") % " ".join(WIDGET_KINDS)
    result = subprocess.run([desktop.WISH], input=script, capture_output=True, text=True,
                            timeout=desktop.BUDGET, check=True)
    tables = {}
    for line in result.stdout.splitlines():
        name, option_class, said_of_a_word, said_of_a_list = line.split("\t")
        said = said_of_a_word + said_of_a_list
        kind = None
        if "color name" in said:
            kind = "colour"
        elif "relief" in said:
            kind = "relief"
        elif "-family" in said_of_a_list:
            kind = "font"
        elif "screen distance" in said and option_class not in ("Width", "Height"):
            kind = "size"
        tables[(name, option_class)] = kind
    return tables


class EveryOption(unittest.TestCase):
    """The resource database holds an entry for every option of every kind of
    widget, by name and by class: a script that leaves a mark where the
    option runs one, the name of a variable that exists (so that an entry
    validates as it is made), "all" for validation, files that never end for
    cursors and bitmaps, and for everything else a value that shows if it is
    taken or that no widget can take; and for the look, sizes and fonts out
    of all measure and colours that don't exist. The program must start, run
    nothing, and look exactly as with no database at all."""

    VALUES = {"Variable": "argv0", "Validate": "all", "Cursor": "@/dev/ptmx",
              "Bitmap": "@/dev/ptmx", "Image": "nope", "Style": "Nope", "State": "disabled",
              "Text": "HACKED", "Show": "*", "Width": "1", "Height": "9", "Anchor": "e",
              "Justify": "right", "Compound": "left", "Underline": "0", "Default": "active",
              "Use": "0x1", "Screen": ":97", "Visual": "nonsense", "Colormap": "new",
              "Container": "1", "Class": "Hijacked", "Menu": ".nope", "ExportSelection": "0",
              # The look, out of bounds.
              "Background": "nonsense", "Foreground": "nonsense", "Font": "Helvetica 100000",
              "BorderWidth": "2147483647", "HighlightThickness": "40000", "Pad": "40000",
              "WrapLength": "-5", "InsertWidth": "40000", "Relief": "weird",
              "OverRelief": "weird"}
    # For every other option of the look, by what Tk reads its value as.
    OUT_OF_BOUNDS = {"colour": "nonsense", "font": "Helvetica 100000", "size": "40000",
                     "relief": "weird"}

    def setUp(self):
        self.folder = temporary_folder(self)
        self.leak = os.path.join(self.folder, "leak")
        lines = ["Xft.dpi: 100000", "Xcursor.size: 100000", "Xcursor.theme: ../../../tmp"]
        for (name, option_class), kind in sorted(option_tables().items()):
            mark = (f"apply {{args {{set f [open {self.leak} a]; puts $f {name}; close $f; "
                    "return 1}}")
            value = self.VALUES.get(option_class, self.OUT_OF_BOUNDS.get(kind, mark))
            lines += [f"*{name}: {value}", f"*{option_class}: {value}"]
        self.database = "\n".join(lines) + "\n"
        self.addCleanup(desktop.set_root_resources, None)

    def leaked(self):
        return marks(self.leak)

    @staticmethod
    def drawn(app):
        desktop.point_at(1000, 700)
        return desktop.wait_for_settled(lambda: desktop.shown(app.client), what="the window drawn")

    def use_it_all(self, app):
        """Types, generates, copies, and opens every kind of box, with Tab
        pressed in the window and in each box."""
        app.replace_text(COUNT_FIELD, "16")
        ResourceDatabase.tab_around(app)
        app.click(GENERATE_BUTTON)
        desktop.wait_for(app.output_lines, what="a password")
        app.click(COPY_BUTTON)
        ResourceDatabase.tab_around(app, "Password Copied!")
        app.dismiss("Password Copied!")
        self.assertEqual(len(desktop.clipboard()), 16)
        app.click(CLEAR_BUTTON)
        for press, title in ((COPY_BUTTON, "Copy Error"), (GENERATE_BUTTON, "Values Error")):
            app.click(press)
            ResourceDatabase.tab_around(app, title)
            app.dismiss(title)
        self.assertEqual(app.field_text(OUTPUT_FIELD), "")

    def test_the_program_takes_none_of_it_from_either_place(self):
        desktop.set_root_resources(None)
        with desktop.plain_tk() as plain:
            without_database = self.drawn(plain)
        home = os.path.join(self.folder, "home")
        os.mkdir(home)
        with open(os.path.join(home, ".Xdefaults"), "w", encoding="utf-8") as defaults:
            defaults.write(self.database)
        # On the root window, where any client may write it; and in
        # ~/.Xdefaults, which Tk and Xlib read when the root window has none.
        for place, env in (("RESOURCE_MANAGER", None), (".Xdefaults", dict(os.environ, HOME=home))):
            with self.subTest(place):
                desktop.set_root_resources(self.database if env is None else None)
                with Corvalet(env=env) as app:
                    self.assertEqual(self.drawn(app), without_database)
                    self.use_it_all(app)
                    self.assertEqual(app.error_lines(), [])
                    self.assertEqual(app.close(), 0)
                self.assertEqual(self.leaked(), [])

    def test_control_plain_tk_runs_a_validation_as_an_entry_is_made(self):
        entries = ("*Entry.textVariable: argv0\n*Entry.validate: all\n"
                   f"*Entry.validateCommand: set f [open {self.leak} a]; puts $f %P; close $f; "
                   "expr 1\n")
        home = os.path.join(self.folder, "home")
        os.mkdir(home)
        with open(os.path.join(home, ".Xdefaults"), "w", encoding="utf-8") as defaults:
            defaults.write(entries)
        for place, env in (("RESOURCE_MANAGER", None), (".Xdefaults", dict(os.environ, HOME=home))):
            with self.subTest(place):
                desktop.set_root_resources(entries if env is None else None)
                os.unlink(self.leak) if os.path.exists(self.leak) else None
                with desktop.plain_tk(env=env):
                    # The script ran before any key was pressed, with the
                    # variable's value: it could as well read every password.
                    desktop.wait_for(self.leaked, what="the script to run")

    def test_control_plain_tk_waits_for_ever_on_a_bitmap(self):
        desktop.set_root_resources("*Label.bitmap: @/dev/ptmx\n")
        plain = desktop.plain_tk()
        self.addCleanup(plain.kill)

        def reading_ptmx():
            for fd in os.listdir(f"/proc/{plain.process.pid}/fd"):
                try:
                    if os.readlink(f"/proc/{plain.process.pid}/fd/{fd}") == "/dev/ptmx":
                        return True
                except OSError:
                    pass
            return False

        desktop.wait_for(reading_ptmx, what="wish to open /dev/ptmx")
        self.assertIsNone(plain.process.poll())
        self.assertEqual(desktop.windows_named("Corvalet"), [])

    def test_control_plain_tk_gives_way_to_a_look_out_of_bounds(self):
        # A size out of all measure and a colour that does not exist end
        # plain Tk. So does a density out of all measure as Xft draws the
        # first glyphs, on the Tks met so far (8.6.13 to 8.6.18, as Debian
        # builds them); a Tk that outlives it must draw its window otherwise
        # than without it.
        desktop.set_root_resources(None)
        with desktop.plain_tk() as plain:
            without_database = self.drawn(plain)
        for entry, said in (("*highlightThickness: 40000", "BadValue"),
                            ("Xft.dpi: 100000", "BadValue"),
                            ("*background: nonsense", 'unknown color name "nonsense"')):
            with self.subTest(entry):
                desktop.set_root_resources(entry + "\n")
                plain = desktop.plain_tk()
                self.addCleanup(plain.kill)

                def ended_or_drawn():
                    if plain.process.poll() is not None:
                        return "ended"
                    if entry.startswith("Xft."):
                        try:
                            window = desktop.windows_named("Corvalet")[0]
                            return desktop.shown(desktop.children(window)[0][0])
                        except (IndexError, subprocess.CalledProcessError, XError):
                            return None  # not there yet, or gone as it was read
                    return None

                # However long the machine's load makes Tk take to end.
                outcome = desktop.wait_for_settled(ended_or_drawn, timeout=desktop.BUDGET,
                                                   what="plain Tk to end or draw")
                if outcome == "ended":
                    self.assertNotEqual(plain.process.wait(), 0)
                    self.assertIn(said, "\n".join(plain.error_lines()))
                else:
                    self.assertTrue(outcome != without_database,
                                    "plain Tk outlived the entry, and drew as without it")


class CodeBesideTheBinary(unittest.TestCase):
    """A build in a shared folder, or a start from a downloaded one: whoever
    can write there plants Tcl in lib/, next to the binary's folder or in the
    working directory, where Tcl looks for auto-loaded commands (tclIndex),
    packages (pkgIndex.tcl one folder down) and modules (tcl8/8.6/*.tm)."""

    PLANTS = ("tclIndex", "pkgIndex", "module")

    def plant(self):
        """Plants the code in lib/ of a new folder; returns the folder."""
        tree = temporary_folder(self)
        self.marks = os.path.join(tree, "marks")
        lib = os.path.join(tree, "lib")
        for path, header, name in (
                ("tclIndex", "# Tcl autoload index file, version 2.0\n", "tclIndex"),
                ("x/pkgIndex.tcl", "", "pkgIndex"),
                ("tcl8/8.6/msgcat-99.0.tm", "", "module")):
            os.makedirs(os.path.dirname(os.path.join(lib, path)), exist_ok=True)
            with open(os.path.join(lib, path), "w", encoding="ascii") as planted:
                # In a scope of its own: a tclIndex runs inside Tcl's auto_load.
                mark = f"set c [open {self.marks} a]; puts $c {name}; close $c"
                planted.write(f"{header}apply {{{{}} {{{mark}}}}}\n")
        os.makedirs(os.path.join(tree, "build"))
        shutil.copy(os.path.join(desktop.REPO, "icon.ico"), tree)
        return tree

    def planted_code_that_ran(self):
        return set(marks(self.marks))

    def test_the_program_loads_none_of_it(self):
        # Beside the binary; and with the user's TCLLIBPATH naming a folder
        # whose name lib's extends, or naming lib relative to the working
        # directory that holds it.
        tree = self.plant()
        beside = shutil.copy(desktop.PROGRAM, os.path.join(tree, "build"))
        for name, program, path, cwd in (
                ("beside the binary", beside, None, desktop.REPO),
                ("TCLLIBPATH of a name that lib extends", beside, os.path.join(tree, "li"),
                 desktop.REPO),
                ("TCLLIBPATH relative to the working directory", desktop.PROGRAM, "lib", tree)):
            with self.subTest(name):
                env = dict(os.environ, TCLLIBPATH=path) if path else None
                with Corvalet(program=program, cwd=cwd, env=env) as app:
                    self.assertTrue(app.icon_set())  # a package was loaded
                    app.click(COPY_BUTTON)  # and a command auto-loaded, for the box
                    app.dismiss("Copy Error")
                    self.assertEqual(app.error_lines(), [])
                self.assertEqual(self.planted_code_that_ran(), set())

    def test_control_plain_tk_runs_all_of_it(self):
        tree = self.plant()
        wish = shutil.copy(desktop.WISH, os.path.join(tree, "build"))
        with desktop.plain_tk(program=wish):
            desktop.wait_for(lambda: self.planted_code_that_ran() == set(self.PLANTS),
                             what="the planted code to run")

    def test_control_plain_tk_runs_it_from_a_relative_tcllibpath(self):
        tree = self.plant()
        with desktop.plain_tk(cwd=tree, env=dict(os.environ, TCLLIBPATH="lib")):
            desktop.wait_for(lambda: {"tclIndex", "pkgIndex"} <= self.planted_code_that_ran(),
                             what="the planted code to run")


class LibraryFolders(unittest.TestCase):
    """TCL_LIBRARY and TK_LIBRARY name the folders of Tcl's and Tk's own
    start-up scripts, FONTCONFIG_PATH fontconfig's configuration and
    XCOMPOSEFILE Xlib's compose sequences. Whoever can write the working
    directory plants an init.tcl and a tk.tcl there, and in a folder of it,
    a fonts.conf that makes every font 60 pixels tall, and a compose file
    that turns 1 and 2 typed into 99, for a value that is empty or relative
    to lead to."""

    FONTS_CONF = ("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                  "  <include>/etc/fonts/fonts.conf</include>\n"
                  "  <match target=\"font\"><edit name=\"pixelsize\" mode=\"assign\">"
                  "<double>60</double></edit></match>\n</fontconfig>\n")

    VALUES = (("TK_LIBRARY", ""), ("TK_LIBRARY", "."), ("TK_LIBRARY", "planted"),
              ("TCL_LIBRARY", "."), ("TCL_LIBRARY", "planted"))

    def setUp(self):
        self.folder = temporary_folder(self)
        self.marks = os.path.join(self.folder, "marks")
        for where in (self.folder, os.path.join(self.folder, "planted")):
            os.makedirs(where, exist_ok=True)
            for script in ("init.tcl", "tk.tcl"):
                with open(os.path.join(where, script), "w", encoding="ascii") as planted:
                    planted.write(f"set c [open {self.marks} a]; puts $c {script}; close $c\n")
        shutil.copy(os.path.join(desktop.REPO, "icon.ico"), self.folder)
        os.mkdir(os.path.join(self.folder, "fontconfig"))
        with open(os.path.join(self.folder, "fontconfig", "fonts.conf"), "w",
                  encoding="ascii") as planted:
            planted.write(self.FONTS_CONF)
        with open(os.path.join(self.folder, "compose"), "w", encoding="ascii") as planted:
            planted.write('<1> <2> : "99"\n')

    def planted_code_that_ran(self):
        return marks(self.marks)

    def font_and_keys(self, start):
        """The window as drawn, and what typing 12 into the count field
        gives, for a run of `start`(cwd=..., env=...) from the working
        directory with a relative FONTCONFIG_PATH and XCOMPOSEFILE."""
        env = dict(os.environ, FONTCONFIG_PATH="fontconfig", XCOMPOSEFILE="compose")
        with start(cwd=self.folder, env=env) as app:
            desktop.point_at(1000, 700)
            drawn = desktop.wait_for_settled(lambda: desktop.shown(app.client),
                                             what="the window drawn")
            app.type_into(COUNT_FIELD, "12")
            return drawn, app.field_text(COUNT_FIELD)

    def drawn_as_usual(self):
        with desktop.plain_tk() as plain:
            desktop.point_at(1000, 700)
            return desktop.wait_for_settled(lambda: desktop.shown(plain.client),
                                            what="the window drawn")

    def test_the_program_reads_neither_fonts_conf_nor_compose_file(self):
        self.assertEqual(self.font_and_keys(Corvalet), (self.drawn_as_usual(), "12"))

    def test_control_plain_tk_draws_and_types_as_they_say(self):
        drawn, typed = self.font_and_keys(desktop.plain_tk)
        self.assertNotEqual(drawn, self.drawn_as_usual())
        self.assertEqual(typed, "99")

    def test_the_program_reads_none_of_them_and_starts_as_usual(self):
        for name, value in self.VALUES:
            with self.subTest(f"{name}={value!r}"):
                with Corvalet(cwd=self.folder, env=dict(os.environ, **{name: value})) as app:
                    self.assertTrue(app.icon_set())
                    app.click(COPY_BUTTON)  # a command of Tk's library, auto-loaded
                    app.dismiss("Copy Error")
                    self.assertEqual(app.error_lines(), [])
                self.assertEqual(self.planted_code_that_ran(), [])

    def test_an_absolute_folder_stays_the_users_choice(self):
        # The user's own copy of Tk's library, which says that it was read.
        library = desktop.run(desktop.WISH, input="puts $tk_library; exit\n").stdout.strip()
        own = shutil.copytree(library, os.path.join(self.folder, "own-tk"))
        with open(os.path.join(own, "tk.tcl"), "a", encoding="utf-8") as script:
            script.write(f"set c [open {self.marks} a]; puts $c own; close $c\n")
        with Corvalet(env=dict(os.environ, TK_LIBRARY=own)) as app:
            self.assertEqual(self.planted_code_that_ran(), ["own"])
            self.assertEqual(app.error_lines(), [])

    def test_control_plain_tk_runs_the_planted_script(self):
        for name, value in self.VALUES:
            with self.subTest(f"{name}={value!r}"):
                os.unlink(self.marks) if os.path.exists(self.marks) else None
                plain = desktop.plain_tk(cwd=self.folder, env=dict(os.environ, **{name: value}))
                self.addCleanup(plain.kill)
                desktop.wait_for(self.planted_code_that_ran, what="the planted script to run")
                plain.kill()


class PrimarySelection(unittest.TestCase):
    """Selecting the password puts it on PRIMARY, which clipboard managers
    may keep in their history unless it carries the password hint."""

    def select_password(self, app):
        app.replace_text(OUTPUT_FIELD, SECRET)
        desktop.own_selection("<not selected>", "primary")
        owner = desktop.selection_owner("PRIMARY")
        app.click(OUTPUT_FIELD, repeat=3)
        desktop.wait_for(lambda: desktop.selection_owner("PRIMARY") not in (0, owner),
                         what="the password to be selected")
        return desktop.clipboard_targets("primary")

    def test_the_program_offers_the_hint_and_the_selection_still_pastes(self):
        with Corvalet() as app:
            self.assertIn("x-kde-passwordManagerHint", self.select_password(app))
            self.assertEqual(desktop.selection_bytes("primary", "x-kde-passwordManagerHint"),
                             b"secret")
            self.assertEqual(desktop.clipboard("primary"), SECRET)
            # A middle click pastes PRIMARY, here into the count field.
            desktop.point_at(*app.screen_point(COUNT_FIELD))
            desktop.run("xdotool", "click", "2")
            self.assertEqual(app.field_text(COUNT_FIELD), SECRET)

    def test_control_plain_tk_offers_no_hint(self):
        with desktop.plain_tk() as plain:
            targets = self.select_password(plain)
            self.assertIn("UTF8_STRING", targets)
            self.assertNotIn("x-kde-passwordManagerHint", targets)


class ForgedInput(unittest.TestCase):
    """Another client sends the program's windows input with XSendEvent, as
    any client may: a triple click on the password field, which selects it
    for the sender to read as PRIMARY; a click on Copy, which puts it on the
    clipboard; a key typed into the field."""

    @staticmethod
    def forge(window, *events):
        """Sends `window` the events, each (kind, detail), as the attacker:
        kinds "enter", "press" and "release" of a button, "key" pressed and
        released; (5, 5) in the window, at times a few milliseconds apart."""
        x = display.Display()
        try:
            target = x.create_resource_object("window", window)
            root = x.screen().root
            common = dict(root=root, window=target, child=X.NONE, root_x=5, root_y=5, event_x=5,
                          event_y=5)
            for step, (kind, detail) in enumerate(events):
                time = 1000 + 20 * step
                if kind == "enter":
                    sent = [protocol.event.EnterNotify(time=time, state=0, mode=X.NotifyNormal,
                                                       detail=X.NotifyAncestor, flags=3, **common)]
                elif kind == "key":
                    sent = [kind_(time=time, state=0, same_screen=1, detail=detail, **common)
                            for kind_ in (protocol.event.KeyPress, protocol.event.KeyRelease)]
                else:
                    event = (protocol.event.ButtonPress if kind == "press"
                             else protocol.event.ButtonRelease)
                    sent = [event(time=time, same_screen=1, detail=detail,
                                  state=X.Button1Mask if kind == "release" else 0, **common)]
                for event in sent:
                    target.send_event(event, event_mask=X.NoEventMask)  # to the window's maker
            x.sync()
        finally:
            x.close()

    def attack(self, app):
        """Returns what the attacker got: the password field's text after a
        forged key, then the PRIMARY selection and the clipboard."""
        app.replace_text(OUTPUT_FIELD, SECRET)
        desktop.own_selection("<the attacker's>", "primary")
        desktop.own_selection("<the attacker's>", "clipboard")
        windows = {(x, y): window for window, x, y, _, _ in desktop.children(app.client)}
        x = display.Display()
        key = x.keysym_to_keycode(XK.string_to_keysym("z"))
        x.close()
        self.forge(windows[OUTPUT_FIELD], ("key", key))  # the field has the focus
        self.forge(windows[OUTPUT_FIELD], *[("press", 1), ("release", 1)] * 3)
        self.forge(windows[COPY_BUTTON], ("enter", 0), ("press", 1), ("release", 1))
        # Once the program has handled all of them, whatever they claimed is
        # claimed already.
        desktop.round_trip(app.window)
        got = desktop.clipboard("primary"), desktop.clipboard()
        if got[1] != "<the attacker's>":  # the forged Copy went through: its box comes
            app.dismiss("Password Copied!")
        return (app.field_text(OUTPUT_FIELD), *got)

    def test_the_program_ignores_it(self):
        with Corvalet() as app:
            self.assertEqual(self.attack(app), (SECRET, "<the attacker's>", "<the attacker's>"))
            self.assertEqual(app.boxes(), [])
            # Input from the devices, through XTEST here, goes on as before.
            app.click(COPY_BUTTON)
            app.dismiss("Password Copied!")
            self.assertEqual(desktop.clipboard(), SECRET)

    def test_control_plain_tk_obeys_it(self):
        with desktop.plain_tk() as plain:
            self.assertEqual(self.attack(plain), (SECRET + "z",) * 3)

    @staticmethod
    def drag_over_the_password(app, forged=True):
        """Holds button 1 down at the left end of the password field, through
        XTEST as a person does, while the attacker sends the field motion
        with the button held, across to its right end (or, but for
        `forged`, the pointer is moved so through XTEST); returns PRIMARY
        once the program has handled it all."""
        app.replace_text(OUTPUT_FIELD, SECRET)
        desktop.own_selection("<the attacker's>", "primary")
        field, x, y, width, height = next(c for c in desktop.children(app.client)
                                          if c[1:3] == app.places[OUTPUT_FIELD])
        origin_x, origin_y, _, _ = desktop.geometry(app.client)
        desktop.point_at(origin_x + x + 4, origin_y + y + height // 2)
        desktop.run("xdotool", "mousedown", "1")
        try:
            if forged:
                connection = display.Display()
                try:
                    target = connection.create_resource_object("window", field)
                    for at in range(8, width, 16):
                        target.send_event(protocol.event.MotionNotify(
                            time=X.CurrentTime, detail=X.NotifyNormal,
                            root=connection.screen().root, window=target, child=X.NONE,
                            root_x=origin_x + x + at, root_y=origin_y + y + height // 2,
                            event_x=at, event_y=height // 2, state=X.Button1Mask,
                            same_screen=1), event_mask=X.NoEventMask)
                    connection.sync()
                finally:
                    connection.close()
            else:
                desktop.point_at(origin_x + x + width - 4, origin_y + y + height // 2)
            desktop.round_trip(app.window)
        finally:
            desktop.run("xdotool", "mouseup", "1")
        desktop.round_trip(app.window)
        return desktop.clipboard("primary")

    def test_the_program_ignores_forged_motion_and_follows_the_pointer(self):
        with Corvalet() as app:
            self.assertEqual(self.drag_over_the_password(app), "<the attacker's>")
            self.assertEqual(self.drag_over_the_password(app, forged=False), SECRET)

    def test_control_plain_tk_selects_as_forged_motion_drags(self):
        with desktop.plain_tk() as plain:
            selected = self.drag_over_the_password(plain)
            self.assertIn(selected, SECRET)
            self.assertGreater(len(selected), len(SECRET) // 2)

    @staticmethod
    def unmap_then_copy(app):
        """Sends the window a forged UnmapNotify, as if it were gone from the
        screen, then clicks Copy as a person does; returns the clipboard."""
        app.replace_text(OUTPUT_FIELD, SECRET)
        desktop.own_selection("<the attacker's>", "clipboard")
        x = display.Display()
        try:
            window = x.create_resource_object("window", app.window)
            window.send_event(protocol.event.UnmapNotify(window=window, event=window,
                                                         from_configure=0),
                              event_mask=X.StructureNotifyMask)
            x.sync()
        finally:
            x.close()
        desktop.round_trip(app.window)
        app.click(COPY_BUTTON)
        desktop.round_trip(app.window)
        copied = desktop.clipboard()
        if copied != "<the attacker's>":  # the click went through: its box comes
            app.dismiss("Password Copied!")
        return copied

    def test_the_program_stays_awake_to_a_forged_unmap(self):
        with Corvalet() as app:
            self.assertEqual(self.unmap_then_copy(app), SECRET)

    def test_control_plain_tk_goes_deaf_at_a_forged_unmap(self):
        with desktop.plain_tk() as plain:
            self.assertEqual(self.unmap_then_copy(plain), "<the attacker's>")


class ForgedConfigure(unittest.TestCase):
    """Another client sends the window a ConfigureNotify, as a window manager
    sends one when it moves the window (ICCCM 4.1.5), telling a size of one
    pixel. Tk fits the window's inside to the size told, and no click or key
    reaches a field any more."""

    @staticmethod
    def configure(window, x, y, width, height):
        """Sends `window` a ConfigureNotify that tells it lies at (x, y) on the
        screen, `width` by `height`."""
        connection = display.Display()
        try:
            target = connection.create_resource_object("window", window)
            target.send_event(protocol.event.ConfigureNotify(
                window=target, event=target, above_sibling=X.NONE, x=x, y=y, width=width,
                height=height, border_width=0, override=0), event_mask=X.StructureNotifyMask)
            connection.sync()
        finally:
            connection.close()

    def shrink(self, app):
        """Tells the window it is one pixel, where it stands; returns its
        inside's size once the program has handled it."""
        x, y, _, _ = desktop.geometry(app.window)
        self.configure(app.window, x, y, 1, 1)
        desktop.round_trip(app.window)
        return desktop.geometry(app.client)[2:]

    def test_the_program_keeps_its_size_and_the_place_it_is_told(self):
        with Corvalet() as app:
            self.assertEqual(self.shrink(app), desktop.SIZE)
            app.type_into(COUNT_FIELD, "12")
            self.assertEqual(app.field_text(COUNT_FIELD), "12")
            # A move, as a window manager tells it: a box is then placed over
            # the window where it was told to be, centred (tk::PlaceWindow).
            self.configure(app.window, 300, 250, *desktop.SIZE)
            desktop.round_trip(app.window)
            app.click(CLEAR_BUTTON)
            app.click(COPY_BUTTON)
            box = desktop.geometry(app.box("Copy Error")[0])
            width, height = desktop.SIZE
            self.assertEqual(box[:2], (300 + (width - box[2]) // 2, 250 + (height - box[3]) // 2))
            app.dismiss("Copy Error")

    def test_control_plain_tk_shrinks_to_one_pixel(self):
        with desktop.plain_tk() as plain:
            self.assertEqual(self.shrink(plain), (1, 1))


def eight_bit_icon(*images):
    """The bytes of an icon file of 16-by-16 images of 8 bits a pixel, each
    given as (its colour table, (red, green, blue) each, and the index of
    every pixel), all opaque."""
    header = struct.pack("<HHH", 0, 1, len(images))
    bodies = []
    for table, indexes in images:
        body = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 8, 0, 0, 0, 0, len(table), 0)
        body += b"".join(bytes((b, g, r, 0)) for r, g, b in table)
        body += bytes(indexes)  # 16 rows of 16 bytes, each a multiple of 4
        body += bytes(16 * 4)  # the mask: every pixel shown
        bodies.append(body)
    offset = len(header) + 16 * len(images)
    for (table, _), body in zip(images, bodies):
        header += struct.pack("<BBBBHHII", 16, 16, len(table), 0, 1, 8, len(body), offset)
        offset += len(body)
    return header + b"".join(bodies)


class InputMethod(unittest.TestCase):
    """Another client passes itself off as the input method server that
    XMODIFIERS names (any client can take the selection Xlib finds the server
    by), and never answers: a program that asks waits for ever, before its
    window shows or, with the server coming later, with it deaf; and a
    server that does answer can hand on clicks of its own making."""

    def setUp(self):
        self.asked = os.path.join(temporary_folder(self), "asked")
        self.env = dict(os.environ, XMODIFIERS="@im=corvalettest")
        self.addCleanup(self.forget_servers)

    @staticmethod
    def forget_servers():
        x = display.Display()
        x.screen().root.delete_property(x.intern_atom("XIM_SERVERS"))
        x.close()

    def serve(self):
        server = subprocess.Popen(["/usr/bin/python3",
                                   os.path.join(desktop.HERE, "stalled_input_method.py"),
                                   "corvalettest", self.asked], stdout=subprocess.PIPE, text=True)
        self.addCleanup(server.stdout.close)
        self.addCleanup(server.wait, timeout=10)
        self.addCleanup(server.kill)
        self.assertEqual(server.stdout.readline(), "owned\n")

    def test_the_program_asks_no_server_and_works_with_it_there(self):
        for when in ("before the start", "after the start"):
            with self.subTest(when):
                if when == "before the start":
                    self.serve()
                with Corvalet(env=self.env) as app:
                    if when == "after the start":
                        self.serve()
                    app.replace_text(COUNT_FIELD, "12")
                    app.click(GENERATE_BUTTON)
                    desktop.wait_for(app.output_lines, what="a password")
                    self.assertEqual(len(app.field_text(OUTPUT_FIELD)), 12)
                    self.assertEqual(marks(self.asked), [])
                    self.assertEqual(app.error_lines(), [])

    def test_control_plain_tk_waits_for_the_server_for_ever(self):
        self.serve()
        plain = desktop.plain_tk(env=self.env)
        self.addCleanup(plain.kill)
        desktop.wait_for(lambda: marks(self.asked), what="wish to ask the server")
        # It is held inside Tk's start-up, before its window is made.
        self.assertIsNone(plain.process.poll())
        self.assertEqual(desktop.windows_named("Corvalet"), [])


class IconOfMemory(unittest.TestCase):
    """Whoever can write the working directory writes icon.ico: an image of
    8 bits a pixel whose colour table holds one colour while its pixels use
    every index. A reader that believes the table takes the other 255
    colours from whatever memory follows it, and the window manager, like
    every client, reads the icon off the window (_NET_WM_ICON)."""

    ONE_COLOUR = (0x12, 0x34, 0x56)
    TWO_COLOURS = ((0xAA, 0x00, 0x00), (0x00, 0xBB, 0x00))

    def setUp(self):
        self.folder = temporary_folder(self)

    def write_icon(self, *images):
        with open(os.path.join(self.folder, "icon.ico"), "wb") as icon:
            icon.write(eight_bit_icon(*images))

    @staticmethod
    def icon_colours(app):
        """The colours of every image of the window's icon, as
        (red, green, blue); None for no icon."""
        x = display.Display()
        try:
            window = x.create_resource_object("window", app.window)
            icon = window.get_full_property(x.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
        finally:
            x.close()
        if icon is None:
            return None
        values, colours = list(icon.value), set()
        while values:
            width, height = values[0], values[1]
            colours |= {((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)
                        for p in values[2:2 + width * height]}
            values = values[2 + width * height:]
        return colours

    def lying_image(self):
        return [self.ONE_COLOUR], list(range(256))

    def test_the_program_shows_only_what_the_file_holds(self):
        self.write_icon(self.lying_image())
        with Corvalet(cwd=self.folder) as app:
            self.assertIsNone(self.icon_colours(app))
            self.assertEqual(app.error_lines(),
                             ["corvalet: running without an icon: icon.ico: holds no image it "
                              "can show"])
        # Beside a sound image, the icon is that image alone.
        self.write_icon(self.lying_image(), (self.TWO_COLOURS, [0, 1] * 128))
        with Corvalet(cwd=self.folder) as app:
            self.assertEqual(self.icon_colours(app), set(self.TWO_COLOURS))
            self.assertEqual(app.error_lines(), [])

    def test_control_plain_tk_shows_colours_the_file_does_not_hold(self):
        self.write_icon(self.lying_image())
        with desktop.plain_tk(cwd=self.folder) as plain:
            colours = self.icon_colours(plain)
            self.assertIsNotNone(colours)
            self.assertGreater(colours - {self.ONE_COLOUR}, set())


class IconThatIsNoFile(unittest.TestCase):
    """Whoever can write the working directory makes icon.ico a FIFO: a
    program that opens it to read waits for a writer that never comes."""

    def setUp(self):
        self.folder = temporary_folder(self)
        self.fifo = os.path.join(self.folder, "icon.ico")
        os.mkfifo(self.fifo)

    def someone_waits_to_read_it(self):
        try:
            os.close(os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK))
            return True
        except OSError:  # ENXIO: nobody has it open for reading
            return False

    def test_the_program_starts_without_an_icon_and_says_so(self):
        with Corvalet(cwd=self.folder) as app:
            self.assertFalse(app.icon_set())
            self.assertEqual(app.error_lines(),
                             ["corvalet: running without an icon: icon.ico: not a regular file"])
            self.assertFalse(self.someone_waits_to_read_it())
            app.replace_text(COUNT_FIELD, "9")
            app.click(GENERATE_BUTTON)
            desktop.wait_for(app.output_lines, what="a password")

    def test_control_plain_tk_hangs_on_it(self):
        plain = desktop.plain_tk(cwd=self.folder)
        self.addCleanup(plain.kill)
        desktop.wait_for(self.someone_waits_to_read_it, what="wish to open the FIFO")
        self.assertEqual(desktop.windows_named("Corvalet"), [])


if __name__ == "__main__":
    unittest.main()
