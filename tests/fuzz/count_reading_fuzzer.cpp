// Fuzzes decoding Tcl's text and reading the count, against a second reading
// of the same rules written here as plainly as possible: the digits are kept
// as a decimal string and compared as text, with no arithmetic to overflow.

#include <unicode/uchar.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "window/core/count_reading.h"
#include "window/core/text_encoding.h"

namespace {

using corvalet::CountReading;
using corvalet::CountVerdict;

bool Space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

CountReading PlainReading(const std::u32string& text) {
  if (text.empty()) {
    return {CountVerdict::kEmpty, 0};
  }
  std::size_t first = 0;
  while (first < text.size() && Space(text[first])) {
    ++first;
  }
  std::size_t last = text.size();
  while (last > first && Space(text[last - 1])) {
    --last;
  }
  std::u32string core = text.substr(first, last - first);

  bool negative = false;
  if (!core.empty() && (core[0] == U'+' || core[0] == U'-')) {
    negative = core[0] == U'-';
    core.erase(0, 1);
  }

  // The digits as ASCII, underscores kept, so the separator rules can be
  // checked on the string.
  std::string digits;
  for (const char32_t c : core) {
    if (c == U'_') {
      digits += '_';
    } else if (u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER) {
      digits += static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(c)));
    } else {
      return {CountVerdict::kNotANumber, 0};
    }
  }
  if (digits.empty() || digits.front() == '_' || digits.back() == '_' ||
      digits.find("__") != std::string::npos) {
    return {CountVerdict::kNotANumber, 0};
  }
  std::erase(digits, '_');
  digits.erase(0, digits.find_first_not_of('0'));  // all zeros leave it empty

  if (negative) {
    return {CountVerdict::kTooSmall, 0};
  }
  if (digits.size() > 3 || (digits.size() == 3 && digits > "299")) {
    return {CountVerdict::kTooLarge, 0};
  }
  const std::size_t value = digits.empty() ? 0 : std::stoul(digits);
  if (value < 7) {
    return {CountVerdict::kTooSmall, 0};
  }
  return {CountVerdict::kAccepted, value};
}

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const corvalet::SecretCodePoints decoded = corvalet::DecodeTclText(bytes);
  const std::u32string text(decoded.view());

  // Every byte is read as part of a character, and never more than one
  // character a byte; what is read goes back to Tcl unchanged.
  Check(text.size() <= bytes.size());
  const corvalet::SecretUtf8 utf8 = corvalet::EncodeUtf8(text);
  const corvalet::SecretUtf8 tcl_text = corvalet::EncodeTclText(utf8.view());
  const corvalet::SecretCodePoints back = corvalet::DecodeTclText(tcl_text.view());
  Check(back.view() == text);

  const CountReading reading = corvalet::ReadCount(text);
  const CountReading plain = PlainReading(text);
  Check(reading.verdict == plain.verdict);
  Check(reading.verdict != CountVerdict::kAccepted || reading.count == plain.count);

  // The same text many times over must be read in about as many times the
  // work: anything worse than linear runs into the fuzzer's time limit.
  std::u32string repeated;
  for (int i = 0; i < 256 && repeated.size() < (1U << 20); ++i) {
    repeated += text;
  }
  Check(corvalet::ReadCount(repeated).verdict == PlainReading(repeated).verdict);
  return 0;
}
