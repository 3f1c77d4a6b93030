/*
 * Tests ReadCount on a table of UTF-32 texts, one gtest case each, and checks the verdict it gives
 * and, for accepted texts only, the count it reads. The rows cover the range edges, signs, white
 * space of many kinds, underscores between digits, characters that are not white space,
 * non-decimal forms, and decimal digits from other scripts. A separate test reads a
 * million-character text in one go.
 */
#include "window/core/count_reading.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace corvalet {
namespace {

// One row of the table: `name` becomes the test's name, `text` is what ReadCount reads, and
// `verdict` is what it must return.
struct CountCase {
  const char* name;
  std::u32string text;
  CountVerdict verdict;
  // Left at 0 in rows whose verdict is not kAccepted, because Reads never compares it for them.
  std::size_t count = 0;  // for kAccepted only
};

// Lets gtest print a failing parameter by its case name rather than as the struct's raw bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CountReadingTest : public testing::TestWithParam<CountCase> {};

TEST_P(CountReadingTest, Reads) {
  const CountCase& c = GetParam();
  const CountReading reading = ReadCount(c.text);
  EXPECT_EQ(reading.verdict, c.verdict);
  // Only an accepted reading has a count worth checking, so the table gives no count for the other
  // verdicts.
  if (c.verdict == CountVerdict::kAccepted) {
    EXPECT_EQ(reading.count, c.count);
  }
}

// Short aliases that keep each table row on one line.
constexpr auto kEmpty = CountVerdict::kEmpty;
constexpr auto kNotANumber = CountVerdict::kNotANumber;
constexpr auto kTooSmall = CountVerdict::kTooSmall;
constexpr auto kTooLarge = CountVerdict::kTooLarge;
constexpr auto kAccepted = CountVerdict::kAccepted;

// The edges show the accepted range: 7 and 299 pass while 6 and 300 do not. A number too long for
// any integer is still judged by its sign, so ten thousand nines is kTooLarge and the same with a
// minus is kTooSmall. Ten thousand leading zeros still read as 12.
const CountCase kCases[] = {
    {"Nothing", U"", kEmpty},

    // Plain counts and the edges of the range.
    {"Seven", U"7", kAccepted, 7},
    {"Sixteen", U"16", kAccepted, 16},
    {"TwoHundredNinetyNine", U"299", kAccepted, 299},
    {"Six", U"6", kTooSmall},
    {"Zero", U"0", kTooSmall},
    {"MinusFive", U"-5", kTooSmall},
    {"MinusZero", U"-0", kTooSmall},
    {"ThreeHundred", U"300", kTooLarge},
    {"ThreeHundredOne", U"301", kTooLarge},
    {"ThirtyDigits", U"123456789012345678901234567890", kTooLarge},
    {"ThirtyDigitsNegative", U"-123456789012345678901234567890", kTooSmall},
    {"TenThousandDigits", std::u32string(10000, U'9'), kTooLarge},
    {"TenThousandDigitsNegative", U"-" + std::u32string(10000, U'9'), kTooSmall},
    {"LeadingZerosBeyondAnyInteger", std::u32string(10000, U'0') + U"12", kAccepted, 12},

    // Signs, white space, separators.
    {"Plus", U"+12", kAccepted, 12},
    {"LeadingZero", U"012", kAccepted, 12},
    {"SpacesAround", U"  12  ", kAccepted, 12},
    {"TabsAndLineBreaksAround", U"\t\n\v\f\r12\r\n", kAccepted, 12},
    {"NoBreakSpaceAround", U"\u00A012\u00A0", kAccepted, 12},
    {"IdeographicAndLineSeparatorAround", U"\u300012\u2028", kAccepted, 12},
    {"NextLineAround", U"\u008512\u0085", kAccepted, 12},
    {"Underscore", U"1_2", kAccepted, 12},
    {"UnderscoresBetweenEachDigit", U"1_0_0", kAccepted, 100},
    {"OneSpace", U" ", kNotANumber},
    {"WhiteSpaceOnly", U"\t\u00A0\u3000", kNotANumber},
    {"SignOnly", U"+", kNotANumber},
    {"SpaceBetweenDigits", U"1 2", kNotANumber},
    {"SpaceAfterSign", U"+ 12", kNotANumber},
    {"TwoSigns", U"--12", kNotANumber},
    {"PlusMinus", U"+-12", kNotANumber},
    {"MinusSignCharacter", U"\u221212", kNotANumber},
    {"FullWidthPlus", U"\uFF0B12", kNotANumber},
    {"DoubleUnderscore", U"1__2", kNotANumber},
    {"LeadingUnderscore", U"_12", kNotANumber},
    {"TrailingUnderscore", U"12_", kNotANumber},
    {"UnderscoreAfterSign", U"+_12", kNotANumber},
    {"UnderscoreAlone", U"_", kNotANumber},

    // Not white space: these make the text no number.
    {"ZeroWidthSpace", U"\u200B12", kNotANumber},
    {"ByteOrderMark", U"\uFEFF12", kNotANumber},
    {"FileSeparator", U"12\u001C", kNotANumber},
    {"UnitSeparator", U"\u001F12", kNotANumber},
    {"Nul", std::u32string(U"12") + U'\0', kNotANumber},

    // Not whole numbers in base 10.
    {"Letters", U"abc", kNotANumber},
    {"DigitsThenLetters", U"12abc", kNotANumber},
    {"DecimalPoint", U"12.0", kNotANumber},
    {"Exponent", U"1e3", kNotANumber},
    {"HexPrefix", U"0x10", kNotANumber},

    // Decimal digits of any script count with their value; other numerals don't.
    {"FullWidthDigits", U"\uFF11\uFF12", kAccepted, 12},
    {"ArabicIndicDigits", U"\u0661\u0666", kAccepted, 16},
    {"DevanagariDigits", U"\u0968\u096F\u096F", kAccepted, 299},
    {"MixedScripts", U"1\uFF16", kAccepted, 16},
    {"MathematicalDigitsBeyondTheBasicPlane", U"\U0001D7CF\U0001D7D0", kAccepted, 12},
    {"Superscripts", U"\u00B9\u00B2", kNotANumber},
    {"CircledDigits", U"\u2460\u2461", kNotANumber},
    {"RomanNumeral", U"\u216B", kNotANumber},
    {"FullWidthThreeHundred", U"\uFF13\uFF10\uFF10", kTooLarge},
};

// Each test is named after its case's `name`. gtest accepts only letters, digits and underscores
// in these names, and they must be unique, so every row uses a distinct CamelCase name.
INSTANTIATE_TEST_SUITE_P(Table, CountReadingTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CountCase>& info) {
                           return std::string(info.param.name);
                         });

// A text of a million characters is read at once: the reading is linear.
TEST(CountReadingLongText, MillionCharactersOfSpaceAroundACount) {
  // Half a million spaces on each side of "42" make 1,000,002 characters, and the reading must
  // trim both ends to reach 42.
  const std::u32string padding(500000, U' ');
  const CountReading reading = ReadCount(padding + U"42" + padding);
  EXPECT_EQ(reading.verdict, CountVerdict::kAccepted);
  EXPECT_EQ(reading.count, 42U);
}

}  // namespace
}  // namespace corvalet
