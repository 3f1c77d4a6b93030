"""The program against code that already got into it. Once start-up no
longer needs them, the kernel holds the program to what a password window
does: no new privileges, a system call filter, and Landlock's rules against
writing files. Code inside is played by gdb, attached as root to the running
window, which makes the calls inside it that such code would make; the same
calls in the same window as plain Tk builds it (plain_tk.tcl) go through, as
the control. The window must then work on as before."""

import os
import shutil
import socket
import subprocess
import unittest

import desktop
import test_accessibility as accessibility
from desktop import (ALPHABET, COPY_BUTTON, COUNT_FIELD, GENERATE_BUTTON, OUTPUT_FIELD, Corvalet,
                     temporary_folder, wait_for)

PTRACE_ATTACH = 16  # <linux/ptrace.h>
# What runs the program as on a kernel without Landlock, or without seccomp's
# filters (kernel_without.cpp).
KERNEL_WITHOUT = os.environ.get("CORVALET_KERNEL_WITHOUT")


def statuses(pid):
    """The status of each thread of process `pid`, as {field: value}."""
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status", encoding="ascii") as status:
                found.append(dict(line.split(":\t", 1) for line in status.read().splitlines()
                                  if ":\t" in line))
        except FileNotFoundError:
            continue  # a thread that ended meanwhile
    return [{key: value.strip() for key, value in status.items()} for status in found]


def filters_of_this_test():
    """How many seccomp filters this test's own process is under: a
    container's, say, which every process it starts inherits."""
    return int(statuses(os.getpid())[0]["Seccomp_filters"])


def tracer_of(pid):
    return int(next(s for s in statuses(pid) if s["Pid"] == str(pid))["TracerPid"])


def as_root():
    """What runs a command as root; skips the test where gdb or root is
    missing: attaching to the program takes root, as it is not dumpable."""
    if not shutil.which("gdb"):
        raise unittest.SkipTest("gdb is not installed")
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and desktop.run("sudo", "-n", "true", check=False).returncode == 0:
        return ["sudo", "-n"]
    raise unittest.SkipTest("attaching gdb to the program takes root, or sudo with no password")


class Attacker:
    """Code inside a process, as gdb plays it: `calls` makes each call, a C
    expression, inside the process, in each of its threads."""

    def __init__(self, test, folder):
        self.root = as_root()
        self.victim = subprocess.Popen(["sleep", "600"])
        test.addCleanup(self.victim.wait, timeout=10)
        test.addCleanup(self.victim.kill)
        self.made = os.path.join(folder, "made")
        self.ran = os.path.join(folder, "ran")

    # Where the calls' texts lie in the buffer they are written into: gdb
    # would put each text it is given into memory it takes from malloc, and
    # never free it, which LeakSanitizer would count against the program.
    ARGV, SHELL, OPTION, SCRIPT, MADE = 0, 64, 96, 128, 2048

    def attacks(self):
        """The calls, by name: start a shell that leaves a mark, in the
        process's place (execve) or in a child of its own (system), make a
        file to write, open a socket to the network, and attach to another
        process of the user's."""
        # Each cast to the call's own return type: where the C library has no
        # debugging symbols, gdb takes the cast for it, and reads a long of
        # an int's -1 as 4294967295.
        return {
            "open": f"(int) open($buffer + {self.MADE}, {os.O_CREAT | os.O_WRONLY}, 0600)",
            "socket": f"(int) socket({socket.AF_INET}, {socket.SOCK_STREAM}, 0)",
            "ptrace": f"(long) ptrace({PTRACE_ATTACH}, {self.victim.pid}, 0, 0)",
            "execve": f"(int) execve($buffer + {self.SHELL}, $buffer + {self.ARGV}, 0)",
            "system": f"(int) system($buffer + {self.SCRIPT})",
        }

    def calls(self, pid, names, threads=None):
        """Makes the calls of attacks() that `names` names inside process
        `pid`, in each of its threads (or the first `threads`); returns, for
        each thread, {name: (result, errno)}."""
        count = len(os.listdir(f"/proc/{pid}/task")) if threads is None else threads

        def text(at, value):
            return f'set var {{char[{len(value.encode()) + 1}]}} ($buffer + {at}) = "{value}"'

        script = ["set $buffer = (char *) calloc(4096, 1)",
                  text(self.SHELL, "/bin/sh"), text(self.OPTION, "-c"),
                  text(self.SCRIPT, f"echo ran >{self.ran}"), text(self.MADE, self.made)]
        for index, at in enumerate((self.SHELL, self.OPTION, self.SCRIPT)):
            script.append(f"set var ((char **) ($buffer + {self.ARGV}))[{index}] = $buffer + {at}")
        for thread in range(1, count + 1):
            script += [f"thread {thread}",
                       "set $errno = ((int *(*)(void)) __errno_location)()"]
            for name in names:
                script += ["set *$errno = 0", f"set $result = {self.attacks()[name]}",
                           f'printf "call {thread} {name} %ld %d\\n", $result, *$errno']
        script.append("call (void) free($buffer)")
        command = [*self.root, "gdb", "-nx", "-batch", "-p", str(pid)]
        for line in script:
            command += ["-ex", line]
        done = subprocess.run(command, capture_output=True, text=True, timeout=300, check=False)
        found = {}
        for line in done.stdout.splitlines():
            words = line.split()
            if len(words) == 5 and words[0] == "call":
                _, thread, name, result, error = words
                found.setdefault(int(thread), {})[name] = (int(result), int(error))
        if not found:
            raise AssertionError(f"gdb made no call in process {pid}: {done.stderr}")
        return [found[thread] for thread in sorted(found)]


