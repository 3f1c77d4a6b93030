#include "window/core/unicode_data.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

namespace corvalet {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
  int first_value;  // digits only: the value of `first`, rising by one a code point
};

#include "unicode_ranges.inc"

// The range of `table`, sorted and disjoint, that holds `c`, or nullptr.
const CodePointRange* Find(std::span<const CodePointRange> table, char32_t c) {
  const auto after = std::upper_bound(
      table.begin(), table.end(), c,
      [](char32_t code_point, const CodePointRange& range) { return code_point < range.first; });
  if (after == table.begin() || std::prev(after)->last < c) {
    return nullptr;
  }
  return &*std::prev(after);
}

}  // namespace

bool IsWhiteSpace(char32_t c) { return Find(kWhiteSpace, c) != nullptr; }

int DecimalDigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') {
    return static_cast<int>(c - U'0');
  }
  const CodePointRange* range = Find(kDecimalDigits, c);
  return range == nullptr ? -1 : range->first_value + static_cast<int>(c - range->first);
}

}  // namespace corvalet
