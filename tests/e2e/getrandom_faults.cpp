// getrandom(2) with the faults of a real random source, loaded with
// LD_PRELOAD in front of the C library's, to try the real program with them.
// CORVALET_GETRANDOM_FAULT picks the fault:
//   fail       every call fails, as a broken source would;
//   interrupt  every other call is interrupted by a signal before it reads
//              anything (EINTR), and the others read at most three bytes,
//              as a call interrupted part way does: the caller must go on
//              until it has all it asked for.

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned int flags) {
  const char* fault = std::getenv("CORVALET_GETRANDOM_FAULT");
  if (fault != nullptr && std::strcmp(fault, "interrupt") == 0) {
    static bool interrupted = false;
    interrupted = !interrupted;
    if (interrupted) {
      errno = EINTR;
      return -1;
    }
    return syscall(SYS_getrandom, buffer, std::min<std::size_t>(length, 3), flags);
  }
  errno = EIO;
  return -1;
}
