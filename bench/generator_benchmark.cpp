// The generator against its floor, one read of as many bytes from the same
// random source; the random bytes it spends a character; and the cost of
// reading a count text as it grows to a megabyte.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "generation/password_generator.h"
#include "generation/random_source.h"
#include "window/core/count_reading.h"

namespace corvalet {
namespace {

class CountingSource final : public RandomSource {
 public:
  void Fill(std::span<std::byte> bytes) override {
    system_.Fill(bytes);
    bytes_read += bytes.size();
  }

  double bytes_read = 0;

 private:
  SystemRandomSource system_;
};

// The bytes one password of `length` reads, as the generator asks for them.
std::size_t BytesRead(std::size_t length) {
  CountingSource source;
  Generator(length, source);
  return static_cast<std::size_t>(source.bytes_read);
}

void BM_Generator(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  SystemRandomSource source;
  for (auto _ : state) {
    SecretUtf8 password = Generator(length, source);
    benchmark::DoNotOptimize(password.data());
  }
}
BENCHMARK(BM_Generator)->Arg(7)->Arg(16)->Arg(299);

// The floor: nothing but the read of the random bytes the generator needs.
void BM_GeneratorFloor(benchmark::State& state) {
  std::vector<std::byte> bytes(BytesRead(static_cast<std::size_t>(state.range(0))));
  SystemRandomSource source;
  for (auto _ : state) {
    source.Fill(bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_GeneratorFloor)->Arg(7)->Arg(16)->Arg(299);

// Random bytes spent a character, over many passwords, against the least
// that any unbiased draw from 91 characters can spend: log2(91)/8.
void BM_RandomBytesPerCharacter(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  CountingSource source;
  double characters = 0;
  for (auto _ : state) {
    SecretUtf8 password = Generator(length, source);
    benchmark::DoNotOptimize(password.data());
    characters += static_cast<double>(length);
  }
  state.counters["bytes_per_char"] = source.bytes_read / characters;
  state.counters["limit"] = std::log2(91.0) / 8;
}
BENCHMARK(BM_RandomBytesPerCharacter)->Arg(16)->Arg(299);

// A count in the middle of white space, the text growing to a megabyte.
void BM_ReadCount(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::u32string padding(size / 2, U' ');
  const std::u32string text = padding + U"42" + padding;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadCount(text));
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadCount)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN);

}  // namespace
}  // namespace corvalet

BENCHMARK_MAIN();
