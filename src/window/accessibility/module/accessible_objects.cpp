// The ATK objects of the window's parts: one GObject type for what every part
// is (its role, name, states, place and children), and a subtype for each
// kind, with the interfaces of that kind as GTK's widgets of the same kind
// have them: labels with their text, entries with their text to read and
// edit, buttons with their one action, the frame and the box as windows.
#include "window/accessibility/module/accessible_objects.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/accessibility/module/toolkit_util.h"

// GLib's type macros, in C++.
// NOLINTBEGIN(*-pro-type-cstyle-cast, *-pro-type-vararg, *-pro-bounds-pointer-arithmetic,
// *-avoid-c-arrays, *-macro-usage, *-reinterpret-cast, cppcoreguidelines-pro-type-union-access)

namespace corvalet {

// Each code point becomes UTF-8 one by one through g_unichar_to_utf8, into a buffer of 6 bytes,
// the most GLib writes for one. A NUL, a surrogate (U+D800 to U+DFFF) or a value past U+10FFFF is
// sent as U+FFFD instead, since a D-Bus string must be valid UTF-8 without NUL. For example,
// U+D800 comes out as the three bytes of U+FFFD. The reserve is the size when every character is
// ASCII.
std::string BusText(std::u32string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (char32_t c : text) {
    const bool carried = c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    std::array<gchar, 6> bytes{};
    const gint length = g_unichar_to_utf8(carried ? c : 0xFFFD, bytes.data());
    utf8.append(bytes.data(), static_cast<std::size_t>(length));
  }
  return utf8;
}

}  // namespace corvalet

