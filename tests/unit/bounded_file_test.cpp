/*
 * Checks ReadBoundedFile, which either returns a file's whole content or, with no bytes, a problem
 * string that names the path and a reason, plus a missing flag for a file that does not exist.
 * Each test works in a fresh folder made by mkdtemp and removed in TearDown. Large files are made
 * sparse with truncate, so sizes up to a tebibyte cost no disk space.
 */
#include "window/defences/bounded_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace corvalet {
namespace {

// 1 MiB, which the reports below name as "1 MiB".
constexpr std::size_t kLimit = std::size_t{1} << 20U;

class BoundedFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvalet-file-XXXXXX");
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created folder's name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const char* name) const { return folder_ / name; }

  std::string File(const char* name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  }

  // A file of `size` bytes that takes no room on disk.
  std::string SparseFile(const char* name, off_t size) const {
    const std::string path = File(name, "");
    EXPECT_EQ(truncate(path.c_str(), size), 0);
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(BoundedFileTest, ARegularFileIsReadWhole) {
  const std::string content("\0\0\1\0 icon bytes", 15);
  const BoundedFile file = ReadBoundedFile(File("icon.ico", content).c_str(), kLimit);
  EXPECT_EQ(file.problem, "");
  EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), content);

  // A file of exactly the limit is accepted, so the limit is inclusive.
  const BoundedFile largest = ReadBoundedFile(SparseFile("largest.ico", kLimit).c_str(), kLimit);
  EXPECT_EQ(largest.problem, "");
  EXPECT_EQ(largest.bytes.size(), kLimit);
}

TEST_F(BoundedFileTest, WhatIsNoIconIsRefusedAtOnceWithItsReason) {
  const std::string fifo = Path("fifo.ico");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: a blocking open would wait for ever
  const std::string missing = Path("missing.ico");
  // One byte over the limit is refused.
  const std::string large = SparseFile("large.ico", kLimit + 1);
  // Refused by its size alone, before any room is made for it.
  const std::string huge = SparseFile("huge.ico", off_t{1} << 40);
  // Only the missing file sets missing; a FIFO, a folder or a device is reported as not a regular
  // file.
  const struct {
    std::string path;
    std::string problem;
    bool missing;
  } cases[] = {
      {fifo, fifo + ": not a regular file", false},
      {folder_, folder_.string() + ": not a regular file", false},
      {"/dev/zero", "/dev/zero: not a regular file", false},
      {missing, missing + ": No such file or directory", true},
      {large, large + ": larger than 1 MiB", false},
      {huge, huge + ": larger than 1 MiB", false},
  };
  for (const auto& [path, problem, missing] : cases) {
    const BoundedFile file = ReadBoundedFile(path.c_str(), kLimit);
    EXPECT_EQ(file.problem, problem);
    EXPECT_EQ(file.missing, missing) << path;
    EXPECT_TRUE(file.bytes.empty());
  }
}

TEST_F(BoundedFileTest, TheLimitIsNamedInItsReport) {
  const std::string path = SparseFile("large", off_t{4} << 20);
  // The limit is named in KiB or MiB when it divides evenly and in bytes otherwise: 16384 is 16
  // KiB, 3 << 20 is 3 MiB, and 10000 is not a whole number of KiB.
  for (const auto& [limit, problem] : {std::pair<std::size_t, std::string>{16384, "16 KiB"},
                                       {3U << 20U, "3 MiB"},
                                       {10000, "10000 bytes"}}) {
    EXPECT_EQ(ReadBoundedFile(path.c_str(), limit).problem, path + ": larger than " + problem);
  }
}

}  // namespace
}  // namespace corvalet
