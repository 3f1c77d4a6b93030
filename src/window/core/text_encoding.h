// Text across the seam to Tcl, and UTF-8. Tcl 8.6 keeps strings in its own variant of
// UTF-8: NUL as the two bytes C0 80, and each character beyond U+FFFF as a
// surrogate pair of three bytes apiece (plain four-byte UTF-8 is read too).
#ifndef CORVALET_WINDOW_CORE_TEXT_ENCODING_H_
#define CORVALET_WINDOW_CORE_TEXT_ENCODING_H_

#include <cstddef>
#include <string_view>

#include "generation/secret_text.h"

namespace corvalet {

// Everything here may be a password, so every result is a SecretText.

// Tcl's text to code points. A surrogate pair becomes the one character it
// stands for; a byte that starts no valid sequence stands for itself, as
// Tcl reads it; an unpaired surrogate is kept as it is.
SecretCodePoints DecodeTclText(std::string_view bytes);

// UTF-8 to Tcl's text: NUL as C0 80 and characters beyond U+FFFF as surrogate
// pairs; every other character keeps its bytes.
SecretUtf8 EncodeTclText(std::string_view utf8);

// UTF-8 for Tk to hand on byte for byte, as it does a selection's
// UTF8_STRING: unchanged, but for NUL as C0 80, since Tk takes it as a C
// string.
SecretUtf8 EncodeTclUtf8(std::string_view utf8);

// Code points to UTF-8. An unpaired surrogate is written in three bytes, like
// any other character of its range, so that text read from Tcl comes back the
// same.
SecretUtf8 EncodeUtf8(std::u32string_view text);

// Positions in a text of code points, and in Tcl's count of its characters,
// in which a character beyond U+FFFF is two (its surrogates). A position past
// the end stays past it by as much.
std::size_t TclIndex(std::u32string_view text, std::size_t code_point);
// The code point at Tcl's `index`; one that falls between two surrogates
// counts the character they make as before it.
std::size_t CodePointIndex(std::u32string_view text, std::size_t index);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_CORE_TEXT_ENCODING_H_
