// Reading a file without waiting on or trusting its folder: one open, and the
// check and the read on that descriptor.
#include "window/defences/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace corvalet {
namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }

  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

BoundedFile Problem(const char* path, const std::string& what) {
  std::string problem(path);
  problem += ": ";
  problem += what;
  return {{}, problem};
}

// "larger than 1 MiB", "larger than 16 KiB"
std::string TooLarge(std::size_t limit) {
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = kKiB * kKiB;
  if (limit % kMiB == 0) {
    return "larger than " + std::to_string(limit / kMiB) + " MiB";
  }
  if (limit % kKiB == 0) {
    return "larger than " + std::to_string(limit / kKiB) + " KiB";
  }
  return "larger than " + std::to_string(limit) + " bytes";
}

}  // namespace

BoundedFile ReadBoundedFile(const char* path, std::size_t limit) {
  const Descriptor file(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    const int error = errno;
    BoundedFile not_there = Problem(path, std::strerror(error));  // NOLINT(concurrency-mt-unsafe)
    not_there.missing = error == ENOENT;
    return not_there;
  }
  struct stat status {};
  if (fstat(file.get(), &status) != 0) {
    return Problem(path, std::strerror(errno));  // NOLINT(concurrency-mt-unsafe): one thread
  }
  if (!S_ISREG(status.st_mode)) {
    return Problem(path, "not a regular file");
  }
  if (static_cast<std::uintmax_t>(status.st_size) > limit) {
    return Problem(path, TooLarge(limit));
  }

  // Read to the end, whatever the size said: a file that has grown since is
  // caught too.
  BoundedFile file_read;
  file_read.bytes.reserve(static_cast<std::size_t>(status.st_size) + 1);
  std::array<unsigned char, 4096> chunk{};
  while (file_read.bytes.size() <= limit) {
    const ssize_t got = read(file.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return Problem(path, std::strerror(errno));  // NOLINT(concurrency-mt-unsafe): one thread
    }
    if (got == 0) {
      return file_read;
    }
    file_read.bytes.insert(file_read.bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  return Problem(path, TooLarge(limit));
}

}  // namespace corvalet
