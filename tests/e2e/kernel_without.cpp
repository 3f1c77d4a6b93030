// Runs a program as on a kernel that lacks part of what the sandbox asks of
// it, to try the real program there: a filter of its own has the kernel fail
// those calls as such a kernel fails them, then the program takes its place.
//   landlock  Landlock's calls fail with ENOSYS, as on a kernel without
//             Landlock, or with it turned off;
//   filter    seccomp(2) fails with ENOSYS, and prctl's PR_SET_SECCOMP with
//             EINVAL, as on a kernel without seccomp's filters.
// Usage: kernel_without landlock|filter PROGRAM [ARGUMENT...]
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fputs("usage: kernel_without landlock|filter PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  bool made = filter != nullptr;
  if (made && std::strcmp(argv[1], "landlock") == 0) {
    for (const int call : {SCMP_SYS(landlock_create_ruleset), SCMP_SYS(landlock_add_rule),
                           SCMP_SYS(landlock_restrict_self)}) {
      made = made && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), call, 0) == 0;
    }
  } else if (made && std::strcmp(argv[1], "filter") == 0) {
    const scmp_arg_cmp setting_seccomp{0, SCMP_CMP_EQ, PR_SET_SECCOMP, 0};
    made = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(seccomp), 0) == 0 &&
           seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(prctl), 1,
                                  &setting_seccomp) == 0;
  } else {
    made = false;
  }
  if (!made || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || seccomp_load(filter) != 0) {
    std::fprintf(stderr, "kernel_without: cannot hide %s\n", argv[1]);
    return 2;
  }
  seccomp_release(filter);
  execv(argv[2], &argv[2]);
  std::perror("kernel_without");
  return 2;
}
