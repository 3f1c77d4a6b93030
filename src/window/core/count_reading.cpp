/*
 * Reads the count field's text as a decimal count and gives a verdict with it. White space around
 * it is trimmed, one leading sign is allowed, and single underscores may sit between digits; any
 * other character makes it not a number. For example, " +1_2 " trims to "+1_2", skips the sign and
 * reads 12, which is then checked against the bounds; only an accepted verdict carries its count.
 */
#include "window/core/count_reading.h"

#include "window/core/unicode_data.h"

namespace corvalet {

CountReading ReadCount(std::u32string_view text) {
  if (text.empty()) {
    return {CountVerdict::kEmpty, 0};
  }

  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsWhiteSpace(text[begin])) {
    ++begin;
  }
  while (end > begin && IsWhiteSpace(text[end - 1])) {
    --end;
  }
  const std::u32string_view number = text.substr(begin, end - begin);

  std::size_t position = 0;
  bool negative = false;
  if (position < number.size() && (number[position] == U'+' || number[position] == U'-')) {
    negative = number[position] == U'-';
    ++position;
  }

  // The value saturates just above the largest count allowed: past that point
  // more digits can only keep it too large, so it never overflows.
  constexpr std::size_t kSaturated = kMostCharacters + 1;
  std::size_t value = 0;
  bool seen_digit = false;
  bool after_underscore = false;
  for (; position < number.size(); ++position) {
    const char32_t c = number[position];
    if (c == U'_') {
      // An underscore before any digit, or right after another, is rejected here; a trailing one
      // is rejected after the loop, so "_1", "1__2" and "1_" are not numbers.
      if (!seen_digit || after_underscore) {
        return {CountVerdict::kNotANumber, 0};
      }
      after_underscore = true;
      continue;
    }
    const int digit = DecimalDigitValue(c);
    if (digit < 0) {
      return {CountVerdict::kNotANumber, 0};
    }
    value = value >= kSaturated ? kSaturated : value * 10 + static_cast<std::size_t>(digit);
    seen_digit = true;
    after_underscore = false;
  }
  if (!seen_digit || after_underscore) {
    return {CountVerdict::kNotANumber, 0};
  }

  // A minus sign rejects even "-0" as too small, whatever its digits.
  if (negative || value < kFewestCharacters) {
    return {CountVerdict::kTooSmall, 0};
  }
  if (value > kMostCharacters) {
    return {CountVerdict::kTooLarge, 0};
  }
  return {CountVerdict::kAccepted, value};
}

}  // namespace corvalet
