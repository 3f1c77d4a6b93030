// Reading the icon file without waiting on or trusting the working
// directory: one open, and the check and the read on that descriptor.
#include "window/icon_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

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

IconFile Problem(const char* path, const char* what) {
  std::string problem(path);
  problem += ": ";
  problem += what;
  return {{}, problem};
}

}  // namespace

IconFile ReadIconFile(const char* path) {
  const Descriptor file(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    return Problem(path, std::strerror(errno));  // NOLINT(concurrency-mt-unsafe): one thread
  }
  struct stat status {};
  if (fstat(file.get(), &status) != 0) {
    return Problem(path, std::strerror(errno));  // NOLINT(concurrency-mt-unsafe): one thread
  }
  if (!S_ISREG(status.st_mode)) {
    return Problem(path, "not a regular file");
  }
  if (status.st_size > static_cast<off_t>(kLargestIconFile)) {
    return Problem(path, "larger than 1 MiB");
  }

  // Read to the end, whatever the size said: a file that has grown since is
  // caught too.
  IconFile icon;
  icon.bytes.reserve(static_cast<std::size_t>(status.st_size) + 1);
  std::array<unsigned char, 4096> chunk{};
  while (icon.bytes.size() <= kLargestIconFile) {
    const ssize_t got = read(file.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return Problem(path, std::strerror(errno));  // NOLINT(concurrency-mt-unsafe): one thread
    }
    if (got == 0) {
      return icon;
    }
    icon.bytes.insert(icon.bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  return Problem(path, "larger than 1 MiB");
}

}  // namespace corvalet
