#include "window/defences/refused_calls.h"

#include <linux/landlock.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>

// Landlock's right of its version 3, which older kernel headers lack.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14U)
#endif

namespace corvalet {
namespace {

// The flags by which clone makes new namespaces.
constexpr std::uint64_t kNewNamespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS |
                                         CLONE_NEWIPC | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
// Where clone takes its flags: first, but for s390's.
#if defined(__s390__)
constexpr unsigned kCloneFlags = 1;
#else
constexpr unsigned kCloneFlags = 0;
#endif

constexpr RefusedCall Always(const char* call) { return {.call = call}; }

constexpr auto kRefused = std::to_array<RefusedCall>({
    // Starting a program, and typing into the terminal the program was
    // started from, for the shell there to run once it ends.
    Always("execve"),
    Always("execveat"),
    {.call = "ioctl", .condition = Condition::kIfArgumentIs, .argument = 1, .value = TIOCSTI},
    {.call = "ioctl", .condition = Condition::kIfArgumentIs, .argument = 1, .value = TIOCLINUX},
    // The network: a socket other than a Unix one.
    {.call = "socket", .condition = Condition::kUnlessArgumentIs, .argument = 0, .value = AF_UNIX},
    {.call = "socketpair",
     .condition = Condition::kUnlessArgumentIs,
     .argument = 0,
     .value = AF_UNIX},
    // Other processes: their memory, their files, their kernel objects.
    {.call = "ptrace", .needed_to_check_leaks = true},
    Always("process_vm_readv"),
    Always("process_vm_writev"),
    Always("process_madvise"),
    Always("pidfd_getfd"),
    Always("kcmp"),
    // The kernel's keys.
    Always("keyctl"),
    Always("add_key"),
    Always("request_key"),
    // What kernel exploits reach for: BPF, performance events, page faults
    // handled by the program, and io_uring, whose operations no filter sees.
    Always("bpf"),
    Always("perf_event_open"),
    Always("userfaultfd"),
    Always("io_uring_setup"),
    Always("io_uring_enter"),
    Always("io_uring_register"),
    // Mounts.
    Always("mount"),
    Always("umount2"),
    Always("pivot_root"),
    Always("chroot"),
    Always("fsopen"),
    Always("fsconfig"),
    Always("fsmount"),
    Always("fspick"),
    Always("move_mount"),
    Always("open_tree"),
    Always("mount_setattr"),
    // Kernel modules, and another kernel.
    Always("init_module"),
    Always("finit_module"),
    Always("delete_module"),
    Always("kexec_load"),
    Always("kexec_file_load"),
    // Namespaces. clone3 takes its flags in memory, which a filter cannot
    // read: it fails as on a kernel without it, so that the C library makes
    // its threads with clone, whose flags the filter reads.
    Always("unshare"),
    Always("setns"),
    {.call = "clone",
     .condition = Condition::kIfArgumentHasAnyOf,
     .argument = kCloneFlags,
     .value = kNewNamespaces},
    {.call = "clone3", .error = ENOSYS},
    // A file's mode, owner and extended attributes, which Landlock leaves.
    Always("chmod"),
    Always("fchmod"),
    Always("fchmodat"),
    Always("fchmodat2"),
    Always("chown"),
    Always("fchown"),
    Always("lchown"),
    Always("fchownat"),
    Always("setxattr"),
    Always("lsetxattr"),
    Always("fsetxattr"),
    Always("removexattr"),
    Always("lremovexattr"),
    Always("fremovexattr"),
    // The machine's administration.
    Always("reboot"),
    Always("swapon"),
    Always("swapoff"),
    Always("acct"),
    Always("settimeofday"),
    Always("clock_settime"),
    Always("clock_adjtime"),
    Always("adjtimex"),
    Always("sethostname"),
    Always("setdomainname"),
    Always("iopl"),
    Always("ioperm"),
    Always("quotactl"),
    Always("syslog"),
    Always("vhangup"),
    Always("open_by_handle_at"),
});

bool Holds(const RefusedCall& refused, const CallArguments& arguments) {
  if (refused.argument >= arguments.size()) {
    return false;
  }
  const std::uint64_t argument = arguments.at(refused.argument);
  switch (refused.condition) {
    case Condition::kAlways:
      return true;
    case Condition::kUnlessArgumentIs:
      return argument != refused.value;
    case Condition::kIfArgumentIs:
      return (argument & 0xFFFFFFFFU) == refused.value;
    case Condition::kIfArgumentHasAnyOf:
      return (argument & refused.value) != 0;
  }
  return false;
}

}  // namespace

std::span<const RefusedCall> RefusedCalls() { return kRefused; }

std::optional<int> Refusal(std::string_view call, const CallArguments& arguments) {
  for (const RefusedCall& refused : kRefused) {
    if (call == refused.call && Holds(refused, arguments)) {
      return refused.error;
    }
  }
  return std::nullopt;
}

std::uint64_t RefusedFileAccess(int abi) {
  if (abi < 1) {
    return 0;
  }
  std::uint64_t refused =
      LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
      LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR |
      LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
      LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
  if (abi >= 2) {
    refused |= LANDLOCK_ACCESS_FS_REFER;
  }
  if (abi >= 3) {
    refused |= LANDLOCK_ACCESS_FS_TRUNCATE;
  }
  return refused;
}

}  // namespace corvalet
