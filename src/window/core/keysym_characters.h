// The character a key's symbol types, as X's keysyms encode it: Latin-1's
// printable characters as themselves, every other Unicode character as its
// code point plus 0x01000000, and the keypad's characters by their own
// symbols. A screen reader hears a key by this character, or by the key's
// name where it types none.
#ifndef CORVALET_WINDOW_CORE_KEYSYM_CHARACTERS_H_
#define CORVALET_WINDOW_CORE_KEYSYM_CHARACTERS_H_

#include <cstdint>

namespace corvalet {

// The character `keysym` types, or 0 for a key that types none (a function
// key, a modifier, a legacy symbol of another set).
char32_t KeysymCharacter(std::uint32_t keysym);

// Whether `c` shows as a mark of its own: neither a control character nor a
// space.
bool IsGraphic(char32_t c);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_CORE_KEYSYM_CHARACTERS_H_
