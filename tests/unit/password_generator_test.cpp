#include "generation/password_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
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

constexpr std::uint64_t kWordRange = 427929800129788411ULL;  // 91^9
constexpr std::uint64_t kFirstRejected = 43 * kWordRange;    // the largest multiple that fits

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
  // Two words: nine draws, then the last, 90, twice; the rest of the second
  // word's draws go unused.
  const std::vector<int> first = {0, 1, 2, 54, 64, 76, 80, 89, 90};
  ScriptedRandomSource source;
  source.AddWord(WordOfDraws(first));
  source.AddWord(WordOfDraws({90, 90, 5, 5, 5, 5, 5, 5, 5}));
  EXPECT_EQ(Plain(Generator(11, source)), Join(first) + "..");
  EXPECT_EQ(source.unread(), 0U);
}

TEST(GeneratorScripted, ReadsOneBatchForAWholePassword) {
  ScriptedRandomSource source;
  for (int i = 0; i < 34; ++i) {
    source.AddWord(WordOfDraws({1, 1, 1, 1, 1, 1, 1, 1, 1}));
  }
  EXPECT_EQ(Plain(Generator(299, source)), std::string(299, '>'));
  EXPECT_EQ(source.reads, std::vector<std::size_t>{34 * 8});
}

TEST(GeneratorScripted, RejectedWordsAreDrawnAgain) {
  // The first word at or past the largest multiple of 91^9 would favour the
  // low draws; it and the largest word are both refused, and the refill
  // asks only for what is still missing.
  ScriptedRandomSource source;
  source.AddWord(kFirstRejected);
  source.AddWord(UINT64_MAX);
  source.AddWord(WordOfDraws({3, 4, 5, 6, 7, 8, 9, 10, 11}));
  source.AddWord(WordOfDraws({12, 13, 14, 15, 16, 17, 18, 19, 20}));
  source.AddWord(kFirstRejected - 1);  // the largest word accepted
  EXPECT_EQ(Plain(Generator(20, source)), "bcdefghijklmnopqrs..");
  EXPECT_EQ(source.reads, (std::vector<std::size_t>{3 * 8, 2 * 8}));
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