namespace {

using corvalet::AccessiblePart;
using corvalet::AccessibleTree;
using corvalet::AccessibleWindow;
using corvalet::CharacterSpan;
using corvalet::InBox;

// What every part is. `part` is unused by the application itself.
struct CorvaletAccessible {
  // First, so that a pointer to the instance is also a pointer to its AtkObject and GObject, as
  // GLib's type macros require.
  AtkObject parent;
  // Set by Make, and not owned: the window and the tree outlive every object, since the tree
  // unrefs the objects in its destructor.
  AccessibleWindow* window;
  AccessibleTree* tree;
  AccessiblePart part;
  // TRUE only for the tree's root, whose part is kFrame as well: every callback checks this before
  // it reads `part`.
  gboolean application;
  gchar* name;  // the last name handed out, which ATK reads as borrowed
};
struct CorvaletAccessibleClass {
  AtkObjectClass parent_class;
};

// Every subtype below starts with CorvaletAccessible through its chain of `parent` members, so any
// of the interface pointers ATK passes (AtkText*, AtkAction*…) is this same instance.
CorvaletAccessible* Of(gpointer object) { return reinterpret_cast<CorvaletAccessible*>(object); }

bool IsEntry(AccessiblePart part) {
  return part == AccessiblePart::kCount || part == AccessiblePart::kPassword;
}
bool IsButton(AccessiblePart part) {
  return part == AccessiblePart::kGenerate || part == AccessiblePart::kClear ||
         part == AccessiblePart::kCopy || part == AccessiblePart::kBoxOk;
}
bool IsWindow(AccessiblePart part) {
  return part == AccessiblePart::kFrame || part == AccessiblePart::kBox;
}

// The children of an object, in order: the application holds the frame and,
// while it is shown, the box.
std::vector<AccessiblePart> Children(CorvaletAccessible* self) {
  // Worked out again on each call from the window's state, so the count, the children and the
  // indices in a parent always agree: with the box closed, the application has one child, the
  // frame, and with it open two, frame then box.
  if (self->application) {
    std::vector<AccessiblePart> children{AccessiblePart::kFrame};
    if (self->window->Shown(AccessiblePart::kBox)) {
      children.push_back(AccessiblePart::kBox);
    }
    return children;
  }
  if (self->part == AccessiblePart::kFrame) {
    return {corvalet::kWindowParts.begin(), corvalet::kWindowParts.end()};
  }
  // A closed box lists no children, although its parts keep it as their ATK parent, so they report
  // index -1 while it is closed.
  if (self->part == AccessiblePart::kBox && self->window->Shown(AccessiblePart::kBox)) {
    return {corvalet::kBoxParts.begin(), corvalet::kBoxParts.end()};
  }
  return {};
}

// --- The application and every part: role, name, states, children --------

G_DEFINE_TYPE(CorvaletAccessible, corvalet_accessible, ATK_TYPE_OBJECT)

const gchar* GetName(AtkObject* object) {
  CorvaletAccessible* self = Of(object);
  if (self->application) {
    return "corvalet";
  }
  // An entry has no name of its own: the count entry is labelled by the
  // instruction (a relation), as GTK's entry by its mnemonic label.
  if (IsEntry(self->part)) {
    return "";
  }
  // The name from the previous call is freed only now, so the string handed out stays valid until
  // the next GetName on this object or Finalize.
  g_free(self->name);
  self->name = g_strdup(self->window->Name(self->part).c_str());
  return self->name;
}

// The count comes from the same Children list RefChild indexes, so an index below it always finds
// a child.
gint GetNChildren(AtkObject* object) { return static_cast<gint>(Children(Of(object)).size()); }

AtkObject* RefChild(AtkObject* object, gint index) {
  CorvaletAccessible* self = Of(object);
  const std::vector<AccessiblePart> children = Children(self);
  if (index < 0 || static_cast<std::size_t>(index) >= children.size()) {
    return nullptr;
  }
  // ref_child hands the caller a reference of its own; the tree keeps the one taken in Make.
  return ATK_OBJECT(g_object_ref(self->tree->Object(children[static_cast<std::size_t>(index)])));
}

gint GetIndexInParent(AtkObject* object) {
  CorvaletAccessible* self = Of(object);
  if (self->application) {
    return -1;
  }
  // The parent is the one the tree's constructor set with atk_object_set_parent.
  AtkObject* parent = atk_object_get_parent(object);
  if (parent == nullptr) {
    return -1;
  }
  const std::vector<AccessiblePart> siblings = Children(Of(parent));
  const auto found = std::find(siblings.begin(), siblings.end(), self->part);
  // -1 also for the box while it is closed, and for its parts, since the lists they are looked for
  // in then leave them out.
  return found == siblings.end() ? -1 : static_cast<gint>(found - siblings.begin());
}

AtkStateSet* RefStateSet(AtkObject* object) {
  // The parent class's set comes first, so the states below are added to whatever ATK itself
  // reports.
  AtkStateSet* states = ATK_OBJECT_CLASS(corvalet_accessible_parent_class)->ref_state_set(object);
  CorvaletAccessible* self = Of(object);
  if (self->application) {
    return states;
  }
  // A part of a box that has closed is shown no more.
  if (!self->window->Shown(InBox(self->part) ? AccessiblePart::kBox : AccessiblePart::kFrame)) {
    return states;
  }
  atk_state_set_add_state(states, ATK_STATE_ENABLED);
  atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  atk_state_set_add_state(states, ATK_STATE_SHOWING);
  // Windows alone get ACTIVE, when they hold the focus; only the box is MODAL.
  if (IsWindow(self->part)) {
    if (self->window->Focused(self->part)) {
      atk_state_set_add_state(states, ATK_STATE_ACTIVE);
    }
    if (self->part == AccessiblePart::kBox) {
      atk_state_set_add_state(states, ATK_STATE_MODAL);
    }
  }
  // Only what GrabFocus accepts is reported FOCUSABLE, so the two always agree.
  if (IsButton(self->part) || IsEntry(self->part)) {
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (self->window->Focused(self->part)) {
      atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
  }
  if (IsEntry(self->part)) {
    atk_state_set_add_state(states, ATK_STATE_EDITABLE);
    atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE_TEXT);
  }
  // The indication and the box's message may be selected by a reader; the credit, also a label, is
  // not.
  if (self->part == AccessiblePart::kIndication || self->part == AccessiblePart::kBoxMessage) {
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE_TEXT);
  }
  return states;
}

void Finalize(GObject* object) {
  g_free(Of(object)->name);
  // Chains up last, after the cached name is freed, since the parent's finalize ends the instance.
  G_OBJECT_CLASS(corvalet_accessible_parent_class)->finalize(object);
}

void corvalet_accessible_class_init(CorvaletAccessibleClass* klass) {
  AtkObjectClass* atk_class = ATK_OBJECT_CLASS(klass);
  // The application object uses these and nothing more: it is of this base type, so it implements
  // no AtkComponent, AtkText or AtkAction.
  atk_class->get_name = GetName;
  atk_class->get_n_children = GetNChildren;
  atk_class->ref_child = RefChild;
  atk_class->get_index_in_parent = GetIndexInParent;
  atk_class->ref_state_set = RefStateSet;
  G_OBJECT_CLASS(klass)->finalize = Finalize;
}

void corvalet_accessible_init(CorvaletAccessible* self) {
  // Placeholders until Make fills them in right after g_object_new.
  self->window = nullptr;
  self->tree = nullptr;
  self->part = AccessiblePart::kFrame;
  self->application = FALSE;
  self->name = nullptr;
}

// --- Every part: its place ---------------------------------------------------

struct CorvaletPart {
  // Adds AtkComponent (place and focus) to every part; the application, being of the base type,
  // has no place.
  CorvaletAccessible parent;
};
struct CorvaletPartClass {
  CorvaletAccessibleClass parent_class;
};

