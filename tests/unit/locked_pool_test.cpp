#include "generation/locked_pool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvalet {
namespace {

std::uintptr_t Address(const void* block) { return reinterpret_cast<std::uintptr_t>(block); }

// (The pool is the process's: each test gives back all it takes.)
TEST(LockedPool, HandsOutBlocksThatDoNotOverlapUntilItIsFull) {
  std::vector<void*> blocks;
  while (void* block = AllocateLocked(1000)) {
    blocks.push_back(block);
  }
  // 1000 bytes take 16 granules of 64: two such blocks to a kilobyte and a half.
  EXPECT_EQ(blocks.size(), kLockedPoolBytes / 1024);
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    EXPECT_GE(Address(blocks[i]), Address(blocks[i - 1]) + 1000);
  }
  // A block given back makes room for one of its size, in its place.
  ASSERT_TRUE(FreeLocked(blocks[2], 1000));
  EXPECT_EQ(AllocateLocked(1000), blocks[2]);
  for (void* block : blocks) {
    EXPECT_TRUE(FreeLocked(block, 1000));
  }
}

TEST(LockedPool, LeavesToTheHeapWhatItHasNoRoomFor) {
  EXPECT_EQ(AllocateLocked(kLockedPoolBytes + 1), nullptr);
  int on_the_heap = 0;
  EXPECT_FALSE(FreeLocked(&on_the_heap, sizeof on_the_heap));
  // The allocator takes a block from the heap then, and gives it back there.
  LockedAllocator<char> allocator;
  char* large = allocator.allocate(kLockedPoolBytes * 2);
  large[kLockedPoolBytes * 2 - 1] = 'x';
  allocator.deallocate(large, kLockedPoolBytes * 2);
  char* small = allocator.allocate(16);
  EXPECT_EQ(FreeLocked(small, 16), true);  // from the pool, and so back to it
}

TEST(LockedPool, FreedBlocksJoinForALargerOne) {
  void* first = AllocateLocked(kLockedPoolBytes / 2);
  void* second = AllocateLocked(kLockedPoolBytes / 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(AllocateLocked(1), nullptr);
  FreeLocked(first, kLockedPoolBytes / 2);
  FreeLocked(second, kLockedPoolBytes / 2);
  void* whole = AllocateLocked(kLockedPoolBytes);
  EXPECT_NE(whole, nullptr);
  FreeLocked(whole, kLockedPoolBytes);
}

}  // namespace
}  // namespace corvalet
