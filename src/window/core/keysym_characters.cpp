#include "window/core/keysym_characters.h"

namespace corvalet {
namespace {

constexpr std::uint32_t kUnicodeOffset = 0x01000000;
constexpr char32_t kLastCodePoint = 0x10FFFF;

}  // namespace

char32_t KeysymCharacter(std::uint32_t keysym) {
  // Latin-1's printable characters are their own keysyms.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
    return keysym;
  }
  // The rest of Unicode, past what Latin-1 has; surrogates are no
  // characters.
  if (keysym >= kUnicodeOffset + 0x100 && keysym <= kUnicodeOffset + kLastCodePoint) {
    const char32_t c = keysym - kUnicodeOffset;
    return c >= 0xD800 && c <= 0xDFFF ? 0 : c;
  }
  // The keypad: KP_Space, KP_Tab, KP_Enter and the characters from
  // KP_Multiply to KP_9, and KP_Equal.
  switch (keysym) {
    case 0xFF80:
      return U' ';
    case 0xFF89:
      return U'\t';
    case 0xFF8D:
      return U'\r';
    case 0xFFBD:
      return U'=';
    default:
      break;
  }
  if (keysym >= 0xFFAA && keysym <= 0xFFB9) {
    return U"*+,-./0123456789"[keysym - 0xFFAA];
  }
  return 0;
}

bool IsGraphic(char32_t c) {
  return c > 0x20 && (c < 0x7F || c > 0xA0) && c != 0x1680 && !(c >= 0x2000 && c <= 0x200A) &&
         c != 0x2028 && c != 0x2029 && c != 0x202F && c != 0x205F && c != 0x3000 && c <= 0x10FFFF;
}

}  // namespace corvalet
