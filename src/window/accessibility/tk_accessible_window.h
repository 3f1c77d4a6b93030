// The window as the accessibility bridge sees it, read from Tk when a reader
// asks (see accessible_window.h), and what changes in it, heard from Tk: the
// focus and the box from Tk's events, and the entries' text from their own
// widget commands, through which every edit passes (the user's typing, a
// paste, the actions, the bridge's own edits). Every key the window or its
// box is given goes to the screen reader first, as GTK hands its keys on,
// and one that the reader takes goes no further.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_TK_ACCESSIBLE_WINDOW_H_
#define CORVALET_WINDOW_ACCESSIBILITY_TK_ACCESSIBLE_WINDOW_H_

#include <tcl.h>
#include <tk.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "window/accessibility/module/accessible_window.h"
#include "window/tk/interpreter.h"

namespace corvalet {

class TkAccessibleWindow final : public AccessibleWindow {
 public:
  explicit TkAccessibleWindow(Interpreter& tcl) : tcl_(tcl) {}

  // Starts telling `events` what changes, for the rest of the window's life.
  bool Report(WindowEvents& events);

  bool Shown(AccessiblePart part) override;
  std::string Name(AccessiblePart part) override;
  ScreenBox Place(AccessiblePart part) override;
  bool Focused(AccessiblePart part) override;
  void Focus(AccessiblePart part) override;
  SecretCodePoints Text(AccessiblePart part) override;
  std::size_t Caret(AccessiblePart part) override;
  void MoveCaret(AccessiblePart part, std::size_t position) override;
  std::optional<CharacterSpan> Selection(AccessiblePart part) override;
  ScreenBox CharacterPlace(AccessiblePart part, std::size_t position) override;
  bool Insert(AccessiblePart part, std::size_t position, std::string_view utf8) override;
  bool Delete(AccessiblePart part, CharacterSpan span) override;
  bool Press(AccessiblePart part) override;

  // An entry's own widget command, and the window whose edits it reports.
  struct EntryCommand;

 private:
  static int EditEntry(ClientData data, Tcl_Interp* interp, int objc,
                       Tcl_Obj* const objv[]);  // NOLINT(*-avoid-c-arrays): Tcl's signature
  static int HearEvent(ClientData data, XEvent* event);
  static void Refresh(ClientData data);
  static void RunPress(ClientData data);

  bool WrapEntry(AccessiblePart part);
  // While a box is open it holds the window's input, as Tk's grab holds the
  // user's: nothing is done to the window behind it.
  bool Reachable(AccessiblePart part);
  // An entry's index, as Tk counts (surrogates apart), read through its own
  // command.
  std::optional<int> TkIndex(EntryCommand& entry, Tcl_Obj* index);
  // What the focus and the box are now, told where they changed.
  void RefreshNow();
  std::optional<int> Number(std::initializer_list<Tcl_Obj*> words);

  Interpreter& tcl_;
  WindowEvents* events_ = nullptr;
  bool refresh_pending_ = false;
  // A press the bus asked for that waits for the event loop; while there is
  // one, no other is taken.
  bool press_waiting_ = false;
  // A button of the window pressed, whose action runs, and may wait for its
  // box: meanwhile only the box's own button may be pressed.
  bool action_running_ = false;
  bool box_shown_ = false;
  std::string focus_;
  std::array<std::size_t, 2> carets_{};
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_TK_ACCESSIBLE_WINDOW_H_
