/*
 * Tests, through ATK's own calls, how the accessible tree serves a window's parts: text counted
 * and sliced by code point, edits, places on the screen and in the window, children, caret, runs,
 * and key listeners. A FakeWindow stands behind the tree. It holds each part's text in a map the
 * tests set directly, and it records presses and caret moves. Each test writes into window_, calls
 * ATK on tree_.Object(part) or tree_.Root(), and checks both what ATK returns and what reached the
 * window. The fake's geometry gives the numbers the place tests expect: the frame sits at 100,50,
 * every other part at 280,100, and each character is ten pixels wide.
 */
#include "window/accessibility/module/accessible_objects.h"

#include <atk/atk.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "window/accessibility/module/toolkit_util.h"

namespace corvalet {
namespace {

// A window of two entries, whose texts the test sets, and that records what
// is done to it; the box opens and closes as the test says.
class FakeWindow final : public AccessibleWindow {
 public:
  // Read through operator[], so a part never set reads as an empty text rather than failing.
  std::map<AccessiblePart, std::u32string> texts;
  std::vector<AccessiblePart> pressed;
  // One caret shared by every part; MoveCaret keeps only the last position it was given.
  std::size_t caret = 0;
  bool box_open = false;

  // Every part but the box is always shown; the box only while box_open is set, which is what
  // decides the root's count of children.
  bool Shown(AccessiblePart part) override { return part != AccessiblePart::kBox || box_open; }
  std::string Name(AccessiblePart part) override {
    return part == AccessiblePart::kIndication ? "Indicate" : "Generate";
  }
  // Window-relative places are the screen place minus the frame's corner: 280,100 becomes 180,50.
  ScreenBox Place(AccessiblePart part) override {
    return part == AccessiblePart::kFrame ? ScreenBox{100, 50, 383, 180}
                                          : ScreenBox{280, 100, 40, 20};
  }
  bool Focused(AccessiblePart /*part*/) override { return false; }
  void Focus(AccessiblePart /*part*/) override {}
  SecretCodePoints Text(AccessiblePart part) override {
    SecretCodePoints text;
    text.append(texts[part]);
    return text;
  }
  std::size_t Caret(AccessiblePart /*part*/) override { return caret; }
  void MoveCaret(AccessiblePart /*part*/, std::size_t position) override { caret = position; }
  std::optional<CharacterSpan> Selection(AccessiblePart /*part*/) override { return std::nullopt; }
  // Each character ten pixels wide, from the part's corner.
  ScreenBox CharacterPlace(AccessiblePart part, std::size_t position) override {
    // Position 2 of a part gives x = 280 + 20 = 300, as the character-extents test expects;
    // positions are not clamped here, only by the tree.
    const ScreenBox place = Place(part);
    return {place.x + 10 * static_cast<int>(position), place.y, 10, place.height};
  }
  bool Insert(AccessiblePart part, std::size_t position, std::string_view utf8) override {
    std::u32string text;
    // Steps through the bytes with GLib and makes no check of its own; bytes that are no UTF-8
    // must be refused by the tree before this, as the insert test checks.
    for (const gchar* c = utf8.data(); c < utf8.data() + utf8.size(); c = g_utf8_next_char(c)) {
      text.push_back(g_utf8_get_char(c));
    }
    texts[part].insert(position, text);
    return true;
  }
  bool Delete(AccessiblePart part, CharacterSpan span) override {
    // The span is half-open: first up to, but not including, last.
    texts[part].erase(span.first, span.last - span.first);
    return true;
  }
  bool Press(AccessiblePart part) override {
    pressed.push_back(part);
    return true;
  }
};

class AccessibleObjectsTest : public testing::Test {
 protected:
  AtkText* Text(AccessiblePart part) { return ATK_TEXT(tree_.Object(part)); }
  std::string TextOf(AccessiblePart part, gint start, gint end) {
    // ATK hands back a new string for the caller to free; null becomes "(null)" so a failed call
    // shows in the comparison instead of building a string from null.
    gchar* text = atk_text_get_text(Text(part), start, end);
    std::string copy = text == nullptr ? "(null)" : text;
    g_free(text);
    return copy;
  }

