// Fuzzes reading a bounded file: whatever its bytes, its size and its limit,
// a regular file (or a link to one) is read exactly as it is, or refused as
// larger than the limit when it is, and anything else (a FIFO with no
// writer, a folder, nothing at all) is refused at once with its reason. The
// files are made for each input in a folder of the run's own.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "window/defences/bounded_file.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::string folder;

void RemoveFolder() { std::filesystem::remove_all(folder); }

std::uint32_t Take32(const std::uint8_t* data) {
  return static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8U) |
         (static_cast<std::uint32_t>(data[2]) << 16U) |
         (static_cast<std::uint32_t>(data[3]) << 24U);
}

void Write(const std::string& path, std::string_view content, off_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Check(fd >= 0);
  Check(write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
  Check(ftruncate(fd, size) == 0);  // beyond the content, a hole that reads as zeros
  Check(close(fd) == 0);
}

// Whether `problem` says, of `path`, that it is larger than `limit`: in MiB
// where the limit is whole MiB, else in KiB where it is whole KiB, else in
// bytes (and a limit of none in any of them).
bool SaysLargerThan(const std::string& problem, const std::string& path, std::size_t limit) {
  const std::string start = path + ": larger than ";
  if (!problem.starts_with(start)) {
    return false;
  }
  const std::string said = problem.substr(start.size());
  const std::size_t space = said.find(' ');
  if (space == std::string::npos || space == 0) {
    return false;
  }
  const std::string number = said.substr(0, space);
  const std::string unit = said.substr(space + 1);
  if (number.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const std::size_t value = std::stoull(number);
  if (limit == 0) {
    return value == 0;  // none of any unit
  }
  if (limit % (1U << 20U) == 0) {
    return unit == "MiB" && value << 20U == limit;
  }
  if (limit % 1024 == 0) {
    return unit == "KiB" && value * 1024 == limit;
  }
  return unit == "bytes" && value == limit;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string pattern = std::filesystem::temp_directory_path() / "corvalet-fuzz-file-XXXXXX";
  Check(mkdtemp(pattern.data()) != nullptr);
  folder = pattern;
  Check(std::atexit(RemoveFolder) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) {
    return 0;
  }
  // The kind of file, its limit (now and then a whole number of KiB or
  // MiB), how far it reaches past its bytes, and its bytes.
  const std::uint8_t kind = data[0] % 5;
  const std::uint32_t chosen_limit = Take32(data + 1);
  std::size_t limit = chosen_limit % 8192;
  if (chosen_limit >> 30U == 1) {
    limit = (chosen_limit % 4) << 10U;
  } else if (chosen_limit >> 30U == 2) {
    limit = (chosen_limit % 3) << 20U;
  }
  const std::size_t past = Take32(data + 5) % 3 == 0 ? Take32(data + 5) % (3U << 20U) : 0;
  const std::string_view content(reinterpret_cast<const char*>(data) + 9, size - 9);

  const std::string path = folder + "/icon.ico";
  const std::string target = folder + "/target";
  unlink(path.c_str());
  std::string expected;  // the file's bytes, when it is a regular file
  bool regular = true;
  switch (kind) {
    case 0:  // a regular file
    case 1:  // a link to one
      expected = content;
      expected.resize(content.size() + past, '\0');
      Write(kind == 0 ? path : target, content, static_cast<off_t>(expected.size()));
      if (kind == 1) {
        Check(symlink(target.c_str(), path.c_str()) == 0);
      }
      break;
    case 2:  // a FIFO nobody writes: opened to wait, it would wait for ever
      Check(mkfifo(path.c_str(), 0600) == 0);
      regular = false;
      break;
    case 3:
      Check(mkdir(path.c_str(), 0700) == 0);
      regular = false;
      break;
    default:  // nothing there
      regular = false;
      break;
  }

  const corvalet::BoundedFile read = corvalet::ReadBoundedFile(path.c_str(), limit);
  if (regular && expected.size() <= limit) {
    Check(read.problem.empty());
    Check(std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()) ==
          expected);
  } else {
    Check(read.bytes.empty());
    if (regular) {
      Check(SaysLargerThan(read.problem, path, limit));
    } else if (kind == 4) {
      Check(read.problem == path + ": " + std::strerror(ENOENT));
    } else {
      Check(read.problem == path + ": not a regular file");
    }
  }

  if (kind == 3) {
    rmdir(path.c_str());
  }
  unlink(target.c_str());
  return 0;
}
