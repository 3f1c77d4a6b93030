// Writes the Unicode data that reading a count needs, taken from the ICU the
// program is built with, as C++ tables of code point ranges: the characters
// with the White_Space property, and the decimal digits (general category Nd)
// with their values. The program itself then carries a few hundred bytes of
// tables instead of loading ICU.
//
//   make_unicode_ranges OUTPUT

#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <span>
#include <vector>

namespace {

struct Range {
  UChar32 first;
  UChar32 last;
  int first_value;  // digits only: the value of `first`, rising by one a code point
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: make_unicode_ranges OUTPUT\n";
    return 2;
  }
  std::vector<Range> spaces;
  std::vector<Range> digits;
  for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
    if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0) {
      if (!spaces.empty() && spaces.back().last == c - 1) {
        spaces.back().last = c;
      } else {
        spaces.push_back({c, c, 0});
      }
    }
    if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
      const int value = u_charDigitValue(c);
      const bool continues = !digits.empty() && digits.back().last == c - 1 &&
                             digits.back().first_value + (c - digits.back().first) == value;
      if (continues) {
        digits.back().last = c;
      } else {
        digits.push_back({c, c, value});
      }
    }
  }

  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  std::ofstream out(arguments[1]);
  std::array<std::uint8_t, U_MAX_VERSION_LENGTH> version{};
  std::array<char, U_MAX_VERSION_STRING_LENGTH> unicode{};
  u_getUnicodeVersion(version.data());
  u_versionToString(version.data(), unicode.data());
  out << "// Made by tools/make_unicode_ranges.cpp from ICU " << U_ICU_VERSION << " (Unicode "
      << unicode.data() << "). Do not edit.\n\n";
  out << "constexpr auto kWhiteSpace = std::to_array<CodePointRange>({\n";
  for (const Range& r : spaces) {
    out << "    {0x" << std::hex << r.first << ", 0x" << r.last << std::dec << ", 0},\n";
  }
  out << "});\n\nconstexpr auto kDecimalDigits = std::to_array<CodePointRange>({\n";
  for (const Range& r : digits) {
    out << "    {0x" << std::hex << r.first << ", 0x" << r.last << std::dec << ", " << r.first_value
        << "},\n";
  }
  out << "});\n";
  return out ? 0 : 1;
}