  FakeWindow window_;
  // window_ is declared first, so it is constructed before tree_ is built from it.
  AccessibleTree tree_{window_};
};

struct SliceCase {
  const char* name;
  gint start;
  gint end;
  std::string text;
};

// Lets gtest print a case by its name.
void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.name; }

class SliceTest : public AccessibleObjectsTest, public testing::WithParamInterface<SliceCase> {};

TEST_P(SliceTest, TakesTheCharactersAskedForWithinTheText) {
  // Five code points, one beyond U+FFFF, so code-point offsets differ from byte and UTF-16
  // offsets; an end of -1 means to the end, and ends past the text are clamped.
  window_.texts[AccessiblePart::kPassword] = U"a\U0001D7CFb$[";
  EXPECT_EQ(TextOf(AccessiblePart::kPassword, GetParam().start, GetParam().end), GetParam().text);
}

// clang-format off
const SliceCase kSliceCases[] = {
    {"Whole", 0, -1, "a\xF0\x9D\x9F\x8F" "b$["},
    {"OneBeyondPlaneZero", 1, 2, "\xF0\x9D\x9F\x8F"},
    {"FromTheMiddleToTheEnd", 2, -1, "b$["},
    {"PastTheEnd", 3, 99, "$["},
    {"StartPastTheEnd", 9, -1, ""},
    {"Empty", 2, 2, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, SliceTest, testing::ValuesIn(kSliceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BusText, KeepsOneCharacterForEachCodePointTheBusCantCarry) {
  // U+10FFFF still passes as its four UTF-8 bytes.
  EXPECT_EQ(BusText(U"a\U0010FFFF"), "a\xF4\x8F\xBF\xBF");
  const std::u32string odd = {0, 0xD800, 0xDFFF, 0x110000};
  // NUL, both surrogate ends and the value past U+10FFFF each become the same three-byte sequence,
  // one per code point, none dropped.
  EXPECT_EQ(BusText(odd), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(AccessibleObjectsTest, CountsAndReadsCodePoints) {
  window_.texts[AccessiblePart::kCount] = U"1\U0001D7CF2";
  // Three code points, not four UTF-16 units or six bytes.
  EXPECT_EQ(atk_text_get_character_count(Text(AccessiblePart::kCount)), 3);
  EXPECT_EQ(atk_text_get_character_at_offset(Text(AccessiblePart::kCount), 1), 0x1D7CFU);
  // Offset 3 is the end of the text, and reads as 0.
  EXPECT_EQ(atk_text_get_character_at_offset(Text(AccessiblePart::kCount), 3), 0U);
  gint start = -1;
  gint end = -1;
  gchar* last = atk_text_get_string_at_offset(Text(AccessiblePart::kCount), 2,
                                              ATK_TEXT_GRANULARITY_CHAR, &start, &end);
  EXPECT_STREQ(last, "2");
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 3);
  g_free(last);
}

TEST_F(AccessibleObjectsTest, InsertsAtThePositionAndMovesItPastTheText) {
  window_.texts[AccessiblePart::kCount] = U"12";
  gint position = 1;
  // A length of 6 covers exactly the two bytes of the first character and the four of the second,
  // so "xyz" is not inserted; the position moves two code points, from 1 to 3.
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(tree_.Object(AccessiblePart::kCount)),
                                "\xC2\xA7\xF0\x9D\x9F\x8Fxyz", 6, &position);
  EXPECT_EQ(window_.texts[AccessiblePart::kCount], U"1\u00A7\U0001D7CF2");
  EXPECT_EQ(position, 3);
  // Bytes that are no UTF-8 are refused whole.
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(tree_.Object(AccessiblePart::kCount)), "\xC0\x80",
                                2, &position);
  // An overlong NUL leaves the text as it was.
  EXPECT_EQ(window_.texts[AccessiblePart::kCount], U"1\u00A7\U0001D7CF2");
  atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(tree_.Object(AccessiblePart::kCount)), "7");
  EXPECT_EQ(window_.texts[AccessiblePart::kCount], U"7");
  // An end of -1 deletes through to the end.
  atk_editable_text_delete_text(ATK_EDITABLE_TEXT(tree_.Object(AccessiblePart::kCount)), 0, -1);
  EXPECT_EQ(window_.texts[AccessiblePart::kCount], U"");
}

TEST_F(AccessibleObjectsTest, TheBoxIsAChildOnlyWhileItIsOpen) {
  AtkObject* root = tree_.Root();
  // Only the frame's tree while the box is closed.
  EXPECT_EQ(atk_object_get_n_accessible_children(root), 1);
  window_.box_open = true;
  ASSERT_EQ(atk_object_get_n_accessible_children(root), 2);
  // ref_accessible_child returns a reference the test must drop.
  AtkObject* box = atk_object_ref_accessible_child(root, 1);
  EXPECT_EQ(atk_object_get_role(box), ATK_ROLE_ALERT);
  EXPECT_EQ(atk_object_get_n_accessible_children(box), 2);
  EXPECT_EQ(atk_object_get_index_in_parent(box), 1);
  g_object_unref(box);
  window_.box_open = false;
  // The box object can still be asked once closed; it reports no children.
  EXPECT_EQ(atk_object_get_n_accessible_children(tree_.Object(AccessiblePart::kBox)), 0);
}

TEST_F(AccessibleObjectsTest, PlacesAreOnTheScreenOrFromTheWindowsCorner) {
  AtkComponent* button = ATK_COMPONENT(tree_.Object(AccessiblePart::kGenerate));
  gint x = 0;
  gint y = 0;
  gint width = 0;
  gint height = 0;
  atk_component_get_extents(button, &x, &y, &width, &height, ATK_XY_SCREEN);
  EXPECT_EQ(std::vector<gint>({x, y, width, height}), std::vector<gint>({280, 100, 40, 20}));
  atk_component_get_extents(button, &x, &y, &width, &height, ATK_XY_WINDOW);
  // 280 - 100 and 100 - 50.
  EXPECT_EQ(std::vector<gint>({x, y}), std::vector<gint>({180, 50}));
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(button), 0));
  // The button has one action; index 1 fails and presses nothing.
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(button), 1));
  EXPECT_EQ(window_.pressed, std::vector<AccessiblePart>({AccessiblePart::kGenerate}));
}

