#include "generation/secret_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvalet {
namespace {

// Hands out the standard allocator's blocks and records what each held when
// it came back.
struct InspectingAllocator {
  using value_type = char;

  char* allocate(std::size_t count) { return std::allocator<char>().allocate(count); }
  void deallocate(char* block, std::size_t count) {
    returned.emplace_back(block, count);
    std::allocator<char>().deallocate(block, count);
  }

  static inline std::vector<std::string> returned;
};

TEST(WipingAllocator, EveryBlockComesBackZeroedAsTheTextGrowsAndGoes) {
  InspectingAllocator::returned.clear();
  {
    std::vector<char, WipingAllocator<char, InspectingAllocator>> text;
    for (const char c : std::string_view("a password that outgrows its first few buffers")) {
      text.push_back(c);
    }
  }
  ASSERT_GE(InspectingAllocator::returned.size(), 3U);  // the growth, and the end
  for (const std::string& block : InspectingAllocator::returned) {
    EXPECT_EQ(block, std::string(block.size(), '\0'));
  }
}

// Even a short text lives on the heap, where the allocator wipes it, never in
// the object as a short std::string's characters would.
TEST(SecretText, KeepsEvenAShortTextOutOfTheObject) {
  SecretUtf8 text;
  text.append("<7°£§>");
  const auto* object = reinterpret_cast<const char*>(&text);
  const char* characters = text.view().data();
  EXPECT_TRUE(characters < object || characters >= object + sizeof(text));
  EXPECT_EQ(text.view(), "<7°£§>");
}

}  // namespace
}  // namespace corvalet
