// The source of the generator's randomness, behind a one-method interface so
// that tests can script the draws, and the operating system's secure source.
#ifndef CORVALET_GENERATION_RANDOM_SOURCE_H_
#define CORVALET_GENERATION_RANDOM_SOURCE_H_

#include <cstddef>
#include <span>
#include <stdexcept>

namespace corvalet {

class RandomSource {
 public:
  RandomSource() = default;
  RandomSource(const RandomSource&) = delete;
  RandomSource& operator=(const RandomSource&) = delete;
  virtual ~RandomSource() = default;

  // Fills `bytes` with independent, uniformly distributed bytes, or throws
  // RandomSourceError when it cannot.
  virtual void Fill(std::span<std::byte> bytes) = 0;
};

class RandomSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The kernel's cryptographically secure generator, read with getrandom(2).
// It blocks only until the kernel's pool is first seeded, early in boot.
class SystemRandomSource final : public RandomSource {
 public:
  void Fill(std::span<std::byte> bytes) override;
};

}  // namespace corvalet

#endif  // CORVALET_GENERATION_RANDOM_SOURCE_H_