// The place of a part: on the screen, or from its window's corner.
void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coord_type) {
  CorvaletAccessible* self = Of(component);
  // Place gives screen coordinates; for window coordinates a part is moved to its window's corner.
  // Example: frame at (100, 50), button at (130, 90) on screen, so (30, 40). A window itself keeps
  // its screen place in either system.
  const corvalet::ScreenBox place = self->window->Place(self->part);
  gint left = place.x;
  gint top = place.y;
  if (coord_type != ATK_XY_SCREEN && !IsWindow(self->part)) {
    const corvalet::ScreenBox window =
        self->window->Place(InBox(self->part) ? AccessiblePart::kBox : AccessiblePart::kFrame);
    left -= window.x;
    top -= window.y;
  }
  *x = left;
  *y = top;
  *width = place.width;
  *height = place.height;
}

gboolean GrabFocus(AtkComponent* component) {
  CorvaletAccessible* self = Of(component);
  // Only buttons and entries take the focus; TRUE means Focus was asked, whatever it then did.
  if (!IsButton(self->part) && !IsEntry(self->part)) {
    return FALSE;
  }
  self->window->Focus(self->part);
  return TRUE;
}

void ComponentInit(AtkComponentIface* iface) {
  iface->get_extents = GetExtents;
  iface->grab_focus = GrabFocus;
}

// The chain runs: base, part (component), then button, text and window, each adding one interface;
// entry adds editable text on top of text.
G_DEFINE_TYPE_WITH_CODE(CorvaletPart, corvalet_part, corvalet_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))

void corvalet_part_class_init(CorvaletPartClass* /*klass*/) {}
void corvalet_part_init(CorvaletPart* /*self*/) {}

// --- Buttons: one action, the click ---------------------------------------

struct CorvaletButton {
  CorvaletPart parent;
};
struct CorvaletButtonClass {
  CorvaletPartClass parent_class;
};

void ActionInit(AtkActionIface* iface);

G_DEFINE_TYPE_WITH_CODE(CorvaletButton, corvalet_button, corvalet_part_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))

void corvalet_button_class_init(CorvaletButtonClass* /*klass*/) {}
void corvalet_button_init(CorvaletButton* /*self*/) {}

// Each button has one action, so every index but 0 fails; the result is whether Press took the
// click.
gboolean DoAction(AtkAction* action, gint index) {
  if (index != 0) {
    return FALSE;
  }
  CorvaletAccessible* self = Of(action);
  return self->window->Press(self->part) ? TRUE : FALSE;
}
gint GetNActions(AtkAction* /*action*/) { return 1; }
const gchar* GetActionName(AtkAction* /*action*/, gint index) {
  return index == 0 ? "click" : nullptr;
}
const gchar* GetActionDescription(AtkAction* /*action*/, gint index) {
  return index == 0 ? "Clicks the button" : nullptr;
}

void ActionInit(AtkActionIface* iface) {
  iface->do_action = DoAction;
  iface->get_n_actions = GetNActions;
  iface->get_name = GetActionName;
  // The localized name is the same "click", with no translation.
  iface->get_localized_name = GetActionName;
  iface->get_description = GetActionDescription;
}

// --- Labels and entries: their text ---------------------------------------

struct CorvaletText {
  CorvaletPart parent;
};
struct CorvaletTextClass {
  CorvaletPartClass parent_class;
};

void TextInit(AtkTextIface* iface);

G_DEFINE_TYPE_WITH_CODE(CorvaletText, corvalet_text, corvalet_part_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit))

void corvalet_text_class_init(CorvaletTextClass* /*klass*/) {}
void corvalet_text_init(CorvaletText* /*self*/) {}

// The part's text as code points: an entry's as it stands, a label's own.
corvalet::SecretCodePoints TextOf(CorvaletAccessible* self) {
  if (IsEntry(self->part)) {
    return self->window->Text(self->part);
  }
  const std::string name = self->window->Name(self->part);
  corvalet::SecretCodePoints text;
  for (const gchar* c = name.c_str(); *c != '\0'; c = g_utf8_next_char(c)) {
    text.push_back(g_utf8_get_char(c));
  }
  return text;
}

// [start, end) of the text, end -1 meaning its end, kept within it.
CharacterSpan Within(std::size_t size, gint start, gint end) {
  // End comes first, so first never passes last. Example with size 5: (2, -1) gives [2, 5); (7, 3)
  // gives [3, 3), empty; (-4, 9) gives [0, 5).
  const std::size_t last = end < 0 ? size : std::min(size, static_cast<std::size_t>(end));
  const std::size_t first = start < 0 ? 0 : std::min(last, static_cast<std::size_t>(start));
  return {first, last};
}