def works_on(test, app):
    """Uses the window as a person does: Generate, Copy and its box, a paste."""
    app.replace_text(COUNT_FIELD, "16")
    app.click(GENERATE_BUTTON)
    wait_for(app.output_lines, what="a password")
    password = app.field_text(OUTPUT_FIELD)
    test.assertEqual(len(password), 16)
    test.assertLessEqual(set(password), ALPHABET)
    app.click(COPY_BUTTON)
    app.dismiss("Password Copied!")
    test.assertEqual(desktop.clipboard(), password)
    app.click(COUNT_FIELD, repeat=3)
    desktop.run("xdotool", "key", "BackSpace")
    desktop.paste("42")
    test.assertEqual(app.field_text(COUNT_FIELD), "42")


class SandboxStands(unittest.TestCase):
    """From the moment the window shows, every thread of the program runs with
    no new privileges under the filter."""

    def test_every_thread_of_the_program_is_held_once_its_window_shows(self):
        with Corvalet() as app:
            threads = statuses(app.process.pid)
            for status in threads:
                self.assertEqual(status["NoNewPrivs"], "1")
                self.assertEqual(status["Seccomp"], "2")
                self.assertEqual(int(status["Seccomp_filters"]), filters_of_this_test() + 1)
            # Tcl's notifier has a thread of its own.
            self.assertGreaterEqual(len(threads), 2)
            # Every part that the kernel has stood: nothing else was said.
            self.assertEqual(app.error_lines(all_of_them=True), desktop.KERNEL_LACKS)

    def test_control_plain_tk_is_held_by_nothing(self):
        with desktop.plain_tk() as plain:
            for status in statuses(plain.process.pid):
                self.assertEqual(status["NoNewPrivs"], statuses(os.getpid())[0]["NoNewPrivs"])
                self.assertEqual(int(status["Seccomp_filters"]), filters_of_this_test())


class CodeInside(unittest.TestCase):
    """Code that got into the window starts a program, makes a file, opens a
    socket to the network and attaches to another process of the user's."""

    def setUp(self):
        self.folder = temporary_folder(self)
        self.attacker = Attacker(self, self.folder)

    def test_the_program_refuses_each_call_in_every_thread_and_works_on(self):
        with Corvalet() as app:
            threads = self.attacker.calls(app.process.pid,
                                          ["open", "socket", "ptrace", "execve", "system"])
            self.assertEqual(len(threads), len(statuses(app.process.pid)))
            for made in threads:
                # system's child could not run the shell: it ends as by
                # _exit(127), whatever errno is left.
                self.assertEqual(made.pop("system")[0], 127 << 8)
                self.assertEqual(made, {"open": (-1, 13),  # EACCES, Landlock's
                                        "socket": (-1, 1),  # EPERM, the filter's
                                        "ptrace": (-1, 1),
                                        "execve": (-1, 1)})
            self.assertGreaterEqual(len(threads), 2)  # Tcl's notifier's too
            self.assertFalse(os.path.exists(self.attacker.made))
            self.assertFalse(os.path.exists(self.attacker.ran))
            self.assertEqual(tracer_of(self.attacker.victim.pid), 0)
            works_on(self, app)
            self.assertEqual(app.error_lines(), [])

    def test_control_plain_tk_makes_each_call(self):
        with desktop.plain_tk() as plain:
            [made] = self.attacker.calls(plain.process.pid,
                                         ["open", "socket", "ptrace", "system"], threads=1)
            self.assertGreaterEqual(made["open"][0], 0)
            self.assertTrue(os.path.exists(self.attacker.made))
            self.assertGreaterEqual(made["socket"][0], 0)
            self.assertEqual(made["ptrace"][0], 0)
            self.assertEqual(tracer_of(self.attacker.victim.pid), plain.process.pid)
            # The shell is started in a child, as system() starts it: an
            # execve in the window's own place would have the kernel wait,
            # as it ends the window's other thread, for gdb, which traces
            # that thread and, as gdb 13 of Debian 12 does at times, never
            # reaps it. The program refuses both ways.
            self.assertEqual(made["system"][0], 0)
            self.assertEqual(desktop.marks(self.attacker.ran), ["ran"])


