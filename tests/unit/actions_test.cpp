/*
 * Checks the window's three actions, LetsGenerate, Clearer and Copy, against an ActionContext that
 * bundles the count and output fields, a message box, clipboard, output streams and a random
 * source whose next draw each test sets through `then`. The actions take no arguments and reach
 * that context only through ConnectActions, so SetUp connects it before any action runs and
 * TearDown passes nullptr after each test. Each test sets the fields' text, calls one or more
 * actions, and then compares every place an action could leave a trace: both fields, the boxes
 * shown, the clipboard with its write count, and both streams.
 */
#include "window/actions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fakes.h"

namespace corvalet {
namespace {

// Random values whose draws are "a", and "b".
const std::uint16_t kA = ValueOf(2);
const std::uint16_t kB = ValueOf(3);

// The boxes compare by kind, title and text together, so a changed word in any message or title
// fails every test that expects that box.
const ShownBox kNoCount{MessageKind::kError, "Values Error",
                        "Please enter a number of characters."};
const ShownBox kNotANumber{MessageKind::kError, "Values Error",
                           "The amount of characters must be a number."};
const ShownBox kTooSmall{MessageKind::kError, "Values Error",
                         "The amount of characters must be above 6 characters."};
const ShownBox kTooLarge{MessageKind::kError, "Values Error",
                         "The amount of characters must be lower than 300 characters."};
const ShownBox kNoRandomness{MessageKind::kError, "Generate Error",
                             "No password could be made: the system's random source failed."};
const ShownBox kNothingToCopy{MessageKind::kError, "Copy Error",
                              "Please generate a password to copy it."};
const ShownBox kCopied{MessageKind::kInformation, "Password Copied!",
                       "Your password has been copied to your clipboard."};

// The six parts are declared before context_ because members are built in declaration order, and
// context_ is built from references to all of them.
class ActionsTest : public testing::Test {
 protected:
  void SetUp() override { ConnectActions(&context_); }
  void TearDown() override { ConnectActions(nullptr); }

