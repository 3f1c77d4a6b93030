/*
 * Tests the filter that keeps only an X resource database's look: IsSoundLookValue judges whether
 * a value fits the bounds of a LookKind, LookKindOf maps a resource pattern to a kind or to none,
 * and KeepToTheLook uses both to cut a database down to sound entries, each printed back as
 * "pattern: value". Colour names are judged through a lookup the caller passes in, a ColourNames,
 * which KnownColour plays here. KeepToTheLook also caps how many names it looks up
 * (kMostColourNames) and how many entries it keeps (kMostLookEntries). The tables show the bounds:
 * sizes, paddings and font sizes from 0 to 40, and densities from 96 to 384 dots per inch.
 */
#include "window/defences/look_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace corvalet {
namespace {

// The colour names the tests' X server knows.
bool KnownColour(std::string_view name) {
  // "light blue" holds a space, so a known name that contains one can be tested as sound.
  return name == "red" || name == "grey" || name == "light blue";
}

// One row of the value table: the value's kind, its text, and whether it is expected to be sound.
struct ValueCase {
  const char* name;
  LookKind kind;
  const char* value;
  bool sound;
};

// Lets googletest show a failing row by its name.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class LookValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(LookValueTest, IsSoundOnlyWithinItsBounds) {
  const ValueCase& c = GetParam();
  // The value is printed after a failure, so the message shows the exact text that was judged.
  EXPECT_EQ(IsSoundLookValue(c.kind, c.value, KnownColour), c.sound) << c.value;
}

// Short names for the kinds keep each table row on one line.
constexpr auto kColour = LookKind::kColour;
constexpr auto kFont = LookKind::kFont;
constexpr auto kSize = LookKind::kSize;
constexpr auto kPadding = LookKind::kPadding;
constexpr auto kRelief = LookKind::kRelief;
constexpr auto kDotsPerInch = LookKind::kDotsPerInch;