TEST_F(AccessibleObjectsTest, EveryOffsetHasOneRunOfTheWholeText) {
  window_.texts[AccessiblePart::kPassword] = U"ab\U0001D7CFc";
  // Four code points, so 4 is the end; 99 and G_MAXINT lie past it.
  for (gint offset : {-5, 0, 2, 3, 4, 99, G_MAXINT}) {
    gint start = -7;
    gint end = -7;
    AtkAttributeSet* run =
        atk_text_get_run_attributes(Text(AccessiblePart::kPassword), offset, &start, &end);
    // (ATK itself answers a negative offset, and leaves the span as it was.)
    if (offset >= 0) {
      // Each non-negative offset, even past the end, lies in one run over all four code points.
      EXPECT_EQ(std::vector<gint>({start, end}), std::vector<gint>({0, 4})) << offset;
    }
    // No attributes of its own for any run.
    EXPECT_EQ(run, nullptr);
  }
  AtkAttributeSet* defaults = atk_text_get_default_attributes(Text(AccessiblePart::kPassword));
  std::map<std::string, std::string> values;
  for (GSList* item = defaults; item != nullptr; item = item->next) {
    const auto* attribute = static_cast<AtkAttribute*>(item->data);
    values[attribute->name] = attribute->value;
  }
  atk_attribute_set_free(defaults);
  EXPECT_EQ(values["editable"], "true");
  EXPECT_EQ(values["direction"], "ltr");
  EXPECT_EQ(values["invisible"], "false");
}

// (The text at, before and after an offset: deprecated in ATK, and still
// asked by the bridge.)
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
TEST_F(AccessibleObjectsTest, PiecesBesideAnOffsetStayWithinTheText) {
  window_.texts[AccessiblePart::kCount] = U"123";
  struct Case {
    gint offset;
    std::string before, at, after;
  };
  // At the end (3) and past it (G_MAXINT) alike, the character before is "3" and none is at or
  // after it.
  for (const Case& c : {Case{0, "", "1", "2"}, Case{2, "2", "3", ""}, Case{3, "3", "", ""},
                        Case{G_MAXINT, "3", "", ""}}) {
    gint start = -1;
    gint end = -1;
    const auto piece = [&](auto ask) {
      gchar* text =
          ask(Text(AccessiblePart::kCount), c.offset, ATK_TEXT_BOUNDARY_CHAR, &start, &end);
      std::string copy = text == nullptr ? "(null)" : text;
      g_free(text);
      // The span given back stays within the three characters even when the offset does not.
      EXPECT_TRUE(0 <= start && start <= end && end <= 3) << c.offset;
      return copy;
    };
    EXPECT_EQ(piece(atk_text_get_text_before_offset), c.before) << c.offset;
    EXPECT_EQ(piece(atk_text_get_text_at_offset), c.at) << c.offset;
    EXPECT_EQ(piece(atk_text_get_text_after_offset), c.after) << c.offset;
  }
  // A line is the whole text, with none before or after it.
  gint start = -1;
  gint end = -1;
  gchar* line = atk_text_get_text_at_offset(Text(AccessiblePart::kCount), 1,
                                            ATK_TEXT_BOUNDARY_LINE_START, &start, &end);
  EXPECT_STREQ(line, "123");
  EXPECT_EQ(std::vector<gint>({start, end}), std::vector<gint>({0, 3}));
  g_free(line);
}
G_GNUC_END_IGNORE_DEPRECATIONS

