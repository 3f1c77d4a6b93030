// The Unicode character data that reading a count needs: the White_Space
// property, and the decimal digits (general category Nd) with their values.
// The tables are taken from ICU when the program is built.
#ifndef CORVALET_WINDOW_CORE_UNICODE_DATA_H_
#define CORVALET_WINDOW_CORE_UNICODE_DATA_H_

namespace corvalet {

bool IsWhiteSpace(char32_t c);

// The value of a decimal digit of any script, or -1 for any other character.
int DecimalDigitValue(char32_t c);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_CORE_UNICODE_DATA_H_
