// The sandbox: no new privileges, Landlock's rules (through its system
// calls, which the C library does not wrap), then the filter.
#include "window/defences/sandbox.h"

#include <dirent.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "window/defences/refused_calls.h"

// A build with AddressSanitizer checks for leaks at exit.
#if defined(__SANITIZE_ADDRESS__)
#define CORVALET_CHECKS_LEAKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define CORVALET_CHECKS_LEAKS 1
#endif
#endif
#if defined(CORVALET_CHECKS_LEAKS)
#include <sanitizer/common_interface_defs.h>
#endif

namespace corvalet {
namespace {

// Whether this thread is the process's only one. (Where /proc can't be
// read, no other is seen.)
bool OnlyThread() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) {
    return true;
  }
  int threads = 0;
  while (const dirent* entry = readdir(tasks)) {
    threads += entry->d_name[0] == '.' ? 0 : 1;
  }
  closedir(tasks);
  return threads <= 1;
}

// The version of Landlock that the kernel has; 0 for none, or one that is
// turned off.
int LandlockVersion() {
  const long version =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return version < 0 ? 0 : static_cast<int>(version);
}

// Takes from this thread, and every thread it starts, the rights to files
// that Landlock at version `abi` can refuse; with no rule, nothing is left of
// them anywhere.
bool RestrictFiles(int abi) {
  // The ruleset's first field, which every version takes; later ones are 0.
  struct {
    std::uint64_t handled_access_fs;
  } ruleset{RefusedFileAccess(abi)};
  const auto fd =
      static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
  if (fd < 0) {
    return false;
  }
  const bool restricted = syscall(SYS_landlock_restrict_self, fd, 0) == 0;
  close(fd);
  return restricted;
}

bool AddRefusal(scmp_filter_ctx filter, const RefusedCall& refused) {
  const int call = seccomp_syscall_resolve_name(refused.call);
  if (call == __NR_SCMP_ERROR) {
    return false;
  }
  const std::uint32_t action = SCMP_ACT_ERRNO(static_cast<std::uint32_t>(refused.error));
  const auto add = [&](scmp_compare compare, std::uint64_t mask, std::uint64_t value) {
    const scmp_arg_cmp comparison{refused.argument, compare, mask, value};
    return seccomp_rule_add_array(filter, action, call, 1, &comparison) == 0;
  };
  switch (refused.condition) {
    case Condition::kAlways:
      return seccomp_rule_add(filter, action, call, 0) == 0;
    case Condition::kUnlessArgumentIs:
      return add(SCMP_CMP_NE, refused.value, 0);
    case Condition::kIfArgumentIs:
      return add(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFU, refused.value);
    case Condition::kIfArgumentHasAnyOf:
      // A rule for each bit: a comparison tells a value, not any of its bits.
      for (std::uint64_t bit = 1; bit != 0; bit <<= 1U) {
        if ((refused.value & bit) != 0 && !add(SCMP_CMP_MASKED_EQ, bit, bit)) {
          return false;
        }
      }
      return true;
  }
  return false;
}

// Builds the filter and loads it on every thread of the process. A call made
// through another architecture's calls than the program's own (x86-64's
// 32-bit ones, say), which the filter's numbers would not match, is refused.
bool LoadFilter() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (filter == nullptr) {
    return false;
  }
  bool built = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(EPERM)) == 0 &&
               seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
  for (const RefusedCall& refused : RefusedCalls()) {
#if defined(CORVALET_CHECKS_LEAKS)
    if (refused.needed_to_check_leaks) {
      continue;
    }
#endif
    built = built && AddRefusal(filter, refused);
  }
  built = built && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return built;
}

}  // namespace

SandboxParts EnterSandbox(OutputStreams& streams) {
#if defined(CORVALET_CHECKS_LEAKS)
  // The sanitizers read what they will need later while they still can.
  __sanitizer_sandbox_arguments sanitizers{0, -1, 0};
  __sanitizer_sandbox_on_notify(&sanitizers);
#endif
  SandboxParts parts;
  // Without it, an unprivileged process may take neither Landlock's rules
  // nor a filter; with it, no program it could start would gain privileges.
  const bool no_new_privileges = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
  parts.one_thread = OnlyThread();
  const int abi = no_new_privileges ? LandlockVersion() : 0;
  parts.landlock = abi >= 1 && RestrictFiles(abi);
  parts.truncation = parts.landlock && abi >= 3;
  parts.filter = no_new_privileges && LoadFilter();

  if (!parts.filter) {
    streams.ReportError(
        "corvalet: no system call filter: programs, the network and other processes stay within "
        "reach");
  }
  if (!parts.landlock) {
    streams.ReportError("corvalet: no Landlock: files can still be written");
  } else if (!parts.truncation) {
    streams.ReportError("corvalet: a Landlock older than version 3: files can still be truncated");
  }
  if (parts.landlock && !parts.one_thread) {
    streams.ReportError(
        "corvalet: a thread started before Landlock: files can still be written from it");
  }
  return parts;
}

}  // namespace corvalet
