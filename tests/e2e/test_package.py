"""The Debian package, built from this tree by dpkg-buildpackage as a buildd
builds it: what Debian's checker says of it, whether every build of a commit
makes it the same, and the package unpacked and tried as installed.

The package's own build runs no tests here (nocheck): they are the suite this
file belongs to."""

import glob
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

import desktop
import test_installed

PACKAGE = None  # the first build, made once for the module


class Build:
    """One dpkg-buildpackage run, source and binary, on a copy of the tree
    in a folder of its own, under `umask` and the time zone `zone`."""

    def __init__(self, folder, umask=0o022, zone="UTC"):
        self.folder = folder
        source = copy_of_the_source(os.path.join(folder, "corvalet"))
        env = {k: v for k, v in os.environ.items() if k not in ("SOURCE_DATE_EPOCH", "MAKEFLAGS")}
        env.update(TZ=zone, DEB_BUILD_OPTIONS="nocheck", DEB_BUILD_PROFILES="nocheck")
        result = subprocess.run(["dpkg-buildpackage", "-us", "-uc"], cwd=source, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=1200, preexec_fn=lambda: os.umask(umask), check=False)
        if result.returncode != 0:
            raise AssertionError(f"dpkg-buildpackage failed:\n{result.stdout[-4000:]}"
                                 f"\n{result.stderr[-4000:]}")
        (self.changes,) = glob.glob(os.path.join(folder, "corvalet_*.changes"))
        self.debs = sorted(glob.glob(os.path.join(folder, "*.deb")))

    def deb(self, name):
        (deb,) = [d for d in self.debs if os.path.basename(d).startswith(name + "_")]
        return deb


def copy_of_the_source(folder):
    """The source as it stands, committed or not, copied into `folder`."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=desktop.REPO, check=True, capture_output=True).stdout
    for path in filter(None, listed.decode().split("\0")):
        if os.path.exists(os.path.join(desktop.REPO, path)):
            os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
            shutil.copy2(os.path.join(desktop.REPO, path), os.path.join(folder, path))
    return folder


def setUpModule():
    global PACKAGE, _work
    _work = tempfile.TemporaryDirectory()
    PACKAGE = Build(os.path.join(_work.name, "first"))
    # The program and its debugging symbols, unpacked as installed.
    PACKAGE.root = os.path.join(_work.name, "root")
    for deb in PACKAGE.debs:
        subprocess.run(["dpkg-deb", "-x", deb, PACKAGE.root], check=True, timeout=60)


def tearDownModule():
    _work.cleanup()


class Package(unittest.TestCase):
    def test_debians_checker_finds_no_error_and_no_warning(self):
        # On the source and the binary packages, with the pedantic and info
        # tags too, as a sponsor would run it; those are allowed (see the
        # README), errors and warnings are not.
        result = subprocess.run(["lintian", "--pedantic", "-I", "--tag-display-limit", "0",
                                 PACKAGE.changes],
                                capture_output=True, text=True, timeout=600, check=False)
        findings = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(findings, [], result.stdout)
        self.assertIn(result.returncode, (0, 1), result.stderr)  # 1 only for findings

    def test_depends_on_the_linked_libraries_alone(self):
        depends = desktop.run("dpkg-deb", "-f", PACKAGE.deb("corvalet"), "Depends").stdout
        names = {d.strip().split(" ")[0] for d in depends.split(",")}
        self.assertLessEqual({"libtk8.6", "libtcl8.6", "libx11-6", "libseccomp2", "libc6"}, names)
        # The program reads its icon itself: no Img package is loaded.
        self.assertNotIn("libtk-img", names)
        # ICU's data is built in as tables: the program does not load ICU.
        self.assertFalse(any(n.startswith("libicu") for n in names), names)

    def test_every_build_of_the_commit_makes_the_same_packages(self):
        # A second build from another copy of the source, in another folder,
        # later, under another umask and time zone: the program's package and
        # its debugging symbols must be the same, byte for byte.
        # (The zone is written out, so that it holds where tzdata is not.)
        again = Build(os.path.join(_work.name, "second-build"), umask=0o002, zone="JST-9")
        self.assertEqual([os.path.basename(d) for d in again.debs],
                         [os.path.basename(d) for d in PACKAGE.debs])
        for first, second in zip(PACKAGE.debs, again.debs):
            with self.subTest(os.path.basename(first)):
                self.assertEqual(digest(second), digest(first))

    def test_binary_is_hardened(self):
        binary = os.path.join(PACKAGE.root, "usr/bin/corvalet")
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
        # protector leaves alone. The binary is stripped, so the function is
        # found by the symbols of the -dbgsym package.
        self.assertIn("%fs:0x28", disassembly(binary, "corvalet::Interpreter::Result()"))


class UnpackedPackage(test_installed.Installed):
    """The checks of the installed program, on the package unpacked."""

    @classmethod
    def setUpClass(cls):
        cls.root = PACKAGE.root


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def disassembly(binary, function):
    """The machine code of `function` in the stripped `binary`, found by its
    symbols in the debugging file that the package's build id names."""
    notes = desktop.run("readelf", "-n", binary).stdout
    build_id = notes.split("Build ID: ")[1].split()[0]
    debug_file = os.path.join(PACKAGE.root, "usr/lib/debug/.build-id", build_id[:2],
                              build_id[2:] + ".debug")
    symbols = desktop.run("nm", "-C", "-S", debug_file).stdout
    start, size = next(line.split()[:2] for line in symbols.splitlines()
                       if line.endswith(" " + function))
    start, size = int(start, 16), int(size, 16)
    return desktop.run("objdump", "-d", f"--start-address={start:#x}",
                       f"--stop-address={start + size:#x}", binary).stdout


if __name__ == "__main__":
    unittest.main()
