/*
 * Checks that TrustedFolders, once given folders with Add, answers Hold true only for a path that
 * is one of those folders or lies below one, judged by whole path components. It also checks that
 * PlainAbsolutePaths keeps only the plain absolute entries of a colon-separated list. Each case
 * table pairs an input with its expected answer, and the input is streamed into the failure
 * message so a failing row names itself.
 */
#include "window/defences/trusted_folders.h"

#include <gtest/gtest.h>

namespace corvalet {
namespace {

TEST(TrustedFoldersTest, HoldsWhatLiesInsideATrustedFolderAndNothingBeside) {
  TrustedFolders trusted;
  trusted.Add("/usr/share/tcltk");
  trusted.Add("/home/user/tcl/");  // the user's TCLLIBPATH may end in "/"
  const struct {
    const char* path;
    bool held;
  } cases[] = {
      {"/usr/share/tcltk", true},
      {"/usr/share/tcltk/", true},
      {"/usr/share/tcltk/tcl8.6/msgcat", true},
      {"/home/user/tcl", true},
      {"/home/user/tcl/pkg", true},
      // A sibling whose name only begins like a trusted folder's.
      {"/usr/share/tcltk2", false},
      {"/usr/share/tcltk-evil/pkg", false},
      {"/home/user/tclx", false},
      // A folder around a trusted one.
      {"/usr/share", false},
      {"/", false},
      // Paths whose text lies in a trusted folder while the path does not.
      {"/usr/share/tcltk/../../../tmp/lib", false},
      {"/usr/share/tcltk/./x", false},
      {"/usr/share/tcltk//x", false},
      // Relative paths follow the working directory.
      {"usr/share/tcltk", false},
      {"", false},
  };
  for (const auto& [path, held] : cases) {
    EXPECT_EQ(trusted.Hold(path), held) << path;
  }
}

TEST(TrustedFoldersTest, TrustsNoFolderThatIsNoPlainAbsolutePath) {
  // Each folder here is relative, empty, or holds a "." or ".." component, so none of them may
  // make Hold true. A fresh TrustedFolders per folder keeps one folder's outcome from hiding
  // another's.
  for (const char* folder : {"lib", "./lib", "", ".", "/opt/../tmp", "/opt/./tcl"}) {
    TrustedFolders trusted;
    trusted.Add(folder);
    for (const char* path : {"lib", "lib/x", "/opt/tcl", "/tmp", "/tmp/x"}) {
      EXPECT_FALSE(trusted.Hold(path)) << folder << " holds " << path;
    }
  }
}

TEST(PlainAbsolutePaths, KeepsTheAbsoluteOnesOfAList) {
  const struct {
    const char* list;
    const char* kept;
  } cases[] = {
      {"/etc/fonts", "/etc/fonts"},
      {"/usr/share/icons:/home/user/.icons", "/usr/share/icons:/home/user/.icons"},
      {"fontconfig", ""},
      {"", ""},
      {".", ""},
      {"::", ""},
      {"/etc/fonts:fontconfig:/opt/fonts", "/etc/fonts:/opt/fonts"},
      {"fontconfig:/etc/fonts", "/etc/fonts"},
      {"/etc/fonts:", "/etc/fonts"},
      {"/etc/../tmp:/etc/./fonts:/etc/fonts", "/etc/fonts"},
      {"~/.icons:/usr/share/icons", "/usr/share/icons"},
  };
  // Kept entries are joined by single colons, so empty entries and a trailing colon disappear:
  // "/etc/fonts:" gives "/etc/fonts", and "::" gives "".
  for (const auto& [list, kept] : cases) {
    EXPECT_EQ(PlainAbsolutePaths(list), kept) << list;
  }
}

TEST(TrustedFoldersTest, TheRootHoldsEveryAbsolutePath) {
  TrustedFolders trusted;
  // The root has no final name to match against, so every absolute path lies below it, while a
  // relative path still does not.
  trusted.Add("/");
  EXPECT_TRUE(trusted.Hold("/"));
  EXPECT_TRUE(trusted.Hold("/usr/lib"));
  EXPECT_FALSE(trusted.Hold("usr/lib"));
}

}  // namespace
}  // namespace corvalet
