"""The program against the folders it is started from. The working directory
serves icon.ico alone: whoever can write it plants a file, or a FIFO that
holds whoever opens it for ever, wherever a relative path in the
environment leads, and every library builds such paths from variables of
its own. Each attack is tried on the real program and, as a control, on the
same window as plain Tk builds it (plain_tk.tcl), which follows them."""

import ctypes
import os
import shutil
import struct
import unittest

import desktop
from desktop import COPY_BUTTON, COUNT_FIELD, GENERATE_BUTTON, Corvalet, temporary_folder

IN_OPEN = 0x20
IN_NONBLOCK = 0o4000
IN_CLOEXEC = 0o2000000


class Opens:
    """Every file and folder opened in a tree, by any process, as the kernel
    reports it (inotify): paths relative to the tree's top, in their order.
    (A FIFO shows only once its open has returned.)"""

    def __init__(self, top):
        self._libc = ctypes.CDLL(None, use_errno=True)
        self._fd = self._libc.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        self._folders = {}
        # (Walking the tree opens its folders: all are found before any is
        # watched.)
        for folder in [folder for folder, _, _ in os.walk(top)]:
            watch = self._libc.inotify_add_watch(self._fd, os.fsencode(folder), IN_OPEN)
            if watch < 0:
                raise OSError(ctypes.get_errno(), f"inotify_add_watch {folder}")
            self._folders[watch] = os.path.relpath(folder, top)
        self._seen = []

    def seen(self):
        while True:
            try:
                data = os.read(self._fd, 1 << 16)
            except BlockingIOError:
                return list(self._seen)
            while data:
                watch, _, _, length = struct.unpack_from("iIII", data)
                name = data[16:16 + length].rstrip(b"\0").decode()
                self._seen.append(os.path.normpath(os.path.join(self._folders[watch], name)))
                data = data[16 + length:]

    def close(self):
        os.close(self._fd)


def someone_waits_to_read(fifo):
    """Whether a process has `fifo` open to read, or waits in its open for a
    writer. (If one waits, this lets it go on, to an empty read.)"""
    try:
        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        return True
    except OSError:  # ENXIO: nobody has it open for reading
        return False


# A colour name, which Xlib looks up in the XCMSDB colour database; the look
# of the user's own, kept.
DATABASE = "*Entry.background: SkyBlue\n"

# Where each variable leads, relative: (the variable, its value, the file it
# leads to, relative to the same folder), for the variables by which Tcl, Tk,
# Xlib and fontconfig find their own files and the user's. (Fontconfig looks
# a relative FONTCONFIG_FILE up in its own folder, /etc/fonts, and the
# configuration an XDG_CONFIG_HOME leads to too; Xcursor reads a relative
# XCURSOR_PATH from /.)
LEADS = (
    ("TCL_LIBRARY", "planted", "planted/init.tcl"),
    ("TK_LIBRARY", "planted", "planted/tk.tcl"),
    ("FONTCONFIG_PATH", "planted", "planted/fonts.conf"),
    ("FONTCONFIG_SYSROOT", "planted", "planted/etc/fonts/fonts.conf"),
    ("XLOCALEDIR", "planted", "planted/locale.alias"),
    ("XCOMPOSEFILE", "planted/compose", "planted/compose"),
    ("XCMSDB", "planted/xcmsdb", "planted/xcmsdb"),
    ("XKEYSYMDB", "planted/keysymdb", "planted/keysymdb"),
    ("XAUTHORITY", "planted/xauthority", "planted/xauthority"),
    # Fontconfig's folder of the user's fonts, whose every file FreeType
    # parses.
    ("XDG_DATA_HOME", "planted", "planted/fonts/planted.ttf"),
    # Xlib's ~/.Xauthority, where XAUTHORITY is not set.
    ("HOME", "planted", "planted/.Xauthority"),
)
VARIABLES = {name for name, _, _ in LEADS} | {"FONTCONFIG_FILE", "XCURSOR_PATH"}


def environment(name, value):
    """The tests' environment with `name` set to `value`, and without any
    other of the variables tried (HOME, which the tests need, but for its
    own case)."""
    env = {k: v for k, v in os.environ.items() if k not in VARIABLES - {"HOME"}}
    return dict(env, **{name: value})


def plant(folder, lead, kind="a file"):
    """Plants `kind`, "a FIFO" or "a file", at `lead` in `folder`; returns
    its path."""
    path = os.path.join(folder, lead)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if kind == "a FIFO":
        os.mkfifo(path)
    else:
        with open(path, "w", encoding="ascii") as planted:
            planted.write("planted\n")
    return path


