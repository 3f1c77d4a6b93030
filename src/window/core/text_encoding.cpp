/*
 * Converts between Tcl's string bytes, UTF-8 and code points. DecodeOne reads one character or a
 * lone byte, and DecodeTclText joins surrogate pairs on top of it. EncodeTclText decodes its input
 * first, then writes each code point with AppendTcl, which splits characters beyond U+FFFF into
 * surrogates that AppendUtf8 encodes. TclIndex and CodePointIndex map positions between code
 * points and Tcl's count, in which a character beyond U+FFFF counts as two.
 */
#include "window/core/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvalet {
namespace {

constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kSurrogatesEnd = 0xE000;
constexpr char32_t kSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;
// Tcl's NUL is this overlong two-byte form, so its strings hold no zero byte.
constexpr std::string_view kTclNul = "\xC0\x80";

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0U) == 0x80U; }
bool IsHighSurrogate(char32_t c) { return c >= kHighSurrogates && c < kLowSurrogates; }
bool IsLowSurrogate(char32_t c) { return c >= kLowSurrogates && c < kSurrogatesEnd; }

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// One character at the start of `bytes`, which is not empty. Each sequence
// must be complete and no longer than needed (but for Tcl's C0 80);
// otherwise its first byte stands for itself.
Decoded DecodeOne(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  const auto continues = [&](std::size_t count) {
    // The lead byte needs `count` bytes after it; a truncated sequence falls through to the lone
    // lead byte.
    if (bytes.size() <= count) {
      return false;
    }
    for (std::size_t i = 1; i <= count; ++i) {
      if (!IsContinuation(byte(i))) {
        return false;
      }
    }
    return true;
  };
  const auto tail = [&](std::size_t i) { return static_cast<char32_t>(byte(i) & 0x3FU); };

  if (lead >= 0xC0U && lead < 0xE0U && continues(1)) {
    const char32_t c = (static_cast<char32_t>(lead & 0x1FU) << 6U) | tail(1);
    // Overlong two-byte forms are rejected, except the zero that C0 80 gives.
    if (c >= 0x80 || c == 0) {
      return {c, 2};
    }
  } else if (lead >= 0xE0U && lead < 0xF0U && continues(2)) {
    // Surrogates are accepted here, since Tcl writes them as three-byte sequences and
    // DecodeTclText pairs them.
    const char32_t c = (static_cast<char32_t>(lead & 0x0FU) << 12U) | (tail(1) << 6U) | tail(2);
    if (c >= 0x800) {
      return {c, 3};
    }
  } else if (lead >= 0xF0U && lead < 0xF8U && continues(3)) {
    const char32_t c =
        (static_cast<char32_t>(lead & 0x07U) << 18U) | (tail(1) << 12U) | (tail(2) << 6U) | tail(3);
    if (c >= kSupplementary && c <= kLastCodePoint) {
      return {c, 4};
    }
  }
  // A stray byte becomes the code point of the same value; a lone 0xE9 gives U+00E9.
  return {lead, 1};
}

void AppendUtf8(char32_t c, SecretUtf8& out) {
  const auto put = [&](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0U | (c >> 6U));
    put(0x80U | (c & 0x3FU));
  } else if (c < kSupplementary) {
    put(0xE0U | (c >> 12U));
    put(0x80U | ((c >> 6U) & 0x3FU));
    put(0x80U | (c & 0x3FU));
  } else {
    put(0xF0U | (c >> 18U));
    put(0x80U | ((c >> 12U) & 0x3FU));
    put(0x80U | ((c >> 6U) & 0x3FU));
    put(0x80U | (c & 0x3FU));
  }
}

void AppendTcl(char32_t c, SecretUtf8& out) {
  if (c == 0) {
    out.append(kTclNul);
  } else if (c >= kSupplementary) {
    // For U+1F600 the offset is 0xF600, so the high surrogate is 0xD800 + 0x3D = 0xD83D and the
    // low one is 0xDC00 + 0x200 = 0xDE00.
    const char32_t offset = c - kSupplementary;
    AppendUtf8(kHighSurrogates + (offset >> 10U), out);
    AppendUtf8(kLowSurrogates + (offset & 0x3FFU), out);
  } else {
    AppendUtf8(c, out);
  }
}

}  // namespace

SecretCodePoints DecodeTclText(std::string_view bytes) {
  SecretCodePoints text;
  text.reserve(bytes.size());  // never more code points than bytes
  while (!bytes.empty()) {
    const Decoded one = DecodeOne(bytes);
    bytes.remove_prefix(one.length);
    // Only a high surrogate followed by a low one is joined; otherwise the high one stays alone,
    // and the next character is read afresh on the next pass.
    if (IsHighSurrogate(one.code_point) && !bytes.empty()) {
      const Decoded next = DecodeOne(bytes);
      if (IsLowSurrogate(next.code_point)) {
        bytes.remove_prefix(next.length);
        // 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        text.push_back(kSupplementary + ((one.code_point - kHighSurrogates) << 10U) +
                       (next.code_point - kLowSurrogates));
        continue;
      }
    }
    text.push_back(one.code_point);
  }
  return text;
}

SecretUtf8 EncodeTclText(std::string_view utf8) {
  SecretUtf8 out;
  out.reserve(utf8.size() * 2);  // at most two bytes for each one: NUL, a stray byte
  // Decoding first turns a four-byte character into a surrogate pair, and a stray byte of 0x80 or
  // more comes out as two bytes.
  const SecretCodePoints text = DecodeTclText(utf8);
  for (const char32_t c : text.view()) {
    AppendTcl(c, out);
  }
  return out;
}

SecretUtf8 EncodeTclUtf8(std::string_view utf8) {
  SecretUtf8 out;
  out.reserve(utf8.size() * 2);  // NUL takes two bytes
  for (const char c : utf8) {
    if (c == '\0') {
      out.append(kTclNul);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

SecretUtf8 EncodeUtf8(std::u32string_view text) {
  SecretUtf8 out;
  out.reserve(text.size() * 4);
  for (const char32_t c : text) {
    AppendUtf8(c, out);
  }
  return out;
}

namespace {
constexpr char32_t kLastOfPlaneZero = 0xFFFF;
std::size_t TclLength(char32_t c) { return c > kLastOfPlaneZero ? 2 : 1; }
}  // namespace

std::size_t TclIndex(std::u32string_view text, std::size_t code_point) {
  std::size_t index = 0;
  for (std::size_t i = 0; i < code_point; ++i) {
    // Positions past the end count one each; for {U+1F600, 'a'}, code point 3 gives 2 + 1 + 1 = 4.
    index += i < text.size() ? TclLength(text[i]) : 1;
  }
  return index;
}

std::size_t CodePointIndex(std::u32string_view text, std::size_t index) {
  std::size_t code_point = 0;
  std::size_t counted = 0;
  // An index that falls inside a pair overshoots to the next code point; for {U+1F600}, index 1
  // makes counted 2 and returns 1.
  while (counted < index) {
    counted += code_point < text.size() ? TclLength(text[code_point]) : 1;
    ++code_point;
  }
  return code_point;
}

}  // namespace corvalet
