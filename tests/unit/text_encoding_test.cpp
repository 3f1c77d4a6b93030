#include "window/text_encoding.h"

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
    {"SurrogatePair", "\xED\xA0\xB5\xED\xBF\x8F", U"\U0001D7CF"},
    {"LoneHighSurrogate", "\xED\xA0\xB5" "7", std::u32string{0xD835, U'7'}},
    {"LoneLowSurrogate", "\xED\xBF\x8F", std::u32string{0xDFCF}},
    {"PairInReverseOrder", "\xED\xBF\x8F\xED\xA0\xB5", std::u32string{0xDFCF, 0xD835}},
    // Bytes that start no valid sequence stand for themselves.
    {"StrayContinuation", "\x80" "a", U"\u0080a"},
    {"Truncated", "\xE2\x82", U"\u00E2\u0082"},
    {"Overlong", "\xC1\x81", U"\u00C1\u0081"},
    {"BeyondUnicode", "\xF4\x90\x80\x80", U"\u00F4\u0090\u0080\u0080"},
    {"InvalidLead", "\xFF", U"\u00FF"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, DecodeTclTextTest, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(EncodeTclText, WritesNulAndSupplementaryCharactersInTclsForm) {
  EXPECT_EQ(Plain(EncodeTclText(std::string("a\0b", 3))),
            "a\xC0\x80"
            "b");
  EXPECT_EQ(Plain(EncodeTclText("\xF0\x9D\x9F\x8F")), "\xED\xA0\xB5\xED\xBF\x8F");
  EXPECT_EQ(Plain(EncodeTclText("<\xC2\xB0\xC2\xA3\xC2\xA7[$;{")), "<\xC2\xB0\xC2\xA3\xC2\xA7[$;{");
}

TEST(EncodeTclUtf8, KeepsUtf8ButForNul) {
  EXPECT_EQ(Plain(EncodeTclUtf8(std::string("a\0\xF0\x9F\x98\x80\xC2\xB0", 8))),
            "a\xC0\x80\xF0\x9F\x98\x80\xC2\xB0");
}

TEST(EncodeUtf8, WritesEachCodePoint) {
  EXPECT_EQ(Plain(EncodeUtf8(U"a\u00B0\uFF11\U0001D7CF")), "a\xC2\xB0\xEF\xBC\x91\xF0\x9D\x9F\x8F");
  EXPECT_EQ(Plain(EncodeUtf8(std::u32string(1, U'\0'))), std::string(1, '\0'));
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

}  // namespace
}  // namespace corvalet