class PlantedInTheWorkingDirectory(unittest.TestCase):
    """Whoever can write the working directory plants, where each variable
    leads when it is relative, a FIFO or a file: a program that opens the
    FIFO waits for a writer that never comes, one that opens the file reads
    whatever was planted (a script, a configuration, a font, keys, a
    colour)."""

    def setUp(self):
        desktop.set_root_resources(DATABASE)
        self.addCleanup(desktop.set_root_resources, None)

    def working_directory(self, lead, kind):
        """A new working directory with icon.ico and `kind` planted at
        `lead`; returns it, the path planted and a watch on it all."""
        folder = temporary_folder(self)
        shutil.copy(os.path.join(desktop.REPO, "icon.ico"), folder)
        path = plant(folder, lead, kind)
        opens = Opens(folder)
        self.addCleanup(opens.close)
        return folder, path, opens

    def test_the_program_reads_nothing_there_but_the_icon(self):
        for name, value, lead in LEADS:
            for kind in ("a FIFO", "a file"):
                with self.subTest(f"{name}={value}, {kind}"):
                    folder, path, opens = self.working_directory(lead, kind)
                    with Corvalet(cwd=folder, env=environment(name, value)) as app:
                        self.assertTrue(app.icon_set())
                        app.type_into(COUNT_FIELD, "12")
                        app.click(GENERATE_BUTTON)
                        desktop.wait_for(app.output_lines, what="a password")
                        app.click(COPY_BUTTON)
                        app.dismiss("Password Copied!")
                        self.assertEqual(len(desktop.clipboard()), 12)
                        self.assertEqual(opens.seen(), ["icon.ico"])
                        if kind == "a FIFO":
                            self.assertFalse(someone_waits_to_read(path))
                        self.assertEqual(app.error_lines(), [])

    def test_control_plain_tk_waits_on_each_fifo_and_reads_each_file(self):
        for name, value, lead in LEADS:
            for kind in ("a FIFO", "a file"):
                with self.subTest(f"{name}={value}, {kind}"):
                    folder, path, opens = self.working_directory(lead, kind)
                    plain = desktop.plain_tk(cwd=folder, env=environment(name, value))
                    self.addCleanup(plain.kill)
                    if kind == "a FIFO":
                        desktop.wait_for(lambda: someone_waits_to_read(path),
                                         what=f"wish to wait on {lead}")
                    else:
                        desktop.wait_for(lambda: lead in opens.seen(),
                                         what=f"wish to read {lead}")
                    plain.kill()


class RelativeLibraryPaths(unittest.TestCase):
    """A relative path in a variable by which a library finds its own files
    leads, from the program's working directory, /, to a place nobody named:
    here a folder of /tmp, where a file is planted. The program drops such a
    path and uses the system's own files."""

    # Those of LEADS, and Xcursor's cursor themes, at start-up the default
    # theme's. (Xcursor reads a relative path from / wherever it is started.)
    LEADS = tuple(lead for lead in LEADS if lead[0] not in ("XAUTHORITY", "XDG_DATA_HOME", "HOME"))
    LEADS += (("XCURSOR_PATH", "planted", "planted/default/index.theme"),)

    def setUp(self):
        desktop.set_root_resources(DATABASE)
        self.addCleanup(desktop.set_root_resources, None)

    def planted(self, value, lead):
        """Plants a file at `lead` in a new folder; returns `value`, a path in
        that folder, relative to /, and a watch on the folder."""
        folder = temporary_folder(self)
        plant(folder, lead)
        opens = Opens(folder)
        self.addCleanup(opens.close)
        return os.path.relpath(os.path.join(folder, value), "/"), opens

    def test_the_program_reads_none_of_them(self):
        for name, value, lead in self.LEADS:
            with self.subTest(name):
                value, opens = self.planted(value, lead)
                with Corvalet(env=environment(name, value)) as app:
                    self.assertTrue(app.icon_set())
                    app.click(COPY_BUTTON)
                    app.dismiss("Copy Error")
                    self.assertEqual(opens.seen(), [])
                    self.assertEqual(app.error_lines(), [])

    def test_control_plain_tk_started_from_the_root_reads_each(self):
        for name, value, lead in self.LEADS:
            with self.subTest(name):
                value, opens = self.planted(value, lead)
                plain = desktop.plain_tk(cwd="/", env=environment(name, value))
                self.addCleanup(plain.kill)
                desktop.wait_for(lambda: lead in opens.seen(), what=f"wish to open {lead}")
                plain.kill()

    def test_the_program_starts_as_usual_with_a_relative_fontconfig_file(self):
        # Fontconfig looks it up in its own folder, where it is not, and goes
        # without any configuration.
        with Corvalet(env=environment("FONTCONFIG_FILE", "planted/fonts.conf")) as app:
            app.click(COPY_BUTTON)
            app.dismiss("Copy Error")
            self.assertEqual(app.error_lines(), [])

    def test_control_plain_tk_goes_without_a_font_configuration(self):
        with desktop.plain_tk(env=environment("FONTCONFIG_FILE", "planted/fonts.conf")) as plain:
            self.assertEqual(plain.error_lines(),
                             ["Fontconfig error: Cannot load default config file: No such file: "
                              "(null)"])

if __name__ == "__main__":
    unittest.main()
