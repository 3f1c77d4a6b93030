/*
 * Checks ProgramPath, which must name the running binary by an absolute path whatever argv[0]
 * holds. It also checks PathFrom, which joins an argv[0] holding a slash onto a folder and leaves
 * every other value as it is.
 */
#include "window/defences/working_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace corvalet {
namespace {

TEST(ProgramPath, NamesTheBinaryTheKernelRunsWhateverArgv0Says) {
  struct stat running {};
  // The running binary is identified by device and inode through /proc/self/exe, so a symlink or a
  // differently spelled path to the same file still passes.
  ASSERT_EQ(stat("/proc/self/exe", &running), 0);
  for (const char* argv0 : {"corvalet", "./corvalet", "build/corvalet", "/nowhere/corvalet", ""}) {
    const std::string path = ProgramPath(argv0);
    SCOPED_TRACE(argv0);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    struct stat named {};
    ASSERT_EQ(stat(path.c_str(), &named), 0);
    EXPECT_EQ(named.st_dev, running.st_dev);
    EXPECT_EQ(named.st_ino, running.st_ino);
  }
}

TEST(PathFrom, PutsAPathThatNamesAFolderInTheFolder) {
  struct Case {
    const char* folder;
    const char* argv0;
    const char* seen;
  };
  for (const Case& c : {
           // The join is plain text: "." and ".." stay in the result, and the folder "/" adds no
           // second slash.
           Case{"/home/user", "build/corvalet", "/home/user/build/corvalet"},
           Case{"/home/user", "./corvalet", "/home/user/./corvalet"},
           Case{"/home/user", "../bin/corvalet", "/home/user/../bin/corvalet"},
           Case{"/", "usr/bin/corvalet", "/usr/bin/corvalet"},
           // Already absolute, or a name for PATH: as it is.
           Case{"/home/user", "/usr/bin/corvalet", "/usr/bin/corvalet"},
           Case{"/home/user", "corvalet", "corvalet"},
           // No folder known: as it is, for Tcl.
           Case{"", "build/corvalet", "build/corvalet"},
           Case{"/home/user", "", ""},
       }) {
    EXPECT_EQ(PathFrom(c.folder, c.argv0), c.seen) << c.folder << " " << c.argv0;
  }
}

}  // namespace
}  // namespace corvalet