TEST_F(AccessibleObjectsTest, TheCaretIsMovedOnlyWithinTheText) {
  window_.texts[AccessiblePart::kCount] = U"12";
  // An offset past the end moves the caret to the end, 2.
  EXPECT_TRUE(atk_text_set_caret_offset(Text(AccessiblePart::kCount), G_MAXINT));
  EXPECT_EQ(window_.caret, 2U);
  // A negative offset moves it to the start.
  EXPECT_TRUE(atk_text_set_caret_offset(Text(AccessiblePart::kCount), -3));
  EXPECT_EQ(window_.caret, 0U);
  // Refused for the indication, and the caret is left as it was.
  EXPECT_FALSE(atk_text_set_caret_offset(Text(AccessiblePart::kIndication), 1));
}

TEST_F(AccessibleObjectsTest, CharactersArePlacedAsTheWindowDrawsThem) {
  window_.texts[AccessiblePart::kCount] = U"123";
  gint x = 0;
  gint y = 0;
  gint width = 0;
  gint height = 0;
  atk_text_get_character_extents(Text(AccessiblePart::kCount), 2, &x, &y, &width, &height,
                                 ATK_XY_SCREEN);
  // Third character: x 280 + 2 × 10.
  EXPECT_EQ(std::vector<gint>({x, y, width, height}), std::vector<gint>({300, 100, 10, 20}));
  // Past the end: the last character.
  atk_text_get_character_extents(Text(AccessiblePart::kCount), G_MAXINT, &x, &y, &width, &height,
                                 ATK_XY_WINDOW);
  // G_MAXINT reads as the last character, position 2: screen x 300 less the frame's 100 gives 200.
  EXPECT_EQ(std::vector<gint>({x, y}), std::vector<gint>({200, 50}));
  AtkTextRectangle range{};
  atk_text_get_range_extents(Text(AccessiblePart::kCount), 0, G_MAXINT, ATK_XY_SCREEN, &range);
  // All three characters from x 280, ten pixels each.
  EXPECT_EQ(std::vector<gint>({range.x, range.width}), std::vector<gint>({280, 30}));
  // 295 lies 15 pixels into the part, which is inside the second character, offset 1.
  EXPECT_EQ(atk_text_get_offset_at_point(Text(AccessiblePart::kCount), 295, 105, ATK_XY_SCREEN), 1);
  // A point outside the part gives -1.
  EXPECT_EQ(atk_text_get_offset_at_point(Text(AccessiblePart::kCount), 10, 10, ATK_XY_SCREEN), -1);
}

// What a listener of ATK's heard, and which key it takes.
struct Listened {
  std::vector<std::string> heard;
  // With 0 it takes no key whose keyval is nonzero.
  guint takes = 0;
};

gint Listen(AtkKeyEventStruct* event, gpointer data) {
  auto* listened = static_cast<Listened*>(data);
  listened->heard.push_back(std::string(event->type == ATK_KEY_EVENT_PRESS ? "+" : "-") +
                            event->string + "/" + std::to_string(event->keyval) + "/" +
                            std::to_string(event->keycode));
  // TRUE tells the tree the key was taken.
  return event->keyval == listened->takes ? TRUE : FALSE;
}

TEST_F(AccessibleObjectsTest, KeysGoToEveryListenerAndOneMayTakeThem) {
  // Makes the tree ATK's root and the keeper of its key listeners.
  ServeAtkUtil(tree_);
  EXPECT_EQ(atk_get_root(), tree_.Root());
  Listened first;
  Listened second;
  second.takes = 0xFFAB;
  const guint one = atk_add_key_event_listener(Listen, &first);
  const guint two = atk_add_key_event_listener(Listen, &second);
  ASSERT_NE(one, 0U);
  ASSERT_NE(one, two);
  // A press of keyval 0xFFAB with keycode 86 and string "+", which second takes.
  KeyStroke plus{true, 0xFFAB, 86, 0, 5, "+"};
  KeyStroke tab{false, 0xFF09, 23, 0, 6, "Tab"};
  // KeyEvent is true only when some listener took the key; no one takes Tab.
  EXPECT_TRUE(tree_.KeyEvent(plus));
  EXPECT_FALSE(tree_.KeyEvent(tab));
  // Both heard both, each as it came.
  const std::vector<std::string> both = {"++/65451/86", "-Tab/65289/23"};
  EXPECT_EQ(first.heard, both);
  EXPECT_EQ(second.heard, both);
  // A listener removed hears no more, and takes nothing.
  atk_remove_key_event_listener(two);
  // With second gone, no listener takes plus, yet first still hears it.
  EXPECT_FALSE(tree_.KeyEvent(plus));
  EXPECT_EQ(second.heard.size(), 2U);
  atk_remove_key_event_listener(one);
  EXPECT_FALSE(tree_.KeyEvent(plus));
  // First heard the plus sent before its removal, but not the one after.
  EXPECT_EQ(first.heard.size(), 3U);
}

}  // namespace
}  // namespace corvalet
