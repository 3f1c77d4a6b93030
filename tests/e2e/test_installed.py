"""The program as its Debian package installs it: the files in their places,
a start from the menu as a desktop makes it, the desktop entry and metainfo
as their validators read them, and the manual page.

By default this tests the system's own install under /, as Debian's CI runs it
(debian/tests); CORVALET_ROOT, or a subclass's `root`, names another tree in
which the package is unpacked (test_package)."""

import configparser
import os
import re
import shlex
import shutil
import unittest

import desktop

APP_ID = "org.corvalet.Corvalet"


class Installed(unittest.TestCase):
    root = os.environ.get("CORVALET_ROOT", "/")

    def path(self, *parts):
        """A path of the install, such as "/usr/bin/corvalet", in the tree."""
        return os.path.join(self.root, *(part.lstrip("/") for part in parts))

    def entry(self):
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(self.path(f"/usr/share/applications/{APP_ID}.desktop"), encoding="utf-8")
        return parser["Desktop Entry"]

    def test_holds_the_program_its_icons_entry_metainfo_manual_and_copyright(self):
        for part in ("/usr/bin/corvalet", "/usr/share/corvalet/icon.ico",
                     f"/usr/share/applications/{APP_ID}.desktop",
                     f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
                     "/usr/share/man/man1/corvalet.1.gz", "/usr/share/doc/corvalet/copyright",
                     "/usr/share/doc/corvalet/changelog.gz",
                     *(f"/usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (16, 32, 48))):
            with self.subTest(part):
                self.assertTrue(os.path.isfile(self.path(part)))
        self.assertTrue(os.access(self.path("/usr/bin/corvalet"), os.X_OK))

    def test_the_program_names_the_accessibility_module_it_was_installed_with(self):
        with open(self.path("/usr/bin/corvalet"), "rb") as binary:
            named = re.findall(rb"/usr/lib/[a-z0-9_-]+/corvalet/accessibility\.so", binary.read())
        self.assertEqual(len(set(named)), 1, named)
        self.assertTrue(os.path.isfile(self.path(named[0].decode())))

    def test_started_from_its_desktop_entry_it_shows_its_icon(self):
        # As a desktop's launcher does: the Exec line without its field
        # codes, found on the PATH, in the working directory named by Path.
        fields = self.entry()
        command = [word for word in shlex.split(fields["Exec"]) if not re.fullmatch("%.", word)]
        search = os.pathsep.join([self.path("/usr/bin"), os.environ.get("PATH", os.defpath)])
        self.assertEqual(shutil.which(fields["TryExec"], path=search),
                         self.path("/usr/bin/corvalet"))
        program = shutil.which(command[0], path=search)
        with desktop.Corvalet(cwd=self.path(fields["Path"]), program=program,
                              args=command[1:]) as app:
            self.assertTrue(app.icon_set())
            self.assertEqual(app.error_lines(), [])
            wm_class = desktop.run("xprop", "-id", str(app.window), "WM_CLASS").stdout
            self.assertIn(f'"corvalet", "{fields["StartupWMClass"]}"', wm_class)
            self.assertEqual(app.close(), 0)

    def test_desktop_entry_and_metainfo_validate(self):
        desktop.run("desktop-file-validate", self.path(f"/usr/share/applications/{APP_ID}.desktop"))
        fields = self.entry()
        self.assertEqual(fields["Terminal"], "false")
        self.assertEqual(fields["Categories"], "Utility;Security;")
        self.assertEqual(fields["Path"], "/usr/share/corvalet")
        self.assertEqual(fields["Icon"], APP_ID)
        # The project has no homepage to name: AppStream 1.0 warns of that,
        # and that warning alone is accepted (see debian/, the lintian
        # override).
        result = desktop.run("appstreamcli", "validate", "--no-net",
                             self.path(f"/usr/share/metainfo/{APP_ID}.metainfo.xml"), check=False)
        findings = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
        self.assertIn(findings, ([], [f"W: {APP_ID}:~: url-homepage-missing"]), result.stdout)
        self.assertEqual(result.returncode, 3 if findings else 0, result.stdout)

    def test_manual_page_renders_without_warnings(self):
        # Installed, man finds the page by its name; unpacked, by its file.
        page = ["corvalet"] if self.root == "/" else ["-l", self.path("/usr/share/man/man1/corvalet.1.gz")]
        result = desktop.run("man", "--warnings", *page, check=True)
        self.assertEqual(result.stderr, "")
        self.assertIn("6.51", result.stdout)


if __name__ == "__main__":
    unittest.main()
