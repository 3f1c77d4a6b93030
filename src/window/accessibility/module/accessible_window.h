// What a screen reader may see of the window and do in it, as the
// accessibility module (loaded only when the session asks for it, see
// accessibility.h) meets it: the window's parts, what each shows, and the few
// things a user may do to them. The program implements AccessibleWindow over
// Tk; the module implements WindowEvents and hears through it what changed.
// Only plain C++ crosses here, so that the module links no part of the
// program and the program no part of GLib.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_MODULE_ACCESSIBLE_WINDOW_H_
#define CORVALET_WINDOW_ACCESSIBILITY_MODULE_ACCESSIBLE_WINDOW_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "generation/secret_text.h"

namespace corvalet {

// The window's parts, in the order a reader meets them, and the message box
// with its two parts while it is shown.
enum class AccessiblePart {
  kFrame,
  kCredit,
  kGenerate,
  kClear,
  kCopy,
  kIndication,
  kCount,
  kPassword,
  kBox,
  kBoxMessage,
  kBoxOk,
};

// The parts of the window itself, and of the box.
inline constexpr std::array kWindowParts = {AccessiblePart::kCredit,     AccessiblePart::kGenerate,
                                            AccessiblePart::kClear,      AccessiblePart::kCopy,
                                            AccessiblePart::kIndication, AccessiblePart::kCount,
                                            AccessiblePart::kPassword};
inline constexpr std::array kBoxParts = {AccessiblePart::kBoxMessage, AccessiblePart::kBoxOk};

// Whether `part` is the box or one of its parts.
constexpr bool InBox(AccessiblePart part) {
  return part == AccessiblePart::kBox || part == AccessiblePart::kBoxMessage ||
         part == AccessiblePart::kBoxOk;
}

// A rectangle on the screen, in pixels.
struct ScreenBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A key pressed or released in the window or in its box, as the X server
// tells it.
struct KeyStroke {
  bool press = true;
  // The key's symbol, as Xlib reads it with the modifiers held.
  unsigned int keysym = 0;
  unsigned int keycode = 0;
  // X's mask of the modifiers and buttons held.
  unsigned int modifiers = 0;
  // The server's time, in milliseconds.
  unsigned int time = 0;
  // The character the key types, in UTF-8, or else the key's name.
  std::string text;
};

// A span of characters: [first, last).
struct CharacterSpan {
  std::size_t first = 0;
  std::size_t last = 0;
};

// The window as Tk shows it. Positions count code points, and the module
// keeps every position it hands on within the text. Every call is made from
// the event loop's thread, while the window exists.
class AccessibleWindow {
 public:
  AccessibleWindow() = default;
  AccessibleWindow(const AccessibleWindow&) = delete;
  AccessibleWindow& operator=(const AccessibleWindow&) = delete;
  virtual ~AccessibleWindow() = default;

  // Whether the part is shown: the box and its parts only while it is open.
  virtual bool Shown(AccessiblePart part) = 0;
  // The frame's and the box's titles, the labels' and buttons' texts.
  virtual std::string Name(AccessiblePart part) = 0;
  virtual ScreenBox Place(AccessiblePart part) = 0;
  // For the frame and the box: whether it holds the keyboard focus.
  virtual bool Focused(AccessiblePart part) = 0;
  virtual void Focus(AccessiblePart part) = 0;

  // The entries' text, as it stands, and their caret and selection.
  virtual SecretCodePoints Text(AccessiblePart part) = 0;
  virtual std::size_t Caret(AccessiblePart part) = 0;
  virtual void MoveCaret(AccessiblePart part, std::size_t position) = 0;
  virtual std::optional<CharacterSpan> Selection(AccessiblePart part) = 0;
  // Where the character at `position` of a label's or an entry's text is
  // drawn, on the screen; `position` lies within the text, or at its end on
  // an empty one.
  virtual ScreenBox CharacterPlace(AccessiblePart part, std::size_t position) = 0;
  // Edits as the user's typing does; false when refused (behind an open box,
  // or past the longest text a field takes).
  virtual bool Insert(AccessiblePart part, std::size_t position, std::string_view utf8) = 0;
  virtual bool Delete(AccessiblePart part, CharacterSpan span) = 0;

  // A button pressed, as by a click: run once the event loop is back, since
  // an action may open a box that waits for its answer. False when it can't
  // be pressed now: behind an open box, say.
  virtual bool Press(AccessiblePart part) = 0;
};

// What changed in the window, as the program tells the module.
class WindowEvents {
 public:
  WindowEvents() = default;
  WindowEvents(const WindowEvents&) = delete;
  WindowEvents& operator=(const WindowEvents&) = delete;
  virtual ~WindowEvents() = default;

  virtual void FocusChanged(AccessiblePart part, bool focused) = 0;
  // Text came into an entry, and is there now.
  virtual void TextInserted(AccessiblePart part, CharacterSpan span) = 0;
  // Text is about to leave an entry, and is still there.
  virtual void TextRemoving(AccessiblePart part, CharacterSpan span) = 0;
  virtual void CaretMoved(AccessiblePart part, std::size_t position) = 0;
  virtual void BoxShown() = 0;
  virtual void BoxGone() = 0;
  // A key, before the window sees it: offered to the screen reader, which
  // may take it for itself (true), and then the window never sees it. Blocks
  // no longer than the bridge's own bound on the reader's answer.
  virtual bool KeyEvent(const KeyStroke& key) = 0;
};

// The module's one entry point, found by this name: puts the window on the
// accessibility bus at `bus_address`. Returns null when the bridge can't
// start; the window then goes on without it.
extern "C" {
using StartAccessibilityFunction = WindowEvents* (*)(AccessibleWindow* window,
                                                     const char* bus_address);
}
inline constexpr const char* kStartAccessibilityName = "corvalet_start_accessibility";

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_MODULE_ACCESSIBLE_WINDOW_H_
