#include "window/core/unicode_data.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace corvalet {
namespace {

// The tables built into the program agree with ICU on every code point.
TEST(UnicodeData, AgreesWithIcuOnEveryCodePoint) {
  int spaces = 0;
  int digits = 0;
  for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
    const bool space = u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0;
    const int digit = u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1;
    ASSERT_EQ(IsWhiteSpace(static_cast<char32_t>(c)), space) << std::hex << c;
    ASSERT_EQ(DecimalDigitValue(static_cast<char32_t>(c)), digit) << std::hex << c;
    spaces += space ? 1 : 0;
    digits += digit >= 0 ? 1 : 0;
  }
  EXPECT_EQ(spaces, 25);  // as of Unicode 15
  EXPECT_GE(digits, 660);
}

TEST(UnicodeData, BeyondUnicodeIsNeither) {
  EXPECT_FALSE(IsWhiteSpace(0x110000));
  EXPECT_EQ(DecimalDigitValue(0x110000), -1);
  EXPECT_EQ(DecimalDigitValue(0xFFFFFFFF), -1);
}

}  // namespace
}  // namespace corvalet