// An offset from the bus, kept within the text: from 0 to its end.
std::size_t Clamped(std::size_t size, gint offset) {
  // Example with size 5: -3 gives 0, 9 gives 5, 2 gives 2.
  return offset < 0 ? 0 : std::min(size, static_cast<std::size_t>(offset));
}

// g_strndup gives a copy from g_malloc for ATK's caller to g_free; BusText has already replaced
// every NUL, so the copy is never cut short.
gchar* Slice(const corvalet::SecretCodePoints& text, CharacterSpan span) {
  const std::string utf8 =
      corvalet::BusText(text.view().substr(span.first, span.last - span.first));
  return g_strndup(utf8.data(), utf8.size());
}

gchar* GetText(AtkText* object, gint start, gint end) {
  // The text is read again on each call, so it is the text as it stands when the reader asks.
  const corvalet::SecretCodePoints text = TextOf(Of(object));
  return Slice(text, Within(text.size(), start, end));
}

gint GetCharacterCount(AtkText* object) { return static_cast<gint>(TextOf(Of(object)).size()); }

gunichar GetCharacterAtOffset(AtkText* object, gint offset) {
  const corvalet::SecretCodePoints text = TextOf(Of(object));
  // An offset outside the text gives 0 rather than a character.
  if (offset < 0 || static_cast<std::size_t>(offset) >= text.size()) {
    return 0;
  }
  // Through BusText, so a NUL or surrogate reports U+FFFD here too, as the same character does in
  // GetText.
  const std::string one =
      corvalet::BusText(text.view().substr(static_cast<std::size_t>(offset), 1));
  return g_utf8_get_char(one.c_str());
}

// Where a piece lies from `offset`: the piece that holds it, the one before
// it or the one after it.
enum class Side { kAt, kBefore, kAfter };

// A single line: a character is itself, and every larger piece (word,
// sentence, line, paragraph) is the whole text, with nothing before or
// after it.
CharacterSpan PieceOf(std::size_t size, std::size_t at, bool character, Side side) {
  // Word, sentence, line or paragraph alike: the whole text is the piece at any offset, and the
  // pieces before and after are empty spans at its two ends.
  if (!character) {
    switch (side) {
      case Side::kAt:
        return {0, size};
      case Side::kBefore:
        return {0, 0};
      case Side::kAfter:
        return {size, size};
    }
  }
  switch (side) {
    case Side::kAt:
      // Example with size 5: at 4 gives [4, 5); at 5, the end, gives the empty [5, 5).
      return {at, std::min(size, at + 1)};
    case Side::kBefore:
      // At 3 gives [2, 3); at 0 nothing precedes, so the empty [0, 0).
      return at == 0 ? CharacterSpan{0, 0} : CharacterSpan{at - 1, at};
    case Side::kAfter:
      break;
  }
  // With size 5: at 3 gives [4, 5); at 4 or 5 nothing follows, so the empty [5, 5).
  return at + 1 >= size ? CharacterSpan{size, size} : CharacterSpan{at + 1, at + 2};
}

gchar* StringAt(AtkText* object, gint offset, bool character, Side side, gint* start, gint* end) {
  const corvalet::SecretCodePoints text = TextOf(Of(object));
  // The offset is clamped first, so PieceOf sees only an `at` from 0 to the text's size.
  const CharacterSpan span = PieceOf(text.size(), Clamped(text.size(), offset), character, side);
  *start = static_cast<gint>(span.first);
  *end = static_cast<gint>(span.last);
  // start and end are always written, even when the piece returned is empty.
  return Slice(text, span);
}

gchar* GetStringAtOffset(AtkText* object, gint offset, AtkTextGranularity granularity, gint* start,
                         gint* end) {
  // Every granularity but the character is taken as the whole text, as PieceOf explains.
  return StringAt(object, offset, granularity == ATK_TEXT_GRANULARITY_CHAR, Side::kAt, start, end);
}

gchar* GetTextAtOffset(AtkText* object, gint offset, AtkTextBoundary boundary, gint* start,
                       gint* end) {
  return StringAt(object, offset, boundary == ATK_TEXT_BOUNDARY_CHAR, Side::kAt, start, end);
}

gchar* GetTextBeforeOffset(AtkText* object, gint offset, AtkTextBoundary boundary, gint* start,
                           gint* end) {
  return StringAt(object, offset, boundary == ATK_TEXT_BOUNDARY_CHAR, Side::kBefore, start, end);
}

gchar* GetTextAfterOffset(AtkText* object, gint offset, AtkTextBoundary boundary, gint* start,
                          gint* end) {
  return StringAt(object, offset, boundary == ATK_TEXT_BOUNDARY_CHAR, Side::kAfter, start, end);
}

