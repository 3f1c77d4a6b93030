#include "window/core/text_encoding.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <ostream>
#include <string>

#include "plain.h"

namespace corvalet {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u32string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTclTextTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTclTextTest, Decodes) {
  EXPECT_EQ(Plain(DecodeTclText(GetParam().bytes)), GetParam().text);
}

// clang-format off
const DecodeCase kDecodeCases[] = {
    {"Empty", "", U""},
    {"Ascii", "a1[$;", U"a1[$;"},
    {"TwoBytes", "\xC2\xB0\xC2\xA3\xC2\xA7", U"\u00B0\u00A3\u00A7"},
    {"ThreeBytes", "\xEF\xBC\x91", U"\uFF11"},
    {"TclNul", std::string("1\xC0\x80" "2"), std::u32string(U"1") + U'\0' + U"2"},
    {"PlainNul", std::string("1\0" "2", 3), std::u32string(U"1") + U'\0' + U"2"},
    {"FourBytes", "\xF0\x9D\x9F\x8F", U"\U0001D7CF"},
    // The first and last character of each length.
    {"LastOneByte", "\x7F", U"\u007F"},
    {"FirstTwoBytes", "\xC2\x80", U"\u0080"},
    {"LastTwoBytes", "\xDF\xBF", U"\u07FF"},
    {"FirstThreeBytes", "\xE0\xA0\x80", U"\u0800"},
    {"LastThreeBytes", "\xEF\xBF\xBF", U"\uFFFF"},
    {"FirstFourBytes", "\xF0\x90\x80\x80", U"\U00010000"},
    {"LastFourBytes", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
    // Surrogate pairs, as Tcl writes characters beyond U+FFFF.
    {"SurrogatePair", "\xED\xA0\xB5\xED\xBF\x8F", U"\U0001D7CF"},
    {"FirstSurrogatePair", "\xED\xA0\x80\xED\xB0\x80", U"\U00010000"},
    {"LastSurrogatePair", "\xED\xAF\xBF\xED\xBF\xBF", U"\U0010FFFF"},
    {"LoneHighSurrogate", "\xED\xA0\xB5" "7", std::u32string{0xD835, U'7'}},
    {"HighSurrogateAtTheEnd", "a\xED\xA0\xB5", std::u32string{U'a', 0xD835}},
    {"LoneLowSurrogate", "\xED\xBF\x8F", std::u32string{0xDFCF}},
    {"PairInReverseOrder", "\xED\xBF\x8F\xED\xA0\xB5", std::u32string{0xDFCF, 0xD835}},
    {"HighSurrogateTwice", "\xED\xA0\xB5\xED\xA0\xB5\xED\xBF\x8F",
     std::u32string{0xD835, 0x1D7CF}},
    // A high surrogate joins only with a low one, U+DC00 to U+DFFF.
    {"HighSurrogateThenJustBelowTheLows", "\xED\xA0\xB5\xED\xAF\xBF",
     std::u32string{0xD835, 0xDBFF}},
    {"HighSurrogateThenJustAboveTheLows", "\xED\xA0\xB5\xEE\x80\x80",
     std::u32string{0xD835, 0xE000}},
    {"HighSurrogateThenJustBelowTheSurrogates", "\xED\xA0\xB5\xED\x9F\xBF",
     std::u32string{0xD835, 0xD7FF}},
    {"HighSurrogateThenFourBytes", "\xED\xA0\xB5\xF0\x9F\x98\x80",
     std::u32string{0xD835, 0x1F600}},
    {"HighSurrogateThenTclNul", "\xED\xA0\xB5\xC0\x80", std::u32string{0xD835, 0}},
    {"LowSurrogateThenLowSurrogate", "\xED\xB0\x80\xED\xB0\x80",
     std::u32string{0xDC00, 0xDC00}},
    // Bytes that start no valid sequence stand for themselves.
    {"StrayContinuation", "\x80" "a", U"\u0080a"},
    {"Truncated", "\xE2\x82", U"\u00E2\u0082"},
    {"TruncatedFourBytes", "\xF0\x9F\x98", U"\u00F0\u009F\u0098"},
    {"BadSecondByte", "\xE2\x28\xA1", U"\u00E2(\u00A1"},
    {"BadThirdByte", "\xE2\x82\x28", U"\u00E2\u0082("},
    {"BadFourthByte", "\xF0\x9F\x98\x28", U"\u00F0\u009F\u0098("},
    // A lead byte is no continuation byte, though both have the high bit set.
    {"LeadWhereAContinuationShouldBe", "\xE2\xC2\xA9", U"\u00E2\u00A9"},
    {"TwoLeads", "\xC3\xC3", U"\u00C3\u00C3"},
    {"Overlong", "\xC1\x81", U"\u00C1\u0081"},
    {"OverlongOfC0", "\xC0\x81", U"\u00C0\u0081"},
    {"OverlongThreeBytes", "\xE0\x9F\xBF", U"\u00E0\u009F\u00BF"},
    {"OverlongThreeBytesOfNul", "\xE0\x80\x80", U"\u00E0\u0080\u0080"},
    {"OverlongFourBytes", "\xF0\x8F\xBF\xBF", U"\u00F0\u008F\u00BF\u00BF"},
    {"BeyondUnicode", "\xF4\x90\x80\x80", U"\u00F4\u0090\u0080\u0080"},
    {"LeadBeyondF4", "\xF5\x80\x80\x80", U"\u00F5\u0080\u0080\u0080"},
    {"FiveByteLead", "\xF8\x88\x80\x80\x80", U"\u00F8\u0088\u0080\u0080\u0080"},
    {"FiveByteLeadThatWouldSpellAFourByteCharacter", "\xF8\x90\x80\x80",
     U"\u00F8\u0090\u0080\u0080"},
    {"InvalidLead", "\xFF", U"\u00FF"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, DecodeTclTextTest, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                           return std::string(info.param.name);
                         });

// A text that ends inside a sequence is read to its end and no further, even
// where the bytes after it would complete the sequence.
// (Under the sanitizers, libstdc++'s assertions catch a read past the view
// that would not change the result.)
TEST(DecodeTclTextEnd, ReadsNoByteBeyondTheText) {
  const std::string bytes = "a\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(Plain(DecodeTclText(std::string_view(bytes).substr(0, 3))), U"a\u00E2\u0082");
  EXPECT_EQ(Plain(DecodeTclText(std::string_view(bytes).substr(4, 3))), U"\u00F0\u009F\u0098");
  const std::string pair = "a\xED\xA0\xB5\xED\xBF\x8F";
  EXPECT_EQ(Plain(DecodeTclText(std::string_view(pair).substr(0, 4))),
            std::u32string({U'a', 0xD835}));
}

struct EncodeCase {
  const char* name;
  std::u32string text;
  std::string utf8;
  std::string tcl;  // Tcl's form of the same text
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

// EncodeUtf8 writes each character in as few bytes as it takes; EncodeTclText
// turns that UTF-8 into Tcl's form, which differs only for NUL and beyond
// U+FFFF.
TEST_P(EncodeTest, EncodesToUtf8AndOnToTclsForm) {
  const EncodeCase& c = GetParam();
  const SecretUtf8 utf8 = EncodeUtf8(c.text);
  EXPECT_EQ(Plain(utf8), c.utf8);
  EXPECT_EQ(Plain(EncodeTclText(utf8.view())), c.tcl);
}

// clang-format off
const EncodeCase kEncodeCases[] = {
    {"Nul", std::u32string(1, U'\0'), std::string(1, '\0'), "\xC0\x80"},
    {"Ascii", U"<[$;{", "<[$;{", "<[$;{"},
    {"LastOneByte", U"\u007F", "\x7F", "\x7F"},
    {"FirstTwoBytes", U"\u0080", "\xC2\x80", "\xC2\x80"},
    {"AlphabetBeyondAscii", U"\u00B0\u00A3\u00A7", "\xC2\xB0\xC2\xA3\xC2\xA7",
     "\xC2\xB0\xC2\xA3\xC2\xA7"},
    {"LastTwoBytes", U"\u07FF", "\xDF\xBF", "\xDF\xBF"},
    {"FirstThreeBytes", U"\u0800", "\xE0\xA0\x80", "\xE0\xA0\x80"},
    {"LastThreeBytes", U"\uFFFF", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
    {"FirstFourBytes", U"\U00010000", "\xF0\x90\x80\x80", "\xED\xA0\x80\xED\xB0\x80"},
    {"FourBytes", U"\U0001D7CF", "\xF0\x9D\x9F\x8F", "\xED\xA0\xB5\xED\xBF\x8F"},
    {"FourBytesOfPlaneFour", U"\U00040000", "\xF1\x80\x80\x80", "\xED\xA3\x80\xED\xB0\x80"},
    {"FourBytesOfPlaneFourteen", U"\U000E0001", "\xF3\xA0\x80\x81",
     "\xED\xAD\x80\xED\xB0\x81"},
    {"LastFourBytes", U"\U0010FFFF", "\xF4\x8F\xBF\xBF", "\xED\xAF\xBF\xED\xBF\xBF"},
    // An unpaired surrogate, as Tcl may hold one, in three bytes like its
    // neighbours.
    {"LoneSurrogate", std::u32string{0xD835}, "\xED\xA0\xB5", "\xED\xA0\xB5"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, EncodeTest, testing::ValuesIn(kEncodeCases),
                         [](const testing::TestParamInfo<EncodeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(EncodeTclText, ReadsAStrayByteAsTclDoes) {
  // A byte that starts no character is the Latin-1 character of its value.
  EXPECT_EQ(Plain(EncodeTclText("a\xFF")), "a\xC3\xBF");
}

TEST(EncodeTclUtf8, KeepsUtf8ButForNul) {
  EXPECT_EQ(Plain(EncodeTclUtf8(std::string("a\0\xF0\x9F\x98\x80\xC2\xB0", 8))),
            "a\xC0\x80\xF0\x9F\x98\x80\xC2\xB0");
}

// Text read from Tcl, sent on as UTF-8 and handed back to Tcl is unchanged,
// even where it is no valid Unicode.
TEST(TclTextRoundTrip, EveryKindOfCharacterComesBackTheSame) {
  const std::u32string text = {U'a', 0, 0xB0, 0xFF11, 0x1D7CF, 0xD835, U'x', 0xDFCF, 0x10FFFF};
  EXPECT_EQ(Plain(DecodeTclText(Plain(EncodeTclText(Plain(EncodeUtf8(text)))))), text);
}

// Against the Tcl library itself: what Tcl makes of our text, and what we make
// of Tcl's.
class RealTcl : public testing::Test {
 protected:
  static void SetUpTestSuite() { Tcl_FindExecutable("corvalet_unit_tests"); }
  void SetUp() override { interp_ = Tcl_CreateInterp(); }
  void TearDown() override { Tcl_DeleteInterp(interp_); }

  // The bytes of the result of `script`, a fixed script of this test's own.
  std::string Evaluate(const char* script) {
    EXPECT_EQ(Tcl_Eval(interp_, script), TCL_OK) << Tcl_GetStringResult(interp_);
    int length = 0;
    const char* bytes = Tcl_GetStringFromObj(Tcl_GetObjResult(interp_), &length);
    return {bytes, static_cast<std::size_t>(length)};
  }

  Tcl_Interp* interp_ = nullptr;
};

TEST_F(RealTcl, OurEncodingIsTclsOwn) {
  EXPECT_EQ(Evaluate("format %c%c%c%c 0x31 0 0xD835 0xDFCF"),
            Plain(EncodeTclText(std::string("1\0\xF0\x9D\x9F\x8F", 6))));
}

TEST_F(RealTcl, TclsTextDecodesToTheCodePointsItHolds) {
  EXPECT_EQ(Plain(DecodeTclText(Evaluate("format %c%c%c%c%c 0x31 0 0xB0 0xD835 0xDFCF"))),
            std::u32string({U'1', 0, 0xB0, 0x1D7CF}));
}

TEST_F(RealTcl, TclCountsOurTextAsTheCharactersItHolds) {
  SecretUtf8 tcl = EncodeTclText("a\xC2\xA7\xEF\xBC\x91");
  Tcl_Obj* object = Tcl_NewStringObj(tcl.data(), static_cast<int>(tcl.size()));
  Tcl_IncrRefCount(object);
  EXPECT_EQ(Tcl_GetCharLength(object), 3);
  Tcl_DecrRefCount(object);
}

// Positions in code points and in Tcl's characters, both ways: a character
// beyond U+FFFF is two of Tcl's.
struct PositionCase {
  const char* name;
  std::u32string text;
  std::size_t code_point;
  std::size_t tcl_index;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class PositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(PositionTest, CountsTheSameCharactersBothWays) {
  const PositionCase& c = GetParam();
  EXPECT_EQ(TclIndex(c.text, c.code_point), c.tcl_index);
  EXPECT_EQ(CodePointIndex(c.text, c.tcl_index), c.code_point);
}

// clang-format off
const PositionCase kPositionCases[] = {
    {"Start", U"ab", 0, 0},
    {"PlaneZero", U"a\uFFFFb", 2, 2},
    {"AfterOneBeyondPlaneZero", U"a\U00010000b", 2, 3},
    {"AtTheEnd", U"\U0001D7CF\U0001D7CF", 2, 4},
    {"PastTheEnd", U"\U0001D7CF", 3, 4},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, PositionTest, testing::ValuesIn(kPositionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodePointIndex, BetweenTwoSurrogatesCountsTheirCharacterAsBefore) {
  EXPECT_EQ(CodePointIndex(U"\U0001D7CFa", 1), 1U);
}

TEST_F(RealTcl, TclIndexesOurTextAsWeCountIt) {
  const std::u32string text = {U'a', 0x1D7CF, U'b', 0x10FFFF, U'c'};
  SecretUtf8 tcl = EncodeTclText(Plain(EncodeUtf8(text)));
  Tcl_Obj* object = Tcl_NewStringObj(tcl.data(), static_cast<int>(tcl.size()));
  Tcl_IncrRefCount(object);
  EXPECT_EQ(static_cast<std::size_t>(Tcl_GetCharLength(object)), TclIndex(text, text.size()));
  // The character after each surrogate pair, where Tcl finds it.
  EXPECT_EQ(Tcl_GetUniChar(object, static_cast<int>(TclIndex(text, 2))), U'b');
  EXPECT_EQ(Tcl_GetUniChar(object, static_cast<int>(TclIndex(text, 4))), U'c');
  Tcl_DecrRefCount(object);
}

}  // namespace
}  // namespace corvalet
