// Reading the text of the count field as the number of characters wanted.
#ifndef CORVALET_WINDOW_CORE_COUNT_READING_H_
#define CORVALET_WINDOW_CORE_COUNT_READING_H_

#include <cstddef>
#include <string_view>

namespace corvalet {

// The lengths a password may have.
inline constexpr std::size_t kFewestCharacters = 7;
inline constexpr std::size_t kMostCharacters = 299;

enum class CountVerdict {
  kEmpty,       // no characters at all
  kNotANumber,  // not a whole number in base 10
  kTooSmall,    // a number below kFewestCharacters, negative ones included
  kTooLarge,    // a number above kMostCharacters, however many digits it has
  kAccepted,    // a count in range
};

struct CountReading {
  CountVerdict verdict;
  std::size_t count;  // the number read, set only when verdict is kAccepted
};

// Reads `text`, a sequence of code points, as a whole number in base 10:
// optional Unicode white space around it, at most one ASCII sign, then decimal
// digits of any script (general category Nd) with single underscores allowed
// between digits. Takes time linear in the length of the text and never
// overflows: a number of any length is told apart from the range exactly.
CountReading ReadCount(std::u32string_view text);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_CORE_COUNT_READING_H_
