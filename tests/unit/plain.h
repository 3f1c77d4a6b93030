// Secret text as a plain string, for tests to compare and print.
#ifndef CORVALET_TESTS_UNIT_PLAIN_H_
#define CORVALET_TESTS_UNIT_PLAIN_H_

#include <string>

#include "generation/secret_text.h"

namespace corvalet {

template <typename Char>
std::basic_string<Char> Plain(const SecretText<Char>& text) {
  return std::basic_string<Char>(text.view());
}

}  // namespace corvalet

#endif  // CORVALET_TESTS_UNIT_PLAIN_H_