gint GetCaretOffset(AtkText* object) {
  CorvaletAccessible* self = Of(object);
  // Only an entry has a caret; a label's is 0.
  return IsEntry(self->part) ? static_cast<gint>(self->window->Caret(self->part)) : 0;
}

gboolean SetCaretOffset(AtkText* object, gint offset) {
  CorvaletAccessible* self = Of(object);
  if (!IsEntry(self->part)) {
    return FALSE;
  }
  // The offset is clamped to the entry's length in code points; TRUE whatever MoveCaret then does.
  self->window->MoveCaret(self->part, Clamped(self->window->Text(self->part).size(), offset));
  return TRUE;
}

gint GetNSelections(AtkText* object) {
  CorvaletAccessible* self = Of(object);
  // At most one selection, and only in an entry that has one.
  return IsEntry(self->part) && self->window->Selection(self->part) ? 1 : 0;
}

gchar* GetSelection(AtkText* object, gint index, gint* start, gint* end) {
  CorvaletAccessible* self = Of(object);
  const std::optional<CharacterSpan> selection =
      IsEntry(self->part) && index == 0 ? self->window->Selection(self->part) : std::nullopt;
  // A label, any index but 0, or no selection: an empty span and no string.
  if (!selection) {
    *start = 0;
    *end = 0;
    return nullptr;
  }
  *start = static_cast<gint>(selection->first);
  *end = static_cast<gint>(selection->last);
  return Slice(TextOf(self), *selection);
}

// The text has no attributes of its own: one run, the whole text, as a
// GTK entry's with no markup.
AtkAttributeSet* GetRunAttributes(AtkText* object, gint /*offset*/, gint* start, gint* end) {
  *start = 0;
  *end = static_cast<gint>(TextOf(Of(object)).size());
  // Null is the empty set; the single run is [0, size) whatever offset is asked.
  return nullptr;
}

// An attribute with the value ATK lists at `value` for it.
AtkAttributeSet* Attribute(AtkAttributeSet* set, AtkTextAttribute attribute, gint value) {
  // Allocated with g_malloc and g_strdup, so the caller can release the whole set with
  // atk_attribute_set_free.
  auto* pair = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  pair->name = g_strdup(atk_text_attribute_get_name(attribute));
  pair->value = g_strdup(atk_text_attribute_get_value(attribute, value));
  return g_slist_append(set, pair);
}

// As Tk draws it: left to right on one line, shown; an entry's may be
// edited.
AtkAttributeSet* GetDefaultAttributes(AtkText* object) {
  // Indices into ATK's lists of values: "none", "ltr", "rtl"; "left",
  // "right", "center", "fill"; "none", "char", "word", "word_char"; and
  // "false", "true".
  constexpr gint kLeftToRight = 1;
  constexpr gint kLeft = 0;
  constexpr gint kCenter = 2;
  constexpr gint kNoWrap = 0;
  constexpr gint kFalse = 0;
  constexpr gint kTrue = 1;
  // An entry is left-justified and editable; a label is centred and read-only.
  const bool entry = IsEntry(Of(object)->part);
  AtkAttributeSet* set = nullptr;
  set = Attribute(set, ATK_TEXT_ATTR_DIRECTION, kLeftToRight);
  set = Attribute(set, ATK_TEXT_ATTR_JUSTIFICATION, entry ? kLeft : kCenter);
  set = Attribute(set, ATK_TEXT_ATTR_WRAP_MODE, kNoWrap);
  set = Attribute(set, ATK_TEXT_ATTR_EDITABLE, entry ? kTrue : kFalse);
  set = Attribute(set, ATK_TEXT_ATTR_INVISIBLE, kFalse);
  return set;
}

corvalet::ScreenBox PlaceFrom(CorvaletAccessible* self, corvalet::ScreenBox place,
                              AtkCoordType coords) {
  // The same shift to the window's corner as GetExtents, here for a text part's characters.
  if (coords != ATK_XY_SCREEN) {
    const corvalet::ScreenBox window =
        self->window->Place(InBox(self->part) ? AccessiblePart::kBox : AccessiblePart::kFrame);
    place.x -= window.x;
    place.y -= window.y;
  }
  return place;
}

void GetCharacterExtents(AtkText* object, gint offset, gint* x, gint* y, gint* width, gint* height,
                         AtkCoordType coords) {
  CorvaletAccessible* self = Of(object);
  const std::size_t size = TextOf(self).size();
  // The offset is held to the last character. Example with size 3: offset 10 is clamped to 3, then
  // to 2. An empty text asks for the place of character 0.
  const std::size_t at = size == 0 ? 0 : std::min(size - 1, Clamped(size, offset));
  const corvalet::ScreenBox place =
      PlaceFrom(self, self->window->CharacterPlace(self->part, at), coords);
  *x = place.x;
  *y = place.y;
  *width = place.width;
  *height = place.height;
}

