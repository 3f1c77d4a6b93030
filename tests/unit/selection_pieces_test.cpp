/*
 * Checks ServePiece, which copies part of a text into a buffer, and PastedText, which gathers
 * appended pieces up to a byte limit. Once a piece would pass that limit, PastedText drops
 * everything it held and refuses every later piece.
 */
#include "window/core/selection_pieces.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace corvalet {
namespace {

// Offsets and sizes count bytes of "secret". For example, offset 4 with room for 4 leaves only 2
// bytes, "et". A negative offset is served as if it were 0.
TEST(ServePieceTest, ServesThePieceAskedForAndNothingPastTheEnd) {
  const struct {
    const char* name;
    int offset;
    int max_bytes;
    std::string_view piece;
  } cases[] = {
      {"all at once", 0, 4000, "secret"},
      {"the first piece", 0, 4, "secr"},
      {"a piece in the middle", 2, 3, "cre"},
      {"the last piece, shorter", 4, 4, "et"},
      {"at the end", 6, 4, ""},
      {"past the end", 7000, 4, ""},
      {"before the start, as from it", -1, 4, "secr"},
      {"no room", 0, 0, ""},
  };
  for (const auto& [name, offset, max_bytes, piece] : cases) {
    // The buffer starts zeroed, so the byte just past what was served must still be '\0'.
    std::array<char, 16> buffer{};
    const int served = ServePiece("secret", offset, buffer.data(), max_bytes);
    EXPECT_EQ(std::string_view(buffer.data(), static_cast<std::size_t>(served)), piece) << name;
    // Nothing is written past what was served.
    EXPECT_EQ(buffer[static_cast<std::size_t>(served)], '\0') << name;
  }
}

TEST(PastedTextTest, TakesPiecesUpToTheLimitExactly) {
  PastedText text(10);
  // The pieces are 5, 0 and 5 bytes, which reach the limit of 10 exactly and are still taken.
  EXPECT_TRUE(text.Append("12345"));
  EXPECT_TRUE(text.Append(""));
  EXPECT_TRUE(text.Append("67890"));
  EXPECT_FALSE(text.given_up());
  EXPECT_EQ(text.view(), "1234567890");
}

TEST(PastedTextTest, GivesUpPastTheLimitAndTakesNothingMore) {
  // Each first piece plus 11 minus its size in 'x's makes 11 bytes, one past the limit. For
  // example, "12345" is followed by six 'x's.
  for (const std::string_view first : {"", "12345", "1234567890"}) {
    PastedText text(10);
    ASSERT_TRUE(text.Append(first));
    EXPECT_FALSE(text.Append(std::string(11 - first.size(), 'x'))) << first;
    EXPECT_TRUE(text.given_up());
    EXPECT_EQ(text.view(), "");
    // An owner that serves without end keeps sending; none of it is taken.
    EXPECT_FALSE(text.Append("1"));
    EXPECT_EQ(text.view(), "");
  }
}

}  // namespace
}  // namespace corvalet
