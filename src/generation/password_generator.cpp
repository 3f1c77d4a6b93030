// The generator: one read of random values, each drawn down to a position
// of the alphabet without bias.
#include "generation/password_generator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>  // explicit_bzero
#include <span>
#include <string_view>

namespace corvalet {
namespace {

// Each draw takes a random 16-bit value v to the position v % 91. Of the
// 65536 values, 65536 % 91 = 16 would give the first 16 positions one chance
// more than the rest; as libsodium's randombytes_uniform does, those lowest
// values are rejected and drawn again, which leaves each position exactly
// 720 values: a rejection one draw in 4096.
constexpr std::uint32_t kAlphabetSize = characterslist.size();
constexpr std::uint32_t kValues = 1U << 16U;
constexpr std::uint32_t kRejectedBelow = kValues % kAlphabetSize;

// A password's values are read at once, with a few to spare for rejections;
// only when those run out is more read.
constexpr std::size_t kSpareDraws = 4;
constexpr std::size_t kBatchDraws = 320;

// Wipes the random bytes on every way out, the exceptional one included.
class WipedBatch {
 public:
  WipedBatch() = default;
  WipedBatch(const WipedBatch&) = delete;
  WipedBatch& operator=(const WipedBatch&) = delete;
  ~WipedBatch() { explicit_bzero(bytes_.data(), bytes_.size()); }

  std::span<std::uint8_t> First(std::size_t draws) { return std::span(bytes_).first(2 * draws); }

 private:
  // Left uninitialised: the source fills each byte before it is read.
  std::array<std::uint8_t, 2 * kBatchDraws> bytes_;  // NOLINT(*-member-init)
};

}  // namespace

SecretUtf8 Generator(std::size_t maxnumber, RandomSource& source) {
  // Sized whole up front, no character of the alphabet taking more than two
  // bytes, and cut to its length at the end: the password is written into
  // one buffer only.
  SecretUtf8 password(2 * maxnumber);
  char* end = password.data();
  WipedBatch batch;  // NOLINT(*-member-init): filled by the source before use
  std::size_t remaining = maxnumber;
  while (remaining > 0) {
    const std::span<std::uint8_t> bytes =
        batch.First(std::min(remaining + kSpareDraws, kBatchDraws));
    source.Fill(std::as_writable_bytes(bytes));
    for (std::size_t at = 0; at < bytes.size() && remaining > 0; at += 2) {
      const std::uint32_t value = bytes[at] | (std::uint32_t{bytes[at + 1]} << 8U);
      if (value >= kRejectedBelow) {
        // Two bytes written, the end moved on by the character's length.
        const std::string_view character = characterslist[value % kAlphabetSize];
        end[0] = character[0];
        end[1] = character.size() > 1 ? character[1] : '\0';
        end += character.size();
        --remaining;
      }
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
