// The program's path taken, and the working directory left for /.
#include "window/defences/working_directory.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace corvalet {

std::string ProgramPath(const char* argv0) {
  std::array<char, PATH_MAX> binary{};
  // readlink writes no terminating NUL, and a length that fills the whole buffer may be cut short,
  // so only a shorter one is taken.
  const ssize_t length = readlink("/proc/self/exe", binary.data(), binary.size());
  if (length > 0 && static_cast<std::size_t>(length) < binary.size()) {
    return {binary.data(), static_cast<std::size_t>(length)};
  }
  // With a null buffer and size 0, getcwd allocates one, hence the free; when it fails, PathFrom
  // gets an empty folder and returns argv0 unchanged.
  char* folder = getcwd(nullptr, 0);
  std::string path = PathFrom(folder != nullptr ? folder : "", argv0);
  std::free(folder);  // NOLINT(*-no-malloc,*-owning-memory): getcwd's own
  return path;
}

std::string PathFrom(std::string_view folder, std::string_view argv0) {
  if (folder.empty() || argv0.empty() || argv0.front() == '/' ||
      argv0.find('/') == std::string_view::npos) {
    return std::string(argv0);
  }
  std::string path(folder);
  // Folder "/home/u" and argv0 "bin/x" give "/home/u/bin/x".
  if (path.back() != '/') {
    path += '/';
  }
  path += argv0;
  return path;
}

bool LeaveWorkingDirectory() { return chdir("/") == 0; }

}  // namespace corvalet