void GetRangeExtents(AtkText* object, gint start, gint end, AtkCoordType coords,
                     AtkTextRectangle* rectangle) {
  CorvaletAccessible* self = Of(object);
  const std::size_t size = TextOf(self).size();
  const CharacterSpan span = Within(size, start, end);
  // The span's first and last characters, both inclusive. Example with size 5: (1, 4) measures
  // characters 1 and 3. An empty span, such as (2, 2), measures character 2 alone.
  const std::size_t first = size == 0 ? 0 : std::min(size - 1, span.first);
  const std::size_t last = span.last > span.first ? span.last - 1 : first;
  const corvalet::ScreenBox left =
      PlaceFrom(self, self->window->CharacterPlace(self->part, first), coords);
  const corvalet::ScreenBox right =
      PlaceFrom(self, self->window->CharacterPlace(self->part, last), coords);
  rectangle->x = left.x;
  rectangle->y = left.y;
  // From the first character's left edge to the last one's right edge, never below 0; the height
  // is the taller of the two.
  rectangle->width = std::max(0, right.x + right.width - left.x);
  rectangle->height = std::max(left.height, right.height);
}

// The character drawn at (x, y), or -1 where none is. (In 64 bits: any
// point may be asked.)
gint GetOffsetAtPoint(AtkText* object, gint x, gint y, AtkCoordType coords) {
  CorvaletAccessible* self = Of(object);
  const std::size_t size = TextOf(self).size();
  for (std::size_t at = 0; at < size; ++at) {
    const corvalet::ScreenBox place =
        PlaceFrom(self, self->window->CharacterPlace(self->part, at), coords);
    // Widened so that left + width and top + height cannot overflow gint, whatever x and y the
    // caller asks about.
    const std::int64_t left = place.x;
    const std::int64_t top = place.y;
    if (x >= left && x < left + place.width && y >= top && y < top + place.height) {
      return static_cast<gint>(at);
    }
    // Characters run left to right on one line, so once one starts past x none further on can hold
    // the point.
    if (left > x) {
      break;
    }
  }
  return -1;
}

void TextInit(AtkTextIface* iface) {
  iface->get_text = GetText;
  iface->get_character_count = GetCharacterCount;
  iface->get_character_at_offset = GetCharacterAtOffset;
  iface->get_string_at_offset = GetStringAtOffset;
  iface->get_text_at_offset = GetTextAtOffset;
  iface->get_text_before_offset = GetTextBeforeOffset;
  iface->get_text_after_offset = GetTextAfterOffset;
  iface->get_caret_offset = GetCaretOffset;
  iface->set_caret_offset = SetCaretOffset;
  iface->get_n_selections = GetNSelections;
  iface->get_selection = GetSelection;
  iface->get_run_attributes = GetRunAttributes;
  iface->get_default_attributes = GetDefaultAttributes;
  iface->get_character_extents = GetCharacterExtents;
  iface->get_range_extents = GetRangeExtents;
  iface->get_offset_at_point = GetOffsetAtPoint;
}

// --- Entries: their text edited as by typing -------------------------------

struct CorvaletEntry {
  CorvaletText parent;
};
struct CorvaletEntryClass {
  CorvaletTextClass parent_class;
};

void EditableTextInit(AtkEditableTextIface* iface);

G_DEFINE_TYPE_WITH_CODE(CorvaletEntry, corvalet_entry, corvalet_text_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, EditableTextInit))

void corvalet_entry_class_init(CorvaletEntryClass* /*klass*/) {}
void corvalet_entry_init(CorvaletEntry* /*self*/) {}

// The whole text is deleted first; the new text goes in at 0 only if the delete was taken, and a
// null string leaves the entry empty.
void SetTextContents(AtkEditableText* object, const gchar* utf8) {
  CorvaletAccessible* self = Of(object);
  const std::size_t size = self->window->Text(self->part).size();
  if (self->window->Delete(self->part, {0, size}) && utf8 != nullptr) {
    self->window->Insert(self->part, 0, utf8);
  }
}

// `length` counts bytes, -1 meaning up to the NUL; `position` moves past
// what went in.
void InsertText(AtkEditableText* object, const gchar* utf8, gint length, gint* position) {
  CorvaletAccessible* self = Of(object);
  if (utf8 == nullptr || position == nullptr || *position < 0) {
    return;
  }
  // Bytes are counted here, code points below: insertion offsets and the new position are in code
  // points.
  const std::size_t bytes = length < 0 ? std::strlen(utf8) : static_cast<std::size_t>(length);
  // Text that is not valid UTF-8 is dropped whole, and position stays where it was.
  if (!g_utf8_validate(utf8, static_cast<gssize>(bytes), nullptr)) {
    return;
  }
  // Example: position 2, "é" with length -1 gives 2 bytes and 1 code point, so the new position is
  // 3. A position past the text is held to its end.
  const std::size_t at =
      std::min(self->window->Text(self->part).size(), static_cast<std::size_t>(*position));
  if (self->window->Insert(self->part, at, std::string_view(utf8, bytes))) {
    *position = static_cast<gint>(
        at + static_cast<std::size_t>(g_utf8_strlen(utf8, static_cast<gssize>(bytes))));
  }
}

