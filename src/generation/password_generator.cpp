#include "generation/password_generator.h"

#include <algorithm>
#include <bit>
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

// Each character's UTF-8 bytes, padded with NUL to the widest, two: the hot
// loop copies two bytes a character and moves on by the character's length.
constexpr std::size_t kWidestCharacterBytes = 2;

struct EncodedCharacter {
  std::array<char, kWidestCharacterBytes> bytes;
  std::uint16_t length;  // four bytes in all, so one entry is one load
};

constexpr std::array<EncodedCharacter, kAlphabetSize> EncodeAlphabet() {
  std::array<EncodedCharacter, kAlphabetSize> table{};
  for (std::size_t i = 0; i < kAlphabetSize; ++i) {
    const std::string_view character = characterslist[i];
    for (std::size_t b = 0; b < character.size(); ++b) {
      table[i].bytes[b] = character[b];
    }
    table[i].length = static_cast<std::uint16_t>(character.size());
  }
  return table;
}

constexpr std::array<EncodedCharacter, kAlphabetSize> kEncodedAlphabet = EncodeAlphabet();
static_assert(std::all_of(characterslist.begin(), characterslist.end(),
                          [](std::string_view c) { return c.size() <= kWidestCharacterBytes; }));

// The nine draws of an accepted word, taken modulo 91^9, first draw first:
// its base-91 digits from the least significant. The word is split into two
// halves of four digits and a last one, whose digits come out of two
// independent chains of 32-bit arithmetic.
constexpr std::uint64_t kHalfRange = Power(kAlphabetSize, 4);
static_assert(kHalfRange * kHalfRange * kAlphabetSize == kWordRange);
static_assert(kHalfRange <= UINT32_MAX);

// floor(v / 91) for any v below 91^4, as one multiplication and a shift. With
// M = ceil(2^34 / 91), M * 91 - 2^34 = 68, so v * M / 2^34 exceeds v / 91 by
// v * 68 / (91 * 2^34): less than 1/91, and so never enough to reach the next
// whole number, for every v below 2^34 / 68, which 91^4 is.
constexpr int kReciprocalShift = 34;
constexpr std::uint64_t kReciprocal = (std::uint64_t{1} << kReciprocalShift) / kAlphabetSize + 1;
static_assert(kReciprocal * kAlphabetSize - (std::uint64_t{1} << kReciprocalShift) == 68);
static_assert(kHalfRange < (std::uint64_t{1} << kReciprocalShift) / 68);

constexpr std::uint32_t DivideByAlphabetSize(std::uint32_t v) {
  return static_cast<std::uint32_t>((v * kReciprocal) >> kReciprocalShift);
}

constexpr bool DividesExactlyNearTheTop() {
  for (std::uint32_t v = kHalfRange - 20000; v < kHalfRange; ++v) {
    if (DivideByAlphabetSize(v) != v / kAlphabetSize) {
      return false;
    }
  }
  return true;
}
static_assert(DividesExactlyNearTheTop());

std::array<std::uint32_t, kDrawsPerWord> Draws(std::uint64_t word) {
  constexpr auto kBase = static_cast<std::uint32_t>(kAlphabetSize);
  const std::uint64_t draws = word % kWordRange;
  auto low = static_cast<std::uint32_t>(draws % kHalfRange);
  const std::uint64_t rest = draws / kHalfRange;
  auto high = static_cast<std::uint32_t>(rest % kHalfRange);
  std::array<std::uint32_t, kDrawsPerWord> digits{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint32_t low_rest = DivideByAlphabetSize(low);
    const std::uint32_t high_rest = DivideByAlphabetSize(high);
    digits[i] = low - low_rest * kBase;
    digits[4 + i] = high - high_rest * kBase;
    low = low_rest;
    high = high_rest;
  }
  digits[8] = static_cast<std::uint32_t>(rest / kHalfRange);
  return digits;
}

std::uint64_t LoadLittleEndian(std::span<const std::byte, kWordBytes> bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes.data(), kWordBytes);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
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
  // Left uninitialised: the source fills each byte before it is read.
  std::array<std::byte, kBatchWords * kWordBytes> bytes_;  // NOLINT(*-member-init)
};

}  // namespace

SecretUtf8 Generator(std::size_t maxnumber, RandomSource& source) {
  // Sized whole up front and cut to its length at the end, so that the
  // password is written into one buffer only.
  SecretUtf8 password(maxnumber * kWidestCharacterBytes);
  char* end = password.data();

  WipedBatch batch;  // NOLINT(*-member-init): filled by the source before use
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
      const std::size_t count = std::min(remaining, kDrawsPerWord);
      const std::array<std::uint32_t, kDrawsPerWord> draws = Draws(word);
      for (std::size_t d = 0; d < count; ++d) {
        const EncodedCharacter& character = kEncodedAlphabet[draws[d]];
        std::memcpy(end, character.bytes.data(), kWidestCharacterBytes);
        end += character.length;
      }
      remaining -= count;
    }
  }
  password.truncate(static_cast<std::size_t>(end - password.data()));
  return password;
}

SecretUtf8 Generator(std::size_t maxnumber) {
  SystemRandomSource source;
  return Generator(maxnumber, source);
}

}  // namespace corvalet
