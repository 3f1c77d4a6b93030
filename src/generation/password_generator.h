// The alphabet of every password, and the generator that draws from it.
#ifndef CORVALET_GENERATION_PASSWORD_GENERATOR_H_
#define CORVALET_GENERATION_PASSWORD_GENERATOR_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "generation/random_source.h"
#include "generation/secret_text.h"

namespace corvalet {

// The 91 characters a password is drawn from, each as its UTF-8 text, in their
// fixed order. All are distinct, so each has the same chance. Of the printable
// ASCII characters only the space, " ' : \ ^ and ` are absent; the degree,
// pound and section signs are the three from beyond ASCII.
// clang-format off
inline constexpr std::array<std::string_view, 91> characterslist = {
    "<", ">",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "&", "~", "#", "{", "(", "[", "-", "|", "_", "@", ")", "]", "\u00B0", "=",
    "+", "}", "\u00A3", "$", "%", "*", "/", ";", ",", "?", "!", "\u00A7", ".",
};
// clang-format on

// A new password of exactly `maxnumber` characters (code points), as UTF-8,
// wiped from memory when the caller lets it go.
// Each character is an independent, unbiased draw from `characterslist`, made
// from `source`. There is no range check: the caller decides what is sensible.
SecretUtf8 Generator(std::size_t maxnumber, RandomSource& source);

// The same, drawn from the operating system's secure random source.
SecretUtf8 Generator(std::size_t maxnumber);

}  // namespace corvalet

#endif  // CORVALET_GENERATION_PASSWORD_GENERATOR_H_
