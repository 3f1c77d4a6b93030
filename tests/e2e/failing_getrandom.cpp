// getrandom(2) that always fails, as a broken random source would: loaded
// with LD_PRELOAD in front of the C library's, to try the real program with it.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

extern "C" ssize_t getrandom(void* /*buffer*/, std::size_t /*length*/, unsigned int /*flags*/) {
  errno = EIO;
  return -1;
}