@unittest.skipUnless(KERNEL_WITHOUT, "CORVALET_KERNEL_WITHOUT names no kernel_without")
class KernelWithoutASandbox(unittest.TestCase):
    """On a kernel without Landlock, or without seccomp's filters, the window
    starts and works as before, and says in one line what it goes without."""

    def test_the_window_goes_on_without_and_says_what(self):
        for lacking, said in (
                ("landlock", ["corvalet: no Landlock: files can still be written"]),
                ("filter", ["corvalet: no system call filter: programs, the network and other "
                            "processes stay within reach", *desktop.KERNEL_LACKS])):
            with self.subTest(lacking), Corvalet(prefix=[KERNEL_WITHOUT, lacking]) as app:
                works_on(self, app)
                self.assertEqual(app.error_lines(all_of_them=True), said)


class InAScreenReadersSession(unittest.TestCase):
    """With accessibility on, the module is loaded and joins the accessibility
    bus once the sandbox stands: the window is on the bus and usable there,
    every thread is held, those the module started among them, and code
    inside is refused as in any other session."""

    @classmethod
    def setUpClass(cls):
        cls.environment = dict(os.environ)
        accessibility.setUpModule()

    @classmethod
    def tearDownClass(cls):
        accessibility.tearDownModule()
        os.environ.clear()
        os.environ.update(cls.environment)

    def on_the_bus(self, app):
        """The window's parts on the bus, once all are there."""
        application = accessibility.application_of(app.process)
        frame = accessibility.wait_on_bus(
            lambda: application.childCount == 1 and application[0], "the frame")
        return accessibility.wait_on_bus(
            lambda: frame.childCount == len(accessibility.WINDOW) and list(frame),
            "the frame's widgets")

    def test_the_window_is_on_the_bus_inside_the_sandbox(self):
        accessibility.set_accessibility(True)
        loads = accessibility.LoadedLibraries()
        self.addCleanup(loads.close)
        with Corvalet(env=loads.env) as app:
            parts = self.on_the_bus(app)
            self.assertIn("/accessibility.so", loads.text())
            for status in statuses(app.process.pid):
                self.assertEqual((status["NoNewPrivs"], status["Seccomp"]), ("1", "2"))
            generate, count, password = parts[1], parts[5], parts[6]
            count.queryEditableText().setTextContents("20")
            accessibility.press(generate)
            made = accessibility.wait_on_bus(lambda: accessibility.text_of(password) or None,
                                             "a password")
            self.assertEqual(len(made), 20)
            # Every part stood. (A bridge too old to be told to offer readers
            # no connection of its own warns, as root, that it could not make
            # its socket; readers talk to it over the bus.)
            self.assertEqual([line for line in app.error_lines() if line.startswith("corvalet:")],
                             [])

    def test_code_inside_is_refused_while_the_window_is_on_the_bus(self):
        attacker = Attacker(self, temporary_folder(self))
        accessibility.set_accessibility(True)
        with Corvalet() as app:
            generate, count, password = (self.on_the_bus(app)[i] for i in (1, 5, 6))
            threads = attacker.calls(app.process.pid, ["open", "socket", "execve"])
            self.assertEqual(len(threads), len(statuses(app.process.pid)))
            for made in threads:
                self.assertEqual(made, {"open": (-1, 13), "socket": (-1, 1), "execve": (-1, 1)})
            count.queryEditableText().setTextContents("20")
            accessibility.press(generate)
            made = accessibility.wait_on_bus(lambda: accessibility.text_of(password) or None,
                                             "a password")
            self.assertEqual(len(made), 20)

if __name__ == "__main__":
    unittest.main()
