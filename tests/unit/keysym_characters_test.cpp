/*
 * Checks KeysymCharacter against a table of keysyms and the character each one should give, and
 * checks IsGraphic against chosen characters. Each KeysymCase row becomes a test of its own, named
 * by its name field, and PrintTo makes a failure show that name rather than the raw struct. An
 * expected character of zero means the keysym types no character.
 */
#include "window/core/keysym_characters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace corvalet {
namespace {

struct KeysymCase {
  const char* name;
  std::uint32_t keysym;
  // Zero where no character is expected: a control such as 0x7F, a code point past U+10FFFF, a
  // surrogate, a cursor or function key, or a legacy keysym such as 0x6C1.
  char32_t character;
};

// googletest calls this to print a parameter, so a failing row is reported by its name.
void PrintTo(const KeysymCase& c, std::ostream* os) { *os << c.name; }

class KeysymCharacterTest : public testing::TestWithParam<KeysymCase> {};

TEST_P(KeysymCharacterTest, IsTheCharacterTheKeyTypes) {
  // The table's KeypadEnter expects '\r' while its Return expects zero, so the keypad and main
  // keys are not mapped alike.
  EXPECT_EQ(KeysymCharacter(GetParam().keysym), GetParam().character);
}

// The keysyms as X's protocol lists them (keysymdef.h): Latin-1 as its own
// code, Unicode as 0x01000000 plus its code point, the keypad by its own.
// clang-format off
const KeysymCase kKeysymCases[] = {
    {"Space", 0x20, U' '},
    {"Digit", 0x31, U'1'},
    {"Tilde", 0x7E, U'~'},
    {"YDiaeresis", 0xFF, U'\u00FF'},
    {"NoBreakSpace", 0xA0, U'\u00A0'},
    {"Section", 0xA7, U'\u00A7'},
    {"NotLatin1Control", 0x7F, 0},
    {"LatinExtended", 0x01000101, U'\u0101'},
    {"BeyondPlaneZero", 0x0101D7CF, U'\U0001D7CF'},
    {"LastCodePoint", 0x0110FFFF, U'\U0010FFFF'},
    {"PastUnicode", 0x01110000, 0},
    {"Surrogate", 0x0100D800, 0},
    {"KeypadAdd", 0xFFAB, U'+'},
    {"KeypadZero", 0xFFB0, U'0'},
    {"KeypadNine", 0xFFB9, U'9'},
    {"KeypadMultiply", 0xFFAA, U'*'},
    {"KeypadDecimal", 0xFFAE, U'.'},
    {"KeypadEqual", 0xFFBD, U'='},
    {"KeypadSpace", 0xFF80, U' '},
    {"KeypadEnter", 0xFF8D, U'\r'},
    {"KeypadUp", 0xFF97, 0},
    {"Tab", 0xFF09, 0},
    {"Return", 0xFF0D, 0},
    {"ShiftL", 0xFFE1, 0},
    {"F1", 0xFFBE, 0},
    {"LegacyCyrillic", 0x6C1, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, KeysymCharacterTest, testing::ValuesIn(kKeysymCases),
                         [](const auto& info) { return std::string(info.param.name); });

// IsGraphic is expected to be true only for characters that leave a visible mark, beyond Latin-1
// too.
TEST(IsGraphic, LeavesOutControlsAndSpaces) {
  EXPECT_TRUE(IsGraphic(U'a'));
  EXPECT_TRUE(IsGraphic(U'+'));
  EXPECT_TRUE(IsGraphic(U'\u00A7'));
  EXPECT_TRUE(IsGraphic(U'\U0001D7CF'));
  // Spaces of every width are expected to be left out: U+0020 here, the no-break U+00A0 and the
  // ideographic U+3000 below.
  EXPECT_FALSE(IsGraphic(U' '));
  EXPECT_FALSE(IsGraphic(U'\r'));
  EXPECT_FALSE(IsGraphic(U'\u007F'));
  // U+0085 is a C1 control, so controls past ASCII are expected to be refused as well as those
  // within it.
  EXPECT_FALSE(IsGraphic(U'\u0085'));
  EXPECT_FALSE(IsGraphic(U'\u00A0'));
  EXPECT_FALSE(IsGraphic(U'\u3000'));
  EXPECT_FALSE(IsGraphic(0));
}

}  // namespace
}  // namespace corvalet
