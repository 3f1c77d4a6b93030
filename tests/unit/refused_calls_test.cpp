#include "window/defences/refused_calls.h"

#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <optional>

namespace corvalet {
namespace {

// A clone's arguments with `flags` where the architecture takes them.
CallArguments Clone(std::uint64_t flags) {
#if defined(__s390__)
  return {0, flags};
#else
  return {flags};
#endif
}

constexpr std::uint64_t kThread = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD |
                                  CLONE_SYSVSEM | CLONE_SETTLS | CLONE_PARENT_SETTID |
                                  CLONE_CHILD_CLEARTID;

TEST(RefusedCalls, RefusesWhatAPasswordWindowNeverDoes) {
  const struct {
    const char* call;
    CallArguments arguments;
  } cases[] = {
      // Starting a program, or having the shell of the terminal it was
      // started from run one, by typing into the terminal.
      {"execve", {}},
      {"execveat", {}},
      {"ioctl", {0, TIOCSTI}},
      {"ioctl", {0, TIOCSTI | (1ULL << 32U)}},  // the kernel reads an int
      {"ioctl", {0, TIOCLINUX}},
      // The network, and every other family of socket but Unix's.
      {"socket", {AF_INET, SOCK_STREAM}},
      {"socket", {AF_INET6, SOCK_DGRAM}},
      {"socket", {AF_NETLINK, SOCK_RAW}},
      {"socket", {AF_PACKET, SOCK_RAW}},
      {"socket", {AF_VSOCK, SOCK_STREAM}},
      {"socket", {AF_BLUETOOTH, SOCK_STREAM}},
      {"socket", {AF_UNIX | (1ULL << 32U), SOCK_STREAM}},  // not quite AF_UNIX
      {"socketpair", {AF_INET, SOCK_STREAM}},
      // Other processes.
      {"ptrace", {PTRACE_ATTACH, 1}},
      {"ptrace", {PTRACE_TRACEME}},
      {"process_vm_readv", {1}},
      {"process_vm_writev", {1}},
      {"process_madvise", {}},
      {"pidfd_getfd", {}},
      // The kernel's keys, BPF, io_uring.
      {"keyctl", {}},
      {"add_key", {}},
      {"request_key", {}},
      {"bpf", {}},
      {"perf_event_open", {}},
      {"userfaultfd", {}},
      {"io_uring_setup", {}},
      {"io_uring_enter", {}},
      {"io_uring_register", {}},
      // Mounts, modules, another kernel.
      {"mount", {}},
      {"umount2", {}},
      {"pivot_root", {}},
      {"chroot", {}},
      {"fsopen", {}},
      {"move_mount", {}},
      {"open_tree", {}},
      {"init_module", {}},
      {"finit_module", {}},
      {"delete_module", {}},
      {"kexec_load", {}},
      {"kexec_file_load", {}},
      // Namespaces, made apart or with a new process or thread.
      {"unshare", {CLONE_NEWUSER}},
      {"unshare", {CLONE_FILES}},
      {"setns", {}},
      {"clone", Clone(CLONE_NEWUSER | SIGCHLD)},
      {"clone", Clone(kThread | CLONE_NEWNET)},
      {"clone", Clone(CLONE_NEWPID | CLONE_NEWNS | SIGCHLD)},
      {"clone", Clone(CLONE_NEWUTS)},
      {"clone", Clone(CLONE_NEWIPC)},
      {"clone", Clone(CLONE_NEWCGROUP)},
      // A file's mode, owner and extended attributes.
      {"chmod", {}},
      {"fchmod", {}},
      {"fchmodat", {}},
      {"chown", {}},
      {"fchown", {}},
      {"lchown", {}},
      {"fchownat", {}},
      {"setxattr", {}},
      {"fsetxattr", {}},
      {"removexattr", {}},
      // The machine's administration.
      {"reboot", {}},
      {"swapon", {}},
      {"settimeofday", {}},
      {"clock_settime", {}},
      {"sethostname", {}},
      {"iopl", {}},
      {"syslog", {}},
      {"open_by_handle_at", {}},
  };
  for (const auto& [call, arguments] : cases) {
    EXPECT_EQ(Refusal(call, arguments), EPERM)
        << call << " " << arguments[0] << " " << arguments[1];
  }
}

TEST(RefusedCalls, LetsThroughWhatTheWindowDoes) {
  const struct {
    const char* call;
    CallArguments arguments;
  } cases[] = {
      // Its files, read; its memory; its events.
      {"openat", {}},
      {"read", {}},
      {"write", {}},
      {"close", {}},
      {"newfstatat", {}},
      {"getdents64", {}},
      {"mmap", {}},
      {"mprotect", {}},
      {"munmap", {}},
      {"mlock", {}},
      {"madvise", {}},
      {"poll", {}},
      {"futex", {}},
      {"getrandom", {}},
      {"clock_gettime", {}},
      {"rt_sigaction", {}},
      {"prctl", {}},
      {"exit_group", {}},
      // Its terminal and pipes, as a terminal's settings are read.
      {"ioctl", {0, TCGETS}},
      {"ioctl", {0, FIONREAD}},
      {"ioctl", {0, TIOCGWINSZ}},
      // The buses and the X connection: Unix sockets.
      {"socket", {AF_UNIX, SOCK_STREAM}},
      {"socketpair", {AF_UNIX, SOCK_STREAM}},
      {"connect", {}},
      {"sendmsg", {}},
      {"recvmsg", {}},
      // Its own threads, and a process of its own such as LeakSanitizer's.
      {"clone", Clone(kThread)},
      {"clone", Clone(SIGCHLD)},
  };
  for (const auto& [call, arguments] : cases) {
    EXPECT_EQ(Refusal(call, arguments), std::nullopt) << call << " " << arguments[1];
  }
}

TEST(RefusedCalls, Clone3FailsAsOnAKernelWithoutIt) {
  // Its flags lie in memory, which a filter cannot read; the C library then
  // makes its threads with clone.
  EXPECT_EQ(Refusal("clone3"), ENOSYS);
}

TEST(RefusedFileAccess, TakesEveryRightToChangeFilesAndNoneToReadThem) {
  constexpr std::uint64_t kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
  // Every right of Landlock's first version but reading: executing, writing,
  // removing and making files of every kind.
  constexpr std::uint64_t kFirst = ((1ULL << 13U) - 1) & ~kRead;
  constexpr std::uint64_t kRefer = 1ULL << 13U;     // linking or renaming into another folder
  constexpr std::uint64_t kTruncate = 1ULL << 14U;  // from version 3
  const struct {
    int abi;
    std::uint64_t refused;
  } cases[] = {
      {-1, 0},  // none, or turned off
      {0, 0},
      {1, kFirst},
      {2, kFirst | kRefer},
      {3, kFirst | kRefer | kTruncate},
      {7, kFirst | kRefer | kTruncate},
  };
  for (const auto& [abi, refused] : cases) {
    EXPECT_EQ(RefusedFileAccess(abi), refused) << abi;
    EXPECT_EQ(RefusedFileAccess(abi) & kRead, 0U) << abi;
  }
}

}  // namespace
}  // namespace corvalet
