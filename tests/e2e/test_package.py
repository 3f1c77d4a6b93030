"""The Debian package: what Debian's checker says of it, whether every build
of a commit makes it the same, and the package unpacked and started as a
desktop would start it."""

import configparser
import glob
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import desktop

BUILD = os.environ.get("CORVALET_BUILD_DIR", os.path.join(desktop.REPO, "build"))
APP_ID = "org.corvalet.Corvalet"


def make_package(build, out, env=None, umask=None):
    """Runs cpack in the build folder `build`; returns the .deb it wrote."""
    subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=build, check=True, capture_output=True,
                   timeout=300, env=env, preexec_fn=(lambda: os.umask(umask)) if umask else None)
    (deb,) = glob.glob(os.path.join(out, "corvalet_*.deb"))
    return deb


def copy_of_the_source(folder):
    """The source as it stands, with its git history, copied into `folder`."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=desktop.REPO, check=True, capture_output=True).stdout
    for path in filter(None, listed.decode().split("\0")):
        if os.path.exists(os.path.join(desktop.REPO, path)):
            os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
            shutil.copy2(os.path.join(desktop.REPO, path), os.path.join(folder, path))
    shutil.copytree(os.path.join(desktop.REPO, ".git"), os.path.join(folder, ".git"), symlinks=True)
    return folder


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._work = tempfile.TemporaryDirectory()
        cls.deb = make_package(BUILD, cls._work.name)
        cls.root = os.path.join(cls._work.name, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls._work.cleanup()

    def path(self, *parts):
        return os.path.join(self.root, "usr", *parts)

    def test_holds_the_program_its_icons_entry_metainfo_manual_and_copyright(self):
        for part in ("bin/corvalet", "share/corvalet/icon.ico",
                     f"share/applications/{APP_ID}.desktop",
                     f"share/metainfo/{APP_ID}.metainfo.xml", "share/man/man1/corvalet.1.gz",
                     "share/doc/corvalet/copyright", "share/doc/corvalet/changelog.gz",
                     *(f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (16, 32, 48))):
            with self.subTest(part):
                self.assertTrue(os.path.isfile(self.path(part)))

    def test_depends_on_the_linked_libraries_and_the_ico_reader(self):
        depends = desktop.run("dpkg-deb", "-f", self.deb, "Depends").stdout
        names = {d.strip().split(" ")[0] for d in depends.split(",")}
        self.assertLessEqual({"libtk-img", "libtk8.6", "libtcl8.6", "libc6"}, names)
        # ICU's data is built in as tables: the program does not load ICU.
        self.assertFalse(any(n.startswith("libicu") for n in names), names)

    def test_desktop_entry_and_metainfo_validate(self):
        entry = self.path("share/applications", f"{APP_ID}.desktop")
        desktop.run("desktop-file-validate", entry)
        # The project has no homepage to name: AppStream 1.0 warns of that,
        # and that warning alone is accepted (see the lintian override).
        result = desktop.run("appstreamcli", "validate", "--no-net",
                             self.path("share/metainfo", f"{APP_ID}.metainfo.xml"), check=False)
        findings = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
        self.assertIn(findings, ([], [f"W: {APP_ID}:~: url-homepage-missing"]), result.stdout)
        self.assertEqual(result.returncode, 3 if findings else 0, result.stdout)
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(entry)
        fields = parser["Desktop Entry"]
        self.assertEqual(fields["Terminal"], "false")
        self.assertEqual(fields["Categories"], "Utility;Security;")
        self.assertEqual(fields["TryExec"], "corvalet")
        self.assertEqual(fields["Path"], "/usr/share/corvalet")
        self.assertEqual(fields["StartupWMClass"], "Corvalet")
        self.assertEqual(fields["Icon"], APP_ID)

    def test_debians_checker_finds_no_error_and_no_warning(self):
        result = subprocess.run(["lintian", "--tag-display-limit", "0", self.deb],
                                capture_output=True, text=True, timeout=300, check=False)
        findings = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
        self.assertEqual(findings, [])
        self.assertIn(result.returncode, (0, 1), result.stderr)  # 1 only for findings

    def test_every_build_of_the_commit_makes_the_same_package(self):
        # Two more builds, each from a copy of the source in a folder of its
        # own, later, under another umask and time zone; all three must be
        # the same, byte for byte.
        packages = [self.deb]
        for name, umask, zone in (("first", 0o022, "UTC"), ("second-build", 0o002, "Asia/Tokyo")):
            folder = copy_of_the_source(os.path.join(self._work.name, name))
            env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
            env["TZ"] = zone
            build = os.path.join(folder, "out")
            subprocess.run(["cmake", "-S", folder, "-B", build, "-G", "Ninja",
                            "-DCORVALET_BUILD_TESTS=OFF"], check=True, capture_output=True,
                           timeout=300, env=env)
            subprocess.run(["cmake", "--build", build], check=True, capture_output=True,
                           timeout=900, env=env)
            packages.append(make_package(build, os.path.join(folder, "deb"), env, umask))
        digests = []
        for deb in packages:
            with open(deb, "rb") as package:
                digests.append(hashlib.sha256(package.read()).hexdigest())
        self.assertEqual(digests, [digests[0]] * 3)

    def test_manual_page_renders_without_warnings(self):
        result = desktop.run("man", "--warnings", "-l", self.path("share/man/man1/corvalet.1.gz"),
                             check=True)
        self.assertEqual(result.stderr, "")
        self.assertIn("6.51", result.stdout)

    def test_binary_is_hardened(self):
        binary = self.path("bin/corvalet")
        header = desktop.run("readelf", "-hdlW", binary).stdout
        self.assertIn("DYN (Position-Independent Executable file)", header)
        self.assertIn("GNU_RELRO", header)
        self.assertIn("BIND_NOW", header)
        # _FORTIFY_SOURCE: a call of a checked libc function. Level 2 leaves
        # no mark of its own here: it differs from level 1 only for printf's
        # %n and for copies into a member of a larger object, and the program
        # has neither, so both levels compile it to the same bytes.
        symbols = desktop.run("readelf", "--dyn-syms", "-W", binary).stdout
        self.assertIn("_chk@", symbols)
        # The strong stack protector: a canary in a function that has no
        # array, only a local whose address it takes, which the plain
        # protector leaves alone. The package's binary is the build's,
        # stripped, so the function is found by the build's symbols.
        self.assertIn("%fs:0x28", self.disassembly(binary, "corvalet::Interpreter::Result()"))

    def disassembly(self, binary, function):
        symbols = desktop.run("nm", "-C", "-S", os.path.join(BUILD, "corvalet")).stdout
        start, size = next(line.split()[:2] for line in symbols.splitlines()
                           if line.endswith(" " + function))
        start, size = int(start, 16), int(size, 16)
        return desktop.run("objdump", "-d", f"--start-address={start:#x}",
                           f"--stop-address={start + size:#x}", binary).stdout

    def test_unpacked_program_started_from_its_data_folder_shows_its_icon(self):
        with desktop.Corvalet(cwd=self.path("share/corvalet"),
                              program=self.path("bin/corvalet")) as app:
            self.assertTrue(app.icon_set())
            self.assertEqual(app.error_lines(), [])
            wm_class = desktop.run("xprop", "-id", str(app.window), "WM_CLASS").stdout
            self.assertIn('"corvalet", "Corvalet"', wm_class)
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
