/*
 * Judges paths by their text alone: IsPlainAbsolutePath is the one test, PlainAbsolutePaths
 * applies it to each ":"-separated entry, and TrustedFolders stores the folders that pass, without
 * trailing slashes, so that Hold can match a path by its prefix.
 */
#include "window/defences/trusted_folders.h"

#include <algorithm>

namespace corvalet {

bool IsPlainAbsolutePath(std::string_view path) {
  if (!path.starts_with('/')) {
    return false;
  }
  // Dropping the leading and one trailing "/" leaves nothing for "/" itself, which passes; "/a//b"
  // gives an empty component and fails.
  path.remove_prefix(1);
  if (path.ends_with('/')) {
    path.remove_suffix(1);
  }
  while (!path.empty()) {
    const std::string_view component = path.substr(0, path.find('/'));
    if (component.empty() || component == "." || component == "..") {
      return false;
    }
    // The min covers the last component, which has no "/" after it.
    path.remove_prefix(std::min(path.size(), component.size() + 1));
  }
  return true;
}

std::string PlainAbsolutePaths(std::string_view list) {
  std::string kept;
  while (true) {
    const std::size_t end = std::min(list.find(':'), list.size());
    const std::string_view path = list.substr(0, end);
    if (IsPlainAbsolutePath(path)) {
      kept.append(kept.empty() ? "" : ":").append(path);
    }
    if (end == list.size()) {
      return kept;
    }
    list.remove_prefix(end + 1);
  }
}

void TrustedFolders::Add(std::string_view folder) {
  if (!IsPlainAbsolutePath(folder)) {
    return;
  }
  // Stops at "/" itself, which Hold then lets hold every plain absolute path.
  while (folder.size() > 1 && folder.ends_with('/')) {
    folder.remove_suffix(1);
  }
  folders_.emplace_back(folder);
}

bool TrustedFolders::Hold(std::string_view path) const {
  if (!IsPlainAbsolutePath(path)) {
    return false;
  }
  return std::any_of(folders_.begin(), folders_.end(), [&](const std::string& folder) {
    return path.starts_with(folder) &&
           (path.size() == folder.size() || path[folder.size()] == '/' || folder == "/");
  });
}

}  // namespace corvalet