// clang-format off
const ValueCase kValueCases[] = {
    {"ShortHex", kColour, "#f00", true},
    {"Hex", kColour, "#ff0000", true},
    {"LongHex", kColour, "#fff000000", true},
    {"LongestHex", kColour, "#ffff00000000", true},
    {"HexOfFiveDigits", kColour, "#ff000", false},
    {"HexOfOtherDigits", kColour, "#gg0000", false},
    {"KnownName", kColour, "red", true},
    {"KnownNameWithSpace", kColour, "light blue", true},
    {"UnknownName", kColour, "nonsense", false},
    {"XcmsRgbColour", kColour, "rgb:ff/00/00", false},
    {"ScriptAsColour", kColour, "[exec rm]", false},

    {"Family", kFont, "Helvetica", true},
    {"NamedFont", kFont, "TkFixedFont", true},
    {"FamilyAndSize", kFont, "Helvetica 12", true},
    {"FamilySizeAndStyles", kFont, "Helvetica 12 bold italic underline overstrike", true},
    {"SizeInPixels", kFont, "Helvetica -12", true},
    {"BracedFamily", kFont, "{DejaVu Sans} 10 bold", true},
    {"FontOfLargestSize", kFont, "Helvetica 40", true},
    {"FontSizeTooLarge", kFont, "Helvetica 41", false},
    {"FontOfHugeSize", kFont, "Helvetica 100000", false},
    {"PixelsTooLarge", kFont, "Helvetica -41", false},
    {"OctalLookingSize", kFont, "Helvetica 08", false},
    {"UnknownStyle", kFont, "Helvetica 12 notastyle", false},
    {"StyleWithoutSize", kFont, "Helvetica bold", false},
    {"Xlfd", kFont, "-*-helvetica-medium-r-normal--12-*", false},
    {"OptionList", kFont, "-family Helvetica -size 12", false},
    {"UnclosedBrace", kFont, "{DejaVu Sans 10", false},
    {"BraceGlued", kFont, "{DejaVu}10", false},
    {"FamilyOfDigits", kFont, "12", false},
    {"NoFont", kFont, "", false},

    {"NoSize", kSize, "0", true},
    {"Size", kSize, "2", true},
    {"LargestSize", kSize, "40", true},
    {"SizeTooLarge", kSize, "41", false},
    {"HugeSize", kSize, "40000", false},
    {"LargestInt", kSize, "2147483647", false},
    {"NegativeSize", kSize, "-1", false},
    {"SizeWithUnit", kSize, "3m", false},
    {"FractionalSize", kSize, "1.5", false},
    {"NotASize", kSize, "abc", false},

    {"OnePadding", kPadding, "4", true},
    {"FourPaddings", kPadding, "1 2 3 4", true},
    {"FivePaddings", kPadding, "1 2 3 4 5", false},
    {"PaddingTooLarge", kPadding, "1 41", false},

    {"Relief", kRelief, "sunken", true},
    {"ReliefAbbreviated", kRelief, "sunk", false},
    {"UnknownRelief", kRelief, "weird", false},

    {"LeastDensity", kDotsPerInch, "96", true},
    {"DoubleDensity", kDotsPerInch, "192", true},
    {"MostDensity", kDotsPerInch, "384", true},
    {"DensityTooLow", kDotsPerInch, "95", false},
    {"DensityTooHigh", kDotsPerInch, "385", false},
    {"HugeDensity", kDotsPerInch, "100000", false},
    {"FractionalDensity", kDotsPerInch, "96.5", false},

    {"Switch", LookKind::kSwitch, "true", true},
    {"SwitchAsNumber", LookKind::kSwitch, "0", true},
    {"NotASwitch", LookKind::kSwitch, "maybe", false},
    {"HintStyle", LookKind::kHintStyle, "hintslight", true},
    {"UnknownHintStyle", LookKind::kHintStyle, "hintsome", false},
    {"SubpixelOrder", LookKind::kSubpixelOrder, "rgb", true},
    {"LcdFilter", LookKind::kLcdFilter, "lcddefault", true},
    {"CursorTheme", LookKind::kCursorTheme, "Adwaita", true},
    {"CursorThemeWithDots", LookKind::kCursorTheme, "breeze_cursors.v2", true},
    {"CursorThemeAsPath", LookKind::kCursorTheme, "../../tmp/x", false},
    {"CursorThemeHidden", LookKind::kCursorTheme, ".x", false},
    {"CursorSize", LookKind::kCursorSize, "24", true},
    {"CursorSizeTooLarge", LookKind::kCursorSize, "100000", false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, LookValueTest, testing::ValuesIn(kValueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) {
                           // The row's name becomes the test's name, so every name must be
                           // distinct and made of letters, digits and underscores only.
                           return std::string(info.param.name);
                         });

// A pattern maps to a kind by its last component, taken as an option name ("background") or a
// class ("Background"). Xft's and Xcursor's settings count only under their own exact prefix, and
// a malformed pattern gives none.
TEST(LookKindOf, KnowsTheLookByOptionNameOrClassAndNothingElse) {
  const struct {
    const char* pattern;
    // nullopt for a pattern that must never be kept, whatever its value.
    std::optional<LookKind> kind;
  } cases[] = {
      {"*background", LookKind::kColour},
      {"*Entry.background", LookKind::kColour},
      {"corvalet*Button.Background", LookKind::kColour},
      {"*Dialog*TLabel.textColor", LookKind::kColour},
      {"*font", LookKind::kFont},
      {"*Font", LookKind::kFont},
      {"*highlightThickness", LookKind::kSize},
      {"*Pad", LookKind::kSize},  // the classic -padx, of one size, has this class too
      {"*padding", LookKind::kPadding},
      {"*Button.overRelief", LookKind::kRelief},
      {"Xft.dpi", LookKind::kDotsPerInch},
      {"Xcursor.theme", LookKind::kCursorTheme},
      // Scripts, variables, files, states, and what only acts at a window's making.
      {"*takeFocus", std::nullopt},
      {"*validateCommand", std::nullopt},
      {"*Entry.textVariable", std::nullopt},
      {"*command", std::nullopt},
      {"*cursor", std::nullopt},
      {"*Label.bitmap", std::nullopt},
      {"*Label.image", std::nullopt},
      {"*TButton.style", std::nullopt},
      {"*state", std::nullopt},
      {"*use", std::nullopt},
      {"*screen", std::nullopt},
      {"*visual", std::nullopt},
      {"*class", std::nullopt},
      {"*width", std::nullopt},
      {"*text", std::nullopt},
      // Xft's settings only as Xft's own; and what Xft has but desktops don't set.
      {"*dpi", std::nullopt},
      {"Xft*dpi", std::nullopt},
      {"Xft.scale", std::nullopt},
      {"Xcursor.core", std::nullopt},
      // Not patterns at all.
      {"", std::nullopt},
      {"*", std::nullopt},
      {"*Entry.", std::nullopt},
      {"*Entry..background", std::nullopt},
      {"*Entry.back ground", std::nullopt},
      {"*Entry?background", std::nullopt},
      {".background", std::nullopt},  // Xlib would read it as "background"
      {"*background ", std::nullopt},
  };
  for (const auto& [pattern, kind] : cases) {
    // The pattern is streamed so a failure names the case that failed.
    EXPECT_EQ(LookKindOf(pattern), kind) << pattern;
  }
}

// Traced through the database: comment lines starting with '!' or '#' are dropped even though they
// hold a colon. Whitespace around the pattern and the value is trimmed, and a tab after the colon
// counts. Script, variable and text options have no kind, so they go. 40000, the largest int and
// "nonsense" fall outside their bounds. The line without a colon is dropped. A backslash before
// the newline joins "raised" onto "*relief:". Of the two Xft.dpi lines only 192 is in range, and
// the cursor size of 100000 is too large.
TEST(KeepToTheLook, KeepsSoundEntriesOfTheLookOnlyOneALine) {
  const std::string database =
      "! a comment: with a colon\n"
      "# another: one\n"
      "*Entry.background:\t#ff0000  \n"
      "*Entry.validateCommand: puts hello\n"
      "*Entry.textVariable: argv0\n"
      "  *Button.font :  Helvetica 12 bold\n"
      "*highlightThickness: 40000\n"
      "*borderWidth: 2147483647\n"
      "*foreground: nonsense\n"
      "*Label.foreground: red\n"
      "no colon on this line\n"
      "*relief: \\\n"
      "raised\n"
      "*Button.text: \\n[exit]\n"
      "Xft.dpi: 192\n"
      "Xft.dpi: 100000\n"
      "Xcursor.size: 100000";
  // Each kept entry comes back in the single form "pattern: value\n".
  EXPECT_EQ(KeepToTheLook(database, KnownColour),
            "*Entry.background: #ff0000\n"
            "*Button.font: Helvetica 12 bold\n"
            "*Label.foreground: red\n"
            "*relief: raised\n"
            "Xft.dpi: 192\n");
}

// Traced: "red" is looked up once and then reused for b and f. "blue" is looked up once and
// refused for d without a second call. The generated names take the remaining lookups until
// kMostColourNames calls have been made, and every name after that is refused without a call. The
// hex colour needs no lookup at all.
TEST(KeepToTheLook, LooksEachColourNameUpOnceAndFewOfThem) {
  int looked_up = 0;
  // Counts every call, so a repeated or uncapped lookup would show in looked_up.
  const ColourNames counting = [&](std::string_view name) {
    ++looked_up;
    return name == "red";
  };
  std::string database =
      "*a.background: red\n*b.background: red\n*c.background: blue\n"
      "*d.background: blue\n";
  // Twice the cap, so many names arrive after the cap is reached.
  for (std::size_t i = 0; i < 2 * kMostColourNames; ++i) {
    database += "*e.background: name" + std::to_string(i) + "\n";
  }
  database += "*f.background: red\n*g.background: #00ff00\n";
  EXPECT_EQ(KeepToTheLook(database, counting),
            "*a.background: red\n*b.background: red\n*f.background: red\n"
            "*g.background: #00ff00\n");
  EXPECT_EQ(looked_up, static_cast<int>(kMostColourNames));
}

// Every one of the kMostLookEntries + 10 lines is sound on its own, so only the cap can keep one
// out.
TEST(KeepToTheLook, KeepsNoMoreThanItsShareOfEntries) {
  std::string database;
  for (std::size_t i = 0; i < kMostLookEntries + 10; ++i) {
    database += "*w" + std::to_string(i) + ".relief: flat\n";
  }
  const std::string kept = KeepToTheLook(database, KnownColour);
  // Each kept entry ends in exactly one newline, so counting newlines counts the entries kept.
  EXPECT_EQ(static_cast<std::size_t>(std::count(kept.begin(), kept.end(), '\n')), kMostLookEntries);
}

}  // namespace
}  // namespace corvalet