  FakeTextField count_field_;
  FakeTextField output_field_;
  RecordingMessageBox message_box_;
  FakeClipboard clipboard_;
  RecordingStreams streams_;
  ScriptedRandomSource random_;
  ActionContext context_{count_field_, output_field_, message_box_, clipboard_, streams_, random_};
};

TEST_F(ActionsTest, GenerateShowsTheNewPasswordAloneAndSaysSo) {
  random_.then = kA;
  // Surrounding spaces, a plus sign, a leading zero and an underscore are all read past: the
  // password below has 12 characters.
  count_field_.text = " +0_12 ";
  output_field_.text = "an older password";

  LetsGenerate();

  // The earlier text is replaced, not added to, and each character comes from the one scripted
  // draw.
  EXPECT_EQ(output_field_.text, "aaaaaaaaaaaa");
  EXPECT_EQ(count_field_.text, " +0_12 ");  // left as typed
  EXPECT_TRUE(message_box_.shown.empty());
  EXPECT_EQ(streams_.output, std::vector<std::string>{"Password generated!"});
  EXPECT_TRUE(streams_.errors.empty());
}

TEST_F(ActionsTest, GenerateTwiceReplacesThePassword) {
  random_.then = kA;
  count_field_.text = "16";

  LetsGenerate();
  EXPECT_EQ(output_field_.text, std::string(16, 'a'));
  random_.then = kB;
  LetsGenerate();
  EXPECT_EQ(output_field_.text, std::string(16, 'b'));
  // Each successful generate writes one line to output, so two calls leave two lines.
  EXPECT_EQ(streams_.output.size(), 2U);
}

// One refused count text, paired with the only box LetsGenerate may show for it; name becomes the
// test's suffix.
struct RefusedCount {
  const char* name;
  std::string text;
  ShownBox box;
};

// Lets gtest name a failing case by its name, without printing its fields.
void PrintTo(const RefusedCount& c, std::ostream* os) { *os << c.name; }

class GenerateRefusesTest : public ActionsTest, public testing::WithParamInterface<RefusedCount> {};

// Each refusal shows its one box and leaves both fields and the streams as
// they were: an earlier password stays.
TEST_P(GenerateRefusesTest, WithItsBoxAndTouchesNothing) {
  count_field_.text = GetParam().text;
  output_field_.text = "<earlier>";

  LetsGenerate();

  EXPECT_EQ(message_box_.shown, std::vector<ShownBox>{GetParam().box});
  EXPECT_EQ(count_field_.text, GetParam().text);
  EXPECT_EQ(output_field_.text, "<earlier>");
  EXPECT_TRUE(streams_.output.empty());
  // The random source is never read before the count is accepted.
  EXPECT_TRUE(random_.reads.empty());
}

// Empty text gets its own box, while text of spaces only, or of no digits, is not a number. 6 and
// 300 are refused, and a count too long for any integer type is still judged by its sign, so a
// huge negative count is too small and a huge positive one is too large.
INSTANTIATE_TEST_SUITE_P(
    Checks, GenerateRefusesTest,
    testing::Values(RefusedCount{"Empty", "", kNoCount}, RefusedCount{"OneSpace", " ", kNotANumber},
                    RefusedCount{"Script", "[exit 3]", kNotANumber},
                    RefusedCount{"Six", "6", kTooSmall},
                    RefusedCount{"LongNegative", "-99999999999999999999999999999", kTooSmall},
                    RefusedCount{"ThreeHundred", "300", kTooLarge},
                    RefusedCount{"ThirtyDigits", "123456789012345678901234567890", kTooLarge}),
    [](const testing::TestParamInfo<RefusedCount>& info) { return std::string(info.param.name); });

// An earlier password left in the field would pass for the new one.
TEST_F(ActionsTest, GenerateWithAFailingRandomSourceEmptiesTheFieldAndSaysSo) {
  count_field_.text = "12";  // the scripted source holds no bytes
  output_field_.text = "<earlier>";

  LetsGenerate();

  EXPECT_EQ(output_field_.text, "");
  EXPECT_EQ(count_field_.text, "12");
  EXPECT_EQ(message_box_.shown, std::vector<ShownBox>{kNoRandomness});
  EXPECT_TRUE(streams_.output.empty());
  // Failures go to the error stream with the program's prefix, while success goes to output.
  EXPECT_EQ(streams_.errors, std::vector<std::string>{
                                 "corvalet: no password made: the system's random source failed"});
}

TEST_F(ActionsTest, ClearEmptiesBothFieldsAndNothingElse) {
  count_field_.text = "16";
  output_field_.text = "<password>";
  clipboard_.content = "kept";

  // Called a second time on fields already empty, it still shows nothing and writes nothing.
  Clearer();
  EXPECT_EQ(count_field_.text, "");
  EXPECT_EQ(output_field_.text, "");
  Clearer();
  EXPECT_EQ(count_field_.text, "");

  EXPECT_TRUE(message_box_.shown.empty());
  EXPECT_TRUE(streams_.output.empty());
  EXPECT_EQ(clipboard_.content, "kept");
  // writes counts clipboard writes, so zero proves Clear never wrote, not only that the content
  // survived.
  EXPECT_EQ(clipboard_.writes, 0);
}

TEST_F(ActionsTest, CopyPutsTheFieldsTextOnTheClipboardExactly) {
  // The field's text as Tcl holds it, and the UTF-8 the clipboard must get.
  const std::pair<std::string, std::string> cases[] = {
      {"-x [exit 3] $y {", "-x [exit 3] $y {"},
      {"<\xC2\xB0\xC2\xA3\xC2\xA7>", "<\xC2\xB0\xC2\xA3\xC2\xA7>"},
      {"   ", "   "},
      {"edited \xF0\x9D\x9F\x8F", "edited \xF0\x9D\x9F\x8F"},
      // What typing or pasting a character beyond U+FFFF leaves in a Tk field.
      {"a\xED\xA0\xBD\xED\xB8\x80"
       "b",
       "a\xF0\x9F\x98\x80"
       "b"},
  };
  for (const auto& [field, copied] : cases) {
    // Emptied each round so that each copy must show exactly one kCopied box.
    message_box_.shown.clear();
    output_field_.text = field;

    Copy();

    EXPECT_EQ(clipboard_.content, copied);
    EXPECT_EQ(message_box_.shown, std::vector<ShownBox>{kCopied});
    // Only the clipboard gets the converted bytes; the field keeps the form Tk stores.
    EXPECT_EQ(output_field_.text, field);
  }
  EXPECT_TRUE(streams_.output.empty());
}

TEST_F(ActionsTest, CopyOfAnEmptyFieldIsRefusedAndLeavesTheClipboard) {
  clipboard_.content = "kept";

  Copy();

  // An empty field shows the refusal box and leaves the clipboard unwritten.
  EXPECT_EQ(message_box_.shown, std::vector<ShownBox>{kNothingToCopy});
  EXPECT_EQ(clipboard_.content, "kept");
  EXPECT_EQ(clipboard_.writes, 0);
}

TEST_F(ActionsTest, CopyToAClipboardThatCantBeWrittenIsReportedWithNoBox) {
  clipboard_.writable = false;
  output_field_.text = "<password>";

  Copy();

  // A failed write goes to the error stream alone; no kCopied box reports success.
  EXPECT_TRUE(message_box_.shown.empty());
  EXPECT_EQ(streams_.errors,
            std::vector<std::string>{"corvalet: the password could not be put on the clipboard"});
  EXPECT_EQ(output_field_.text, "<password>");
}

TEST_F(ActionsTest, CopyAfterARefusedGenerateCopiesTheEarlierPassword) {
  random_.then = kB;
  count_field_.text = "7";
  LetsGenerate();
  count_field_.text = "abc";
  // "abc" is refused, so this call leaves the 7-character password from the call before in the
  // field.
  LetsGenerate();

  Copy();

  EXPECT_EQ(clipboard_.content, "bbbbbbb");
  // The refusal box comes first and the copy box second, in the order the actions ran.
  EXPECT_EQ(message_box_.shown, (std::vector<ShownBox>{kNotANumber, kCopied}));
}

}  // namespace
}  // namespace corvalet