void DeleteText(AtkEditableText* object, gint start, gint end) {
  CorvaletAccessible* self = Of(object);
  // The span is clamped with Within, so end -1 deletes to the end, and a range past the text is
  // cut to it.
  self->window->Delete(self->part, Within(self->window->Text(self->part).size(), start, end));
}

void EditableTextInit(AtkEditableTextIface* iface) {
  iface->set_text_contents = SetTextContents;
  iface->insert_text = InsertText;
  iface->delete_text = DeleteText;
}

// --- The frame and the box: windows ---------------------------------------

struct CorvaletWindow {
  CorvaletPart parent;
};
struct CorvaletWindowClass {
  CorvaletPartClass parent_class;
};

// AtkWindow adds no methods to fill in: implementing it marks the frame and the box as windows.
void WindowInit(AtkWindowIface* /*iface*/) {}

G_DEFINE_TYPE_WITH_CODE(CorvaletWindow, corvalet_window, corvalet_part_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, WindowInit))

void corvalet_window_class_init(CorvaletWindowClass* /*klass*/) {}
void corvalet_window_init(CorvaletWindow* /*self*/) {}

// --- Making them ------------------------------------------------------------

struct Kind {
  GType type;
  AtkRole role;
};

// Buttons fall through to the return after the switch, which then names each part, so every part
// has a kind.
Kind KindOf(AccessiblePart part) {
  switch (part) {
    case AccessiblePart::kFrame:
      return {corvalet_window_get_type(), ATK_ROLE_FRAME};
    case AccessiblePart::kBox:
      // The box is an alert; the frame is a frame.
      return {corvalet_window_get_type(), ATK_ROLE_ALERT};
    case AccessiblePart::kCredit:
    case AccessiblePart::kIndication:
    case AccessiblePart::kBoxMessage:
      return {corvalet_text_get_type(), ATK_ROLE_LABEL};
    case AccessiblePart::kCount:
    case AccessiblePart::kPassword:
      return {corvalet_entry_get_type(), ATK_ROLE_TEXT};
    case AccessiblePart::kGenerate:
    case AccessiblePart::kClear:
    case AccessiblePart::kCopy:
    case AccessiblePart::kBoxOk:
      break;
  }
  return {corvalet_button_get_type(), ATK_ROLE_PUSH_BUTTON};
}

AtkObject* Make(GType type, AtkRole role, AccessibleWindow& window, AccessibleTree& tree,
                AccessiblePart part, bool application) {
  // The tree holds the reference g_object_new returns, and drops it in its destructor.
  auto* object = ATK_OBJECT(g_object_new(type, nullptr));
  CorvaletAccessible* self = Of(object);
  self->window = &window;
  self->tree = &tree;
  self->part = part;
  self->application = application ? TRUE : FALSE;
  atk_object_set_role(object, role);
  return object;
}

void Emit(AtkObject* object, const char* signal) { g_signal_emit_by_name(object, signal); }

