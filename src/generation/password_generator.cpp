#include "generation/password_generator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>  // explicit_bzero
#include <span>

namespace corvalet {
namespace {

constexpr std::uint64_t kAlphabetSize = characterslist.size();

constexpr std::uint64_t Power(std::uint64_t base, int exponent) {
  std::uint64_t result = 1;
  for (int i = 0; i < exponent; ++i) {
    result *= base;
  }
  return result;
}

// One 64-bit word of randomness carries nine draws: 91^9 < 2^64 < 91^10. A word
// below the largest multiple of 91^9 that fits in 64 bits is, taken modulo
// 91^9, uniform over all 91^9 sequences of nine draws; the rest, one word in
// 400, is rejected and drawn again, so no draw is biased. That spends about
// 0.89 random bytes a character, against the 0.81 that log2(91)/8 allows.
constexpr std::size_t kDrawsPerWord = 9;
constexpr std::uint64_t kWordRange = Power(kAlphabetSize, kDrawsPerWord);
constexpr std::uint64_t kAcceptBelow = UINT64_MAX / kWordRange * kWordRange;
static_assert(UINT64_MAX / kWordRange < kAlphabetSize, "a word must not hold a tenth draw");

// Enough words for a password of up to 299 characters in a single read, with
// room to spare for rejections.
constexpr std::size_t kBatchWords = 40;
constexpr std::size_t kWordBytes = sizeof(std::uint64_t);

// The widest character of the alphabet takes two bytes in UTF-8.
constexpr std::size_t kWidestCharacterBytes = 2;

std::uint64_t LoadLittleEndian(std::span<const std::byte, kWordBytes> bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = kWordBytes; i-- > 0;) {
    word = (word << 8U) | std::to_integer<std::uint64_t>(bytes[i]);
  }
  return word;
}

// Wipes the random bytes on every way out, the exceptional one included.
class WipedBatch {
 public:
  WipedBatch() = default;
  WipedBatch(const WipedBatch&) = delete;
  WipedBatch& operator=(const WipedBatch&) = delete;
  ~WipedBatch() { explicit_bzero(bytes_.data(), bytes_.size()); }

  std::span<std::byte> First(std::size_t words) {
    return std::span(bytes_).first(words * kWordBytes);
  }

 private:
  std::array<std::byte, kBatchWords * kWordBytes> bytes_{};
};

}  // namespace

std::string Generator(std::size_t maxnumber, RandomSource& source) {
  std::string password;
  // Reserved whole up front, so that no partial copy of the password is left
  // behind in memory freed by a reallocation.
  password.reserve(maxnumber * kWidestCharacterBytes);

  WipedBatch batch;
  std::size_t remaining = maxnumber;
  while (remaining > 0) {
    const std::size_t words =
        std::min(kBatchWords, (remaining + kDrawsPerWord - 1) / kDrawsPerWord);
    const std::span<std::byte> bytes = batch.First(words);
    source.Fill(bytes);
    for (std::size_t w = 0; w < words && remaining > 0; ++w) {
      const std::uint64_t word =
          LoadLittleEndian(bytes.subspan(w * kWordBytes).first<kWordBytes>());
      if (word >= kAcceptBelow) {
        continue;
      }
      std::uint64_t draws = word % kWordRange;
      for (std::size_t d = 0; d < kDrawsPerWord && remaining > 0; ++d, --remaining) {
        password += characterslist[draws % kAlphabetSize];
        draws /= kAlphabetSize;
      }
    }
  }
  return password;
}

std::string Generator(std::size_t maxnumber) {
  SystemRandomSource source;
  return Generator(maxnumber, source);
}

}  // namespace corvalet
