// The sandbox as the kernel holds a process to it: each call is made by a
// child process that has entered it, as code that got into the program
// would make it, and must fail as the rule says; what the window does must
// still go through.
#include "window/defences/sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <stdlib.h>  // posix_openpt
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>

#include "fakes.h"

namespace corvalet {
namespace {

// The errno of a call that returned `result`; 0 if it went through.
int ErrorOf(long result) { return result < 0 ? errno : 0; }

// What a child that entered the sandbox found.
struct Outcome {
  SandboxParts parts;
  int error = 0;  // of its attempt; 0 if it went through
  std::vector<std::string> reported;
};

// Enters the sandbox in a child process, after `before` if given, where
// `attempt` then runs and returns the errno of its call. (A call that starts
// another program leaves nothing to report: it went through.)
Outcome InSandbox(const std::function<int()>& attempt,
                  const std::function<void()>& before = nullptr) {
  std::array<int, 2> pipe_ends{};
  if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    if (before) {
      before();
    }
    RecordingStreams streams;
    const SandboxParts parts = EnterSandbox(streams);
    const int error = attempt();
    std::string report(reinterpret_cast<const char*>(&parts), sizeof parts);  // NOLINT
    report.append(reinterpret_cast<const char*>(&error), sizeof error);       // NOLINT
    for (const std::string& line : streams.errors) {
      report += line + "\n";
    }
    (void)!write(pipe_ends[1], report.data(), report.size());
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string report;
  std::array<char, 4096> buffer{};
  for (ssize_t got = 0; (got = read(pipe_ends[0], buffer.data(), buffer.size())) > 0;) {
    report.append(buffer.data(), static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  Outcome outcome;
  if (report.size() < sizeof outcome.parts + sizeof outcome.error) {
    return outcome;  // another program took the child's place
  }
  std::memcpy(&outcome.parts, report.data(), sizeof outcome.parts);
  std::memcpy(&outcome.error, report.data() + sizeof outcome.parts, sizeof outcome.error);
  std::string lines = report.substr(sizeof outcome.parts + sizeof outcome.error);
  for (std::size_t end = 0; (end = lines.find('\n')) != std::string::npos;
       lines.erase(0, end + 1)) {
    outcome.reported.push_back(lines.substr(0, end));
  }
  return outcome;
}

int LandlockVersion() {
  const long version =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return version < 0 ? 0 : static_cast<int>(version);
}

// Another process of the user's, which the program could reach into.
class Victim {
 public:
  Victim() : pid_(fork()) {
    if (pid_ == 0) {
      pause();
      _exit(0);
    }
  }
  ~Victim() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Victim(const Victim&) = delete;
  Victim& operator=(const Victim&) = delete;
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

class SandboxTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("corvalet-sandbox-" + std::to_string(getpid()));
    std::filesystem::create_directory(folder_);
    std::ofstream(Path("kept")) << "the user's file";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  [[nodiscard]] std::string Path(const char* name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

TEST_F(SandboxTest, StandsWholeOnAKernelWithLandlock) {
  if (LandlockVersion() < 3) {
    GTEST_SKIP() << "this kernel's Landlock is older than version 3";
  }
  const Outcome outcome = InSandbox([] { return 0; });
  EXPECT_EQ(
      outcome.parts,
      (SandboxParts{.filter = true, .landlock = true, .truncation = true, .one_thread = true}));
  EXPECT_EQ(outcome.reported, std::vector<std::string>{});
}

TEST_F(SandboxTest, RefusesProgramsTheNetworkAndOtherProcesses) {
  const Victim victim;
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  const struct {
    const char* what;
    std::function<int()> attempt;
  } cases[] = {
    {"execve",
     [] {
       char* const argv[] = {const_cast<char*>("true"), nullptr};  // NOLINT
       return ErrorOf(execve("/bin/true", argv, environ));
     }},
    {"execveat",
     [] {
       char* const argv[] = {const_cast<char*>("true"), nullptr};  // NOLINT
       return ErrorOf(syscall(SYS_execveat, AT_FDCWD, "/bin/true", argv, environ, 0));
     }},
    {"a key typed into the terminal",
     [terminal] {
       const char key = 'x';
       return ErrorOf(ioctl(terminal, TIOCSTI, &key));
     }},
    {"a key typed into the terminal, by a request with its upper half set",
     [terminal] {
       const char key = 'x';
       return ErrorOf(syscall(SYS_ioctl, terminal, (1UL << 32U) | TIOCSTI, &key));
     }},
    {"an IPv4 socket", [] { return ErrorOf(socket(AF_INET, SOCK_STREAM, 0)); }},
    {"an IPv6 socket", [] { return ErrorOf(socket(AF_INET6, SOCK_DGRAM, 0)); }},
    {"a netlink socket", [] { return ErrorOf(socket(AF_NETLINK, SOCK_RAW, 0)); }},
    {"ptrace",
     [&victim] { return ErrorOf(ptrace(PTRACE_ATTACH, victim.pid(), nullptr, nullptr)); }},
    {"process_vm_readv",
     [&victim] {
       char byte = 0;
       iovec local{&byte, 1};
       iovec remote{reinterpret_cast<void*>(&ErrorOf), 1};  // NOLINT
       return ErrorOf(process_vm_readv(victim.pid(), &local, 1, &remote, 1, 0));
     }},
    {"keyctl", [] { return ErrorOf(syscall(SYS_keyctl, 0, 0, 0)); }},
    {"bpf", [] { return ErrorOf(syscall(SYS_bpf, 0, nullptr, 0)); }},
    {"io_uring_setup", [] { return ErrorOf(syscall(SYS_io_uring_setup, 1, nullptr)); }},
    {"a mount",
     [this] {
       // Of no file system at all: it would fail there, but after the filter.
       return ErrorOf(mount("none", Path("kept").c_str(), "corvalet-none", 0, nullptr));
     }},
    {"a user namespace", [] { return ErrorOf(unshare(CLONE_NEWUSER)); }},
    {"a process in a network namespace",
     [] {
       const long pid = syscall(SYS_clone, CLONE_NEWNET | SIGCHLD, nullptr, nullptr, nullptr, 0);
       if (pid == 0) {
         _exit(0);
       }
       if (pid > 0) {
         waitpid(static_cast<pid_t>(pid), nullptr, 0);
       }
       return ErrorOf(pid);
     }},
    {"a file's mode changed", [this] { return ErrorOf(chmod(Path("kept").c_str(), 0777)); }},
#if defined(__x86_64__)
    // A call by the numbers of x86-64's other calls, x32's, which the
    // filter's numbers would not match.
    {"a call of x32", [] { return ErrorOf(syscall(0x40000000L | SYS_socket, AF_INET, 1, 0)); }},
#endif
  };
  for (const auto& [what, attempt] : cases) {
    EXPECT_EQ(InSandbox(attempt).error, EPERM) << what;
  }
  close(terminal);
}

TEST_F(SandboxTest, LetsThroughWhatTheWindowDoes) {
  // A bus, or the X server, as the program reaches them: a Unix socket.
  const int bus = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string bus_path = Path("bus");
  std::strncpy(address.sun_path, bus_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(bus, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);  // NOLINT
  ASSERT_EQ(listen(bus, 1), 0);
  // A file the program has open from before, such as standard output.
  const int output = open(Path("output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(output, 0);
  const struct {
    const char* what;
    std::function<int()> attempt;
  } cases[] = {
      {"a file read",
       [this] {
         std::ifstream file(Path("kept"));
         std::string text;
         std::getline(file, text);
         return text == "the user's file" ? 0 : EIO;
       }},
      {"a folder read",
       [this] {
         return std::filesystem::exists(std::filesystem::path(Path("kept"))) ? 0 : ENOENT;
       }},
      {"a connection to a bus",
       [&address] {
         const int client = socket(AF_UNIX, SOCK_STREAM, 0);
         return client < 0
                    ? errno
                    : ErrorOf(connect(client, reinterpret_cast<sockaddr*>(&address),  // NOLINT
                                      sizeof address));
       }},
      {"a pair of Unix sockets",
       [] {
         std::array<int, 2> ends{};
         return ErrorOf(socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()));
       }},
      {"a line written to standard output",
       [output] { return ErrorOf(write(output, "line\n", 5)); }},
      {"a thread",
       [] {
         int error = -1;
         std::thread([&error] { error = 0; }).join();
         return error;
       }},
      {"memory locked",
       [] {
         static char page[4096];
         return ErrorOf(mlock(page, sizeof page));
       }},
      {"random bytes",
       [] {
         std::array<char, 16> bytes{};
         return ErrorOf(getrandom(bytes.data(), bytes.size(), 0));
       }},
  };
  for (const auto& [what, attempt] : cases) {
    EXPECT_EQ(InSandbox(attempt).error, 0) << what;
  }
  close(output);
  close(bus);
}

// A thread that runs from before the sandbox, as a library's own may, and
// makes its call when told to.
struct EarlyThread {
  std::promise<void> go;
  std::promise<int> error;
  std::thread thread;
};

TEST_F(SandboxTest, HoldsEveryThread) {
  // One that the sandboxed thread starts.
  const Outcome started = InSandbox([] {
    int error = 0;
    std::thread([&error] { error = ErrorOf(socket(AF_INET, SOCK_STREAM, 0)); }).join();
    return error;
  });
  EXPECT_EQ(started.error, EPERM);

  // One from before: the filter holds it too, Landlock does not, and that
  // is said.
  EarlyThread* early = nullptr;
  const Outcome before = InSandbox(
      [&early] {
        early->go.set_value();
        const int error = early->error.get_future().get();
        early->thread.join();
        return error;
      },
      [&early] {
        early = new EarlyThread;  // NOLINT(*-owning-memory): for the child's life
        early->thread = std::thread([go = early->go.get_future(), &error = early->error]() mutable {
          go.wait();
          error.set_value(ErrorOf(socket(AF_INET, SOCK_STREAM, 0)));
        });
      });
  EXPECT_EQ(before.error, EPERM);
  EXPECT_TRUE(before.parts.filter);
  EXPECT_FALSE(before.parts.one_thread);
  if (before.parts.landlock) {
    EXPECT_EQ(before.reported, std::vector<std::string>{
                                   "corvalet: a thread started before Landlock: files can still "
                                   "be written from it"});
  }
}

// A call that a kernel lacks: it fails with `error`, made with any
// arguments or, if `first` is given, with that first argument.
struct Lacking {
  const char* call;
  int error;
  std::optional<std::uint64_t> first;
};

// Makes each call of `calls` fail from here on, as on a kernel that lacks it.
void Hide(std::initializer_list<Lacking> calls) {
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  for (const auto& [call, error, first] : calls) {
    const auto action = SCMP_ACT_ERRNO(static_cast<std::uint32_t>(error));
    if (first) {
      const scmp_arg_cmp comparison{0, SCMP_CMP_EQ, *first, 0};
      seccomp_rule_add_array(filter, action, seccomp_syscall_resolve_name(call), 1, &comparison);
    } else {
      seccomp_rule_add(filter, action, seccomp_syscall_resolve_name(call), 0);
    }
  }
  seccomp_load(filter);
  seccomp_release(filter);
}

TEST_F(SandboxTest, GoesOnWithoutWhatTheKernelLacksAndSaysWhat) {
  if (LandlockVersion() < 3) {
    GTEST_SKIP() << "this kernel's Landlock is older than version 3";
  }
  // A kernel without Landlock, or one where it is turned off.
  const Outcome without_landlock = InSandbox(
      [this] { return ErrorOf(open(Path("made").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)); },
      [] {
        Hide({{"landlock_create_ruleset", ENOSYS, std::nullopt}});
      });
  EXPECT_EQ(
      without_landlock.parts,
      (SandboxParts{.filter = true, .landlock = false, .truncation = false, .one_thread = true}));
  EXPECT_EQ(without_landlock.reported,
            std::vector<std::string>{"corvalet: no Landlock: files can still be written"});
  EXPECT_EQ(without_landlock.error, 0);

  // A kernel without seccomp's filters.
  const Outcome without_filter =
      InSandbox([] { return ErrorOf(socket(AF_INET, SOCK_STREAM, 0)); },
                [] {
                  Hide({{"seccomp", ENOSYS, std::nullopt}, {"prctl", EINVAL, PR_SET_SECCOMP}});
                });
  EXPECT_EQ(without_filter.parts.filter, false);
  EXPECT_EQ(without_filter.reported,
            std::vector<std::string>{"corvalet: no system call filter: programs, the network and "
                                     "other processes stay within reach"});
  EXPECT_EQ(without_filter.error, 0);
}

TEST_F(SandboxTest, WritesNoFileAnywhere) {
  const int abi = LandlockVersion();
  if (abi < 1) {
    GTEST_SKIP() << "this kernel has no Landlock";
  }
  const std::string kept = Path("kept");
  const std::string made = Path("made");
  const struct {
    const char* what;
    std::function<int()> attempt;
    int needs_abi;
  } cases[] = {
      {"a file made",
       [&made] { return ErrorOf(open(made.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)); }, 1},
      {"a file opened to write", [&kept] { return ErrorOf(open(kept.c_str(), O_WRONLY)); }, 1},
      {"a file opened to read and write", [&kept] { return ErrorOf(open(kept.c_str(), O_RDWR)); },
       1},
      {"a file truncated", [&kept] { return ErrorOf(truncate(kept.c_str(), 0)); }, 3},
      {"a file removed", [&kept] { return ErrorOf(unlink(kept.c_str())); }, 1},
      {"a file renamed", [&kept, &made] { return ErrorOf(rename(kept.c_str(), made.c_str())); }, 1},
      {"a file linked", [&kept, &made] { return ErrorOf(link(kept.c_str(), made.c_str())); }, 1},
      {"a link made", [&kept, &made] { return ErrorOf(symlink(kept.c_str(), made.c_str())); }, 1},
      {"a folder made", [&made] { return ErrorOf(mkdir(made.c_str(), 0700)); }, 1},
      {"a pipe made", [&made] { return ErrorOf(mkfifo(made.c_str(), 0600)); }, 1},
      {"a socket bound to a path",
       [&made] {
         const int server = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, made.c_str(), sizeof address.sun_path - 1);
         return ErrorOf(bind(server, reinterpret_cast<sockaddr*>(&address),  // NOLINT
                             sizeof address));
       },
       1},
  };
  for (const auto& [what, attempt, needs_abi] : cases) {
    if (abi >= needs_abi) {
      EXPECT_EQ(InSandbox(attempt).error, EACCES) << what;
    }
  }
  // The user's file is as it was, and nothing was made beside it.
  std::ifstream file(kept);
  std::string text;
  std::getline(file, text);
  EXPECT_EQ(text, "the user's file");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(made)));
}

}  // namespace
}  // namespace corvalet
