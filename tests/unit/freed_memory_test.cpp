// Tcl's allocation functions as the program stands in for them: what a
// block no longer holds is wiped at once, and what it holds is kept when it
// moves.
#include "window/defences/freed_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace corvalet {
namespace {

constexpr char kSecret = 'p';

// Whether the `length` bytes at `bytes` are all `byte`.
bool AllAre(const char* bytes, std::size_t length, char byte) {
  return std::string_view(bytes, length).find_first_not_of(byte) == std::string_view::npos;
}

TEST(FreedMemory, ABlockThatShrinksALittleStaysAndWipesWhatItNoLongerHolds) {
  char* block = TclpAlloc(64);
  ASSERT_NE(block, nullptr);
  std::memset(block, kSecret, 64);
  char* shrunk = TclpRealloc(block, 40);
  ASSERT_EQ(shrunk, block);
  EXPECT_TRUE(AllAre(shrunk, 40, kSecret));
  EXPECT_TRUE(AllAre(shrunk + 40, 24, '\0'));
  TclpFree(shrunk);
}

TEST(FreedMemory, ABlockKeepsWhatItHoldsAsItGrowsAndShrinksFarAway) {
  char* block = TclpAlloc(40);
  ASSERT_NE(block, nullptr);
  std::memset(block, kSecret, 40);
  char* grown = TclpRealloc(block, 4096);
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(AllAre(grown, 40, kSecret));
  std::memset(grown, kSecret, 4096);
  char* shrunk = TclpRealloc(grown, 16);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_TRUE(AllAre(shrunk, 16, kSecret));
  TclpFree(shrunk);
}

}  // namespace
}  // namespace corvalet