// ATK's focus tracker, which the bridge sends as the bus's "focus:" event:
// deprecated in ATK, and still told by GTK, whose readers may listen for it.
void TellFocusTracker(AtkObject* object) {
  // Only the deprecation warning is silenced; the call runs as it is.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  atk_focus_tracker_notify(object);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace

namespace corvalet {

AccessibleTree::AccessibleTree(AccessibleWindow& window)
    : window_(window),
      root_(Make(corvalet_accessible_get_type(), ATK_ROLE_APPLICATION, window, *this,
                 AccessiblePart::kFrame, true)) {
  // Parts are made by index, from 0 to kParts - 1 and cast to AccessiblePart, so parts_ holds each
  // part at its own index.
  for (std::size_t i = 0; i < kParts; ++i) {
    const auto part = static_cast<AccessiblePart>(i);
    const Kind kind = KindOf(part);
    parts_.at(i) = Make(kind.type, kind.role, window, *this, part, false);
  }
  atk_object_set_parent(Object(AccessiblePart::kFrame), root_);
  // The box is parented to the application even while it is closed; Children decides whether it is
  // listed.
  atk_object_set_parent(Object(AccessiblePart::kBox), root_);
  for (AccessiblePart part : kWindowParts) {
    atk_object_set_parent(Object(part), Object(AccessiblePart::kFrame));
  }
  for (AccessiblePart part : kBoxParts) {
    atk_object_set_parent(Object(part), Object(AccessiblePart::kBox));
  }
  // Two relations, one each way, so a reader finds the label from the entry and the entry from the
  // label.
  atk_object_add_relationship(Object(AccessiblePart::kCount), ATK_RELATION_LABELLED_BY,
                              Object(AccessiblePart::kIndication));
  atk_object_add_relationship(Object(AccessiblePart::kIndication), ATK_RELATION_LABEL_FOR,
                              Object(AccessiblePart::kCount));
}

AccessibleTree::~AccessibleTree() {
  // Releases the references taken in Make, the root's last.
  for (AtkObject* object : parts_) {
    g_object_unref(object);
  }
  g_object_unref(root_);
}

void AccessibleTree::FocusChanged(AccessiblePart part, bool focused) {
  // As GTK tells it: a window that comes to hold the focus is active, and
  // the focus is on the widget that holds it, or on the window itself while
  // none does (the bridge sends that as the bus's "focus:" event).
  AtkObject* object = Object(part);
  if (IsWindow(part)) {
    atk_object_notify_state_change(object, ATK_STATE_ACTIVE, focused ? TRUE : FALSE);
    Emit(object, focused ? "activate" : "deactivate");
    // A copy, since the two arrays differ in type and a conditional needs one; the const reference
    // keeps the temporary alive for the function's rest.
    const auto& parts = part == AccessiblePart::kBox
                            ? std::vector<AccessiblePart>(kBoxParts.begin(), kBoxParts.end())
                            : std::vector<AccessiblePart>(kWindowParts.begin(), kWindowParts.end());
    // The window reports the focus only when none of its own parts holds it.
    if (focused && std::none_of(parts.begin(), parts.end(), [this](AccessiblePart inside) {
          return window_.Focused(inside);
        })) {
      TellFocusTracker(object);
    }
    return;
  }
  // A button or entry: its FOCUSED state changes, and only a gain goes to the focus tracker.
  atk_object_notify_state_change(object, ATK_STATE_FOCUSED, focused ? TRUE : FALSE);
  if (focused) {
    TellFocusTracker(object);
  }
}

bool AccessibleTree::KeyEvent(const KeyStroke& key) { return OfferKeyToListeners(key); }

void AccessibleTree::TextInserted(AccessiblePart part, CharacterSpan span) {
  const SecretCodePoints text = window_.Text(part);
  // The span is read against the text after the insertion and clamped to it. Example: "abc" with
  // "b" inserted at 1, span [1, 2), gives "text-insert" with 1, 1 and "b".
  const CharacterSpan inserted =
      Within(text.size(), static_cast<gint>(span.first), static_cast<gint>(span.last));
  gchar* piece = Slice(text, inserted);
  g_signal_emit_by_name(Object(part), "text-insert", static_cast<gint>(inserted.first),
                        static_cast<gint>(inserted.last - inserted.first), piece);
  g_free(piece);
}

void AccessibleTree::TextRemoving(AccessiblePart part, CharacterSpan span) {
  // The removed piece is sliced from the text as it stands now, so this must run before the
  // removal, while the text still holds that piece.
  const SecretCodePoints text = window_.Text(part);
  const CharacterSpan removed =
      Within(text.size(), static_cast<gint>(span.first), static_cast<gint>(span.last));
  gchar* piece = Slice(text, removed);
  g_signal_emit_by_name(Object(part), "text-remove", static_cast<gint>(removed.first),
                        static_cast<gint>(removed.last - removed.first), piece);
  g_free(piece);
}

void AccessibleTree::CaretMoved(AccessiblePart part, std::size_t position) {
  // The position goes out as it is, with no clamping.
  g_signal_emit_by_name(Object(part), "text-caret-moved", static_cast<gint>(position));
}

void AccessibleTree::BoxShown() {
  AtkObject* box = Object(AccessiblePart::kBox);
  // Index 1, as the box follows the frame in the application's Children; the add is told first,
  // then SHOWING, then "create".
  g_signal_emit_by_name(root_, "children-changed::add", 1, box);
  atk_object_notify_state_change(box, ATK_STATE_SHOWING, TRUE);
  Emit(box, "create");
}

void AccessibleTree::BoxGone() {
  AtkObject* box = Object(AccessiblePart::kBox);
  // "destroy" first, then the removal from index 1, the box's place in the application's children.
  Emit(box, "destroy");
  g_signal_emit_by_name(root_, "children-changed::remove", 1, box);
}

}  // namespace corvalet

// NOLINTEND(*-pro-type-cstyle-cast, *-pro-type-vararg, *-pro-bounds-pointer-arithmetic,
// *-avoid-c-arrays, *-macro-usage, *-reinterpret-cast, cppcoreguidelines-pro-type-union-access)
