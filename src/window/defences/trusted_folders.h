// The folders from which Tcl may load code into the program, its own
// directories and those the user names, and the paths by which the libraries
// beneath find their files. A path is judged by its text alone, so only a
// plain absolute path can be trusted or be found in a trusted folder: a
// relative one would follow the working directory, and a "." or ".." would
// lead out of the folder it seems to lie in.
#ifndef CORVALET_WINDOW_DEFENCES_TRUSTED_FOLDERS_H_
#define CORVALET_WINDOW_DEFENCES_TRUSTED_FOLDERS_H_

#include <string>
#include <string_view>
#include <vector>

namespace corvalet {

// Whether `path` is absolute and holds no empty, "." or ".." component but
// perhaps a trailing "/".
bool IsPlainAbsolutePath(std::string_view path);

// The plain absolute paths of `list`, paths separated by ":", in their order;
// the others are left out.
std::string PlainAbsolutePaths(std::string_view list);

class TrustedFolders {
 public:
  // Trusts `folder` and everything in it; a folder that is no plain
  // absolute path is left out.
  void Add(std::string_view folder);

  // Whether `path` is one of the trusted folders or lies inside one: with a
  // "/" after the folder's name, so /usr/lib2 does not lie in /usr/lib.
  [[nodiscard]] bool Hold(std::string_view path) const;

 private:
  std::vector<std::string> folders_;
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_TRUSTED_FOLDERS_H_
