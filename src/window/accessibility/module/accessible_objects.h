// The window's parts as ATK objects, for the accessibility bus: an
// application holding the frame "Corvalet" with its seven widgets, and the
// message box as an alert while it is shown. Each object asks the window what
// it shows when a reader asks, so nothing of the window is kept here; and
// what the window reports (focus, text, the box) goes out as ATK's signals,
// which the bridge turns into the bus's events.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_MODULE_ACCESSIBLE_OBJECTS_H_
#define CORVALET_WINDOW_ACCESSIBILITY_MODULE_ACCESSIBLE_OBJECTS_H_

#include <atk/atk.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "window/accessibility/module/accessible_window.h"

namespace corvalet {

// Text as the bus carries it: UTF-8 with no NUL, every code point kept as one
// character. A NUL, a surrogate or a value past U+10FFFF, which an entry may
// hold but the bus can't, becomes U+FFFD, so that positions still match.
std::string BusText(std::u32string_view text);

class AccessibleTree final : public WindowEvents {
 public:
  explicit AccessibleTree(AccessibleWindow& window);
  AccessibleTree(const AccessibleTree&) = delete;
  AccessibleTree& operator=(const AccessibleTree&) = delete;
  ~AccessibleTree() override;

  // The application, which ATK's utility class hands the bridge.
  AtkObject* Root() { return root_; }
  AtkObject* Object(AccessiblePart part) { return parts_.at(static_cast<std::size_t>(part)); }

  void FocusChanged(AccessiblePart part, bool focused) override;
  void TextInserted(AccessiblePart part, CharacterSpan span) override;
  void TextRemoving(AccessiblePart part, CharacterSpan span) override;
  void CaretMoved(AccessiblePart part, std::size_t position) override;
  void BoxShown() override;
  void BoxGone() override;
  bool KeyEvent(const KeyStroke& key) override;

 private:
  static constexpr std::size_t kParts = static_cast<std::size_t>(AccessiblePart::kBoxOk) + 1;

  AccessibleWindow& window_;
  AtkObject* root_;
  std::array<AtkObject*, kParts> parts_{};
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_MODULE_ACCESSIBLE_OBJECTS_H_
