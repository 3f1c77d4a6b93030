// getrandom(2) with the faults of a real random source, loaded with
// LD_PRELOAD in front of the C library's, to try the real program with them.
// CORVALET_GETRANDOM_FAULT picks the fault:
//   fail       every call fails, as a broken source would;
//   interrupt  every other call is interrupted by a signal before it reads
//              anything (EINTR), and the others read at most three bytes,
//              as a call interrupted part way does: the caller must go on
//              until it has all it asked for;
//   record     every call reads the kernel's source and appends what it
//              read to the file "bytes" in the folder that
//              CORVALET_GETRANDOM_RECORD names, after its length in four
//              bytes, least significant first, so that a test can look for
//              those bytes in the program's memory; once a file "fail" is in
//              that folder, calls fail instead. The file is opened as the
//              library is loaded, before the program gives up writing files,
//              and kept open: a test that empties it starts it anew.

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Recording() {
  const char* fault = std::getenv("CORVALET_GETRANDOM_FAULT");
  return fault != nullptr && std::strcmp(fault, "record") == 0;
}

// The file "bytes", open to append to; -1 when it can't be.
int RecordFile() {
  static const int file = [] {
    const char* folder = std::getenv("CORVALET_GETRANDOM_RECORD");
    return folder == nullptr ? -1
                             : open((std::string(folder) + "/bytes").c_str(),
                                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  }();
  return file;
}

__attribute__((constructor)) void OpenRecordFile() {
  if (Recording()) {
    RecordFile();
  }
}

ssize_t Record(void* buffer, std::size_t length, unsigned int flags) {
  const char* folder = std::getenv("CORVALET_GETRANDOM_RECORD");
  if (folder == nullptr || access((std::string(folder) + "/fail").c_str(), F_OK) == 0) {
    errno = EIO;
    return -1;
  }
  const ssize_t got = syscall(SYS_getrandom, buffer, length, flags);
  if (got > 0 && RecordFile() >= 0) {
    const auto size = static_cast<std::uint32_t>(got);
    const unsigned char length_bytes[4] = {
        static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8U),
        static_cast<unsigned char>(size >> 16U), static_cast<unsigned char>(size >> 24U)};
    (void)!write(RecordFile(), length_bytes, sizeof length_bytes);
    (void)!write(RecordFile(), buffer, static_cast<std::size_t>(got));
  }
  return got;
}

}  // namespace

extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned int flags) {
  if (Recording()) {
    return Record(buffer, length, flags);
  }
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
