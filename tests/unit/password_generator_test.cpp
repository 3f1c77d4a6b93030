#include "generation/password_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fakes.h"
#include "plain.h"
#include "window/core/text_encoding.h"

namespace corvalet {
namespace {

std::string Join(const std::vector<int>& positions) {
  std::string text;
  for (const int p : positions) {
    text += characterslist[static_cast<std::size_t>(p)];
  }
  return text;
}

std::size_t CodePoints(std::string_view utf8) { return DecodeTclText(utf8).size(); }

TEST(CharactersList, HoldsTheNinetyOneCharactersInOrder) {
  std::string all;
  for (const std::string_view c : characterslist) {
    EXPECT_EQ(CodePoints(c), 1U) << c;
    all += c;
  }
  EXPECT_EQ(all,
            "<>abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
            "&~#{([-|_@)]\u00B0=+}\u00A3$%*/;,?!\u00A7.");
  const std::set<std::string_view> distinct(characterslist.begin(), characterslist.end());
  EXPECT_EQ(distinct.size(), 91U);
}

TEST(GeneratorScripted, EachDrawMapsToItsPositionInTheAlphabet) {
  // Values that leave each remainder by 91: from the first accepted, 16, to
  // the last, 65535 = 720 * 91 + 15.
  const std::vector<std::uint16_t> values = {
      91, 92, 93, 54 + 91 * 7, 64 + 91 * 300, 76 + 91, 80 + 91, 89 + 91, 90 + 91, 16, 65535};
  ScriptedRandomSource source;
  for (const std::uint16_t value : values) {
    source.AddValue(value);
  }
  source.then = ValueOf(90);
  EXPECT_EQ(Plain(Generator(13, source)), Join({0, 1, 2, 54, 64, 76, 80, 89, 90, 16, 15}) + "..");
}

TEST(GeneratorScripted, EveryCharacterHasTheSameNumberOfValues) {
  // Each of the 65536 values once: the accepted ones make 720 of each
  // character, exactly, whatever the order they come in.
  ScriptedRandomSource source;
  for (std::uint32_t value = 0; value < 65536; ++value) {
    source.AddValue(static_cast<std::uint16_t>((value * 40503U) & 0xFFFFU));  // odd: each once
  }
  source.then = 0;  // never needed, but the last read may ask for spares
  const std::size_t accepted = 91 * 720;
  const SecretUtf8 password = Generator(accepted, source);
  std::map<std::string, int> counts;
  for (const char32_t c : Plain(DecodeTclText(password.view()))) {
    ++counts[Plain(EncodeUtf8(std::u32string(1, c)))];
  }
  ASSERT_EQ(counts.size(), 91U);
  for (const auto& [character, count] : counts) {
    EXPECT_EQ(count, 720) << character;
  }
}

TEST(GeneratorScripted, ReadsOnceForAWholePassword) {
  ScriptedRandomSource source;
  source.then = ValueOf(1);
  EXPECT_EQ(Plain(Generator(299, source)), std::string(299, '>'));
  ASSERT_EQ(source.reads.size(), 1U);
  EXPECT_GE(source.reads[0], 2U * 299);
}

TEST(GeneratorScripted, RejectedValuesAreDrawnAgain) {
  // The 16 lowest values, each of which would favour one of the first 16
  // characters, are refused wherever they come, and as many as come in a
  // row: past the values read for the password, more are read.
  ScriptedRandomSource source;
  for (std::uint16_t value = 0; value < 16; ++value) {
    source.AddValue(value);
    source.AddValue(ValueOf(3 + value));
  }
  for (int i = 0; i < 100; ++i) {
    source.AddValue(static_cast<std::uint16_t>(i % 16));
  }
  source.then = ValueOf(0);
  EXPECT_EQ(Plain(Generator(20, source)), "bcdefghijklmnopq<<<<");
  EXPECT_GT(source.reads.size(), 1U);
}

TEST(GeneratorScripted, ZeroCharactersIsEmptyAndReadsNothing) {
  ScriptedRandomSource source;
  EXPECT_EQ(Plain(Generator(0, source)), "");
  EXPECT_TRUE(source.reads.empty());
}

TEST(GeneratorScripted, AFailingSourceIsReportedNotPapered) {
  ScriptedRandomSource source;  // holds no bytes at all
  EXPECT_THROW(Generator(7, source), RandomSourceError);
}

TEST(GeneratorSystem, GivesTheRequestedNumberOfCharactersFromTheAlphabet) {
  const std::set<std::string_view> alphabet(characterslist.begin(), characterslist.end());
  for (const std::size_t length : {7U, 16U, 299U}) {
    const SecretUtf8 password = Generator(length);
    const SecretCodePoints code_points = DecodeTclText(password.view());
    ASSERT_EQ(code_points.size(), length);
    for (const char32_t c : code_points.view()) {
      EXPECT_TRUE(alphabet.contains(Plain(EncodeUtf8(std::u32string(1, c)))))
          << static_cast<int>(c);
    }
  }
  EXPECT_NE(Plain(Generator(299)), Plain(Generator(299)));
}

// Over a million draws, each character's count against the uniform 1/91. With
// 90 degrees of freedom a sound source exceeds 195.02 less than once in a
// billion runs.
TEST(GeneratorSystem, CharactersAreUniformByChiSquare) {
  constexpr std::size_t kPasswords = 4000;
  constexpr std::size_t kLength = 250;
  std::unordered_map<char32_t, double> counts;
  for (std::size_t i = 0; i < kPasswords; ++i) {
    for (const char32_t c : Plain(DecodeTclText(Plain(Generator(kLength))))) {
      counts[c] += 1;
    }
  }
  ASSERT_EQ(counts.size(), 91U);
  const double expected = static_cast<double>(kPasswords * kLength) / 91.0;
  double chi_square = 0;
  for (const auto& [c, observed] : counts) {
    chi_square += (observed - expected) * (observed - expected) / expected;
  }
  EXPECT_LT(chi_square, 195.02);
}

}  // namespace
}  // namespace corvalet
