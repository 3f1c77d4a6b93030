// The window read from Tk for the accessibility bridge. It reaches into Tk's
// own: each entry's widget command is wrapped (Tcl_SetCommandInfo) to hear
// every edit, and the message box is found by the path Tk's library gives it.
#include "window/accessibility/tk_accessible_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <tk.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string_view>

#include "window/core/keysym_characters.h"
#include "window/core/text_encoding.h"
#include "window/core/window_operations.h"
#include "window/tk/widget_paths.h"

namespace corvalet {
namespace {

// tk_messageBox's dialog, as Tk's library names it, with its message and its
// one button.
constexpr const char* kBoxPath = ".__tk__messagebox";

const char* PathOf(AccessiblePart part) {
  switch (part) {
    case AccessiblePart::kFrame:
      return ".";
    case AccessiblePart::kCredit:
      return kCreditLabel;
    case AccessiblePart::kGenerate:
      return kGenerateButton;
    case AccessiblePart::kClear:
      return kClearButton;
    case AccessiblePart::kCopy:
      return kCopyButton;
    case AccessiblePart::kIndication:
      return kIndicationLabel;
    case AccessiblePart::kCount:
      return kMaxNumberEntry;
    case AccessiblePart::kPassword:
      return kPasswordOutput;
    case AccessiblePart::kBox:
      return kBoxPath;
    case AccessiblePart::kBoxMessage:
      return ".__tk__messagebox.msg";
    case AccessiblePart::kBoxOk:
      break;
  }
  return ".__tk__messagebox.ok";
}

// The entry's slot among the two, for its caret.
std::size_t Slot(AccessiblePart part) { return part == AccessiblePart::kCount ? 0 : 1; }

// Whether `word` names the subcommand `name`, as Tk reads a unique prefix of
// at least `shortest` letters.
bool Names(std::string_view word, std::string_view name, std::size_t shortest) {
  return word.size() >= shortest && name.starts_with(word);
}

// Which part holds Tk's focus, by its path; none when the program has no
// focus or it is elsewhere.
std::optional<AccessiblePart> PartOf(std::string_view path) {
  for (AccessiblePart part : kWindowParts) {
    if (path == PathOf(part)) {
      return part;
    }
  }
  for (AccessiblePart part : kBoxParts) {
    if (path == PathOf(part)) {
      return part;
    }
  }
  return std::nullopt;
}

bool WithinBox(std::string_view path) {
  const std::string_view box = kBoxPath;
  return path.starts_with(box) && (path.size() == box.size() || path[box.size()] == '.');
}

}  // namespace

struct TkAccessibleWindow::EntryCommand {
  TkAccessibleWindow* window = nullptr;
  AccessiblePart part = AccessiblePart::kCount;
  Tcl_ObjCmdProc* proc = nullptr;
  ClientData data = nullptr;
};

namespace {

std::array<TkAccessibleWindow::EntryCommand*, 2> entries{};

// A press waiting for the event loop.
struct PendingPress {
  TkAccessibleWindow* window;
  AccessiblePart part;
};

}  // namespace

bool TkAccessibleWindow::Report(WindowEvents& events) {
  events_ = &events;
  if (!WrapEntry(AccessiblePart::kCount) || !WrapEntry(AccessiblePart::kPassword)) {
    return false;
  }
  carets_ = {Caret(AccessiblePart::kCount), Caret(AccessiblePart::kPassword)};
  Tk_CreateGenericHandler(HearEvent, this);
  RefreshNow();
  return true;
}

bool TkAccessibleWindow::WrapEntry(AccessiblePart part) {
  Tcl_CmdInfo info;
  if (Tcl_GetCommandInfo(tcl_.interp(), PathOf(part), &info) == 0 || info.objProc == nullptr) {
    return false;
  }
  // NOLINTNEXTLINE(*-owning-memory): lives as long as the widget's command
  auto* entry = new EntryCommand{this, part, info.objProc, info.objClientData};
  entries.at(Slot(part)) = entry;
  info.objProc = EditEntry;
  info.objClientData = entry;
  return Tcl_SetCommandInfo(tcl_.interp(), PathOf(part), &info) != 0;
}

std::optional<int> TkAccessibleWindow::TkIndex(EntryCommand& entry, Tcl_Obj* index) {
  std::array<Tcl_Obj*, 3> words = {Word(PathOf(entry.part)), Word("index"), index};
  for (Tcl_Obj* word : words) {
    Tcl_IncrRefCount(word);
  }
  const int status = entry.proc(entry.data, tcl_.interp(), 3, words.data());
  for (Tcl_Obj* word : words) {
    Tcl_DecrRefCount(word);
  }
  int value = 0;
  if (status != TCL_OK ||
      Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(tcl_.interp()), &value) != TCL_OK || value < 0) {
    return std::nullopt;
  }
  return value;
}

// Every edit of an entry passes here: an insertion is told once it is in,
// a deletion while the text is still there, and a moved caret after either.
// What the command returns is kept as it was.
int TkAccessibleWindow::EditEntry(ClientData data, Tcl_Interp* interp, int objc,
                                  Tcl_Obj* const objv[]) {  // NOLINT(*-avoid-c-arrays)
  EntryCommand& entry = *static_cast<EntryCommand*>(data);
  TkAccessibleWindow& self = *entry.window;
  const std::string_view command = objc >= 2 ? Tcl_GetString(objv[1]) : "";
  const bool insert = objc == 4 && Names(command, "insert", 3);
  const bool remove = (objc == 3 || objc == 4) && Names(command, "delete", 1);
  const bool move = Names(command, "icursor", 2);
  if (!insert && !remove && !move) {
    return entry.proc(entry.data, interp, objc, objv);
  }
  const std::optional<int> first = insert || remove ? self.TkIndex(entry, objv[2]) : std::nullopt;
  std::size_t size_before = 0;
  if (insert) {
    size_before = self.Text(entry.part).size();
  }
  if (remove && first) {
    const std::optional<int> last =
        objc == 4 ? self.TkIndex(entry, objv[3]) : std::optional<int>(*first + 1);
    const SecretCodePoints text = self.Text(entry.part);
    if (last) {
      const std::size_t from = std::min(text.size(), CodePointIndex(text.view(), *first));
      const std::size_t to = std::min(text.size(), CodePointIndex(text.view(), *last));
      if (from < to) {
        self.events_->TextRemoving(entry.part, {from, to});
      }
    }
  }
  Tcl_ResetResult(interp);
  const int status = entry.proc(entry.data, interp, objc, objv);
  Tcl_InterpState saved = Tcl_SaveInterpState(interp, status);
  if (status == TCL_OK && insert && first) {
    const SecretCodePoints text = self.Text(entry.part);
    const std::size_t at = std::min(text.size(), CodePointIndex(text.view(), *first));
    const std::size_t added = text.size() - std::min(text.size(), size_before);
    if (added > 0) {
      self.events_->TextInserted(entry.part, {at, at + added});
    }
  }
  const std::size_t caret = self.Caret(entry.part);
  if (caret != self.carets_.at(Slot(entry.part))) {
    self.carets_.at(Slot(entry.part)) = caret;
    self.events_->CaretMoved(entry.part, caret);
  }
  return Tcl_RestoreInterpState(interp, saved);
}

// A key as X tells it, with the character it types or its name, as GTK
// tells the bridge of a key.
KeyStroke StrokeOf(XKeyEvent& key) {
  KeyStroke stroke;
  stroke.press = key.type == KeyPress;
  KeySym keysym = NoSymbol;
  std::array<char, 8> ignored{};
  XLookupString(&key, ignored.data(), static_cast<int>(ignored.size()), &keysym, nullptr);
  stroke.keysym = static_cast<unsigned int>(keysym);
  stroke.keycode = key.keycode;
  stroke.modifiers = key.state;
  stroke.time = static_cast<unsigned int>(key.time);
  const char32_t typed = KeysymCharacter(static_cast<std::uint32_t>(keysym));
  if (IsGraphic(typed)) {
    const SecretUtf8 text = EncodeUtf8(std::u32string_view(&typed, 1));
    stroke.text = std::string(text.view());
  } else if (const char* name = XKeysymToString(keysym)) {
    stroke.text = name;
  }
  return stroke;
}

// Keys go to the screen reader before Tk sees them; the focus and the box
// change with Tk's focus, map and destroy events, and what they now are is
// read once the events of the moment are handled.
int TkAccessibleWindow::HearEvent(ClientData data, XEvent* event) {
  auto& self = *static_cast<TkAccessibleWindow*>(data);
  if (event->type == KeyPress || event->type == KeyRelease) {
    return self.events_->KeyEvent(StrokeOf(event->xkey)) ? 1 : 0;
  }
  switch (event->type) {
    case FocusIn:
    case FocusOut:
    case MapNotify:
    case UnmapNotify:
    case DestroyNotify: {
      if (!self.refresh_pending_) {
        self.refresh_pending_ = true;
        Tcl_DoWhenIdle(Refresh, &self);
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

void TkAccessibleWindow::Refresh(ClientData data) {
  auto& self = *static_cast<TkAccessibleWindow*>(data);
  self.refresh_pending_ = false;
  if (Tk_MainWindow(self.tcl_.interp()) != nullptr) {
    self.RefreshNow();
  }
}

void TkAccessibleWindow::RefreshNow() {
  std::string focus;
  if (tcl_.Call({Word("focus")}, "")) {
    focus = std::string(tcl_.Result());
  }
  const bool box = Shown(AccessiblePart::kBox);
  if (box && !box_shown_) {
    events_->BoxShown();
  }
  if (focus != focus_) {
    const bool was_boxed = WithinBox(focus_);
    const bool is_boxed = WithinBox(focus);
    if (const std::optional<AccessiblePart> old = PartOf(focus_)) {
      events_->FocusChanged(*old, false);
    }
    if (!focus_.empty() && (focus.empty() || was_boxed != is_boxed)) {
      events_->FocusChanged(was_boxed ? AccessiblePart::kBox : AccessiblePart::kFrame, false);
    }
    if (!focus.empty() && (focus_.empty() || was_boxed != is_boxed)) {
      events_->FocusChanged(is_boxed ? AccessiblePart::kBox : AccessiblePart::kFrame, true);
    }
    if (const std::optional<AccessiblePart> now = PartOf(focus)) {
      events_->FocusChanged(*now, true);
    }
    focus_ = focus;
  }
  if (!box && box_shown_) {
    events_->BoxGone();
  }
  box_shown_ = box;
}

std::optional<int> TkAccessibleWindow::Number(std::initializer_list<Tcl_Obj*> words) {
  int value = 0;
  if (!tcl_.Call(words, "") ||
      Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(tcl_.interp()), &value) != TCL_OK) {
    return std::nullopt;
  }
  return value;
}

bool TkAccessibleWindow::Shown(AccessiblePart part) {
  if (!InBox(part)) {
    return true;
  }
  return Number({Word("winfo"), Word("ismapped"), Word(kBoxPath)}).value_or(0) == 1 &&
         Number({Word("winfo"), Word("exists"), Word(PathOf(part))}).value_or(0) == 1;
}

std::string TkAccessibleWindow::Name(AccessiblePart part) {
  const bool window = part == AccessiblePart::kFrame || part == AccessiblePart::kBox;
  const bool read = window ? tcl_.Call({Word("wm"), Word("title"), Word(PathOf(part))}, "")
                           : tcl_.Call({Word(PathOf(part)), Word("cget"), Word("-text")}, "");
  if (!read) {
    return {};
  }
  const SecretCodePoints text = tcl_.TakeTextResult();
  const SecretUtf8 name = EncodeUtf8(text.view());
  return std::string(name.view());
}

ScreenBox TkAccessibleWindow::Place(AccessiblePart part) {
  const auto measure = [this, part](const char* what) {
    return Number({Word("winfo"), Word(what), Word(PathOf(part))}).value_or(0);
  };
  return {measure("rootx"), measure("rooty"), measure("width"), measure("height")};
}

bool TkAccessibleWindow::Focused(AccessiblePart part) {
  if (!tcl_.Call({Word("focus")}, "")) {
    return false;
  }
  const std::string focus(tcl_.Result());
  if (part == AccessiblePart::kFrame) {
    return !focus.empty() && !WithinBox(focus);
  }
  if (part == AccessiblePart::kBox) {
    return WithinBox(focus);
  }
  return focus == PathOf(part);
}

bool TkAccessibleWindow::Reachable(AccessiblePart part) {
  return InBox(part) ? Shown(part) : !Shown(AccessiblePart::kBox);
}

void TkAccessibleWindow::Focus(AccessiblePart part) {
  if (Reachable(part)) {
    tcl_.Call({Word("focus"), Word(PathOf(part))}, "");
  }
}

SecretCodePoints TkAccessibleWindow::Text(AccessiblePart part) {
  if (!tcl_.Call({Word(PathOf(part)), Word("get")}, "")) {
    return {};
  }
  return tcl_.TakeTextResult();
}

std::size_t TkAccessibleWindow::Caret(AccessiblePart part) {
  const std::optional<int> index = Number({Word(PathOf(part)), Word("index"), Word("insert")});
  const SecretCodePoints text = Text(part);
  return CodePointIndex(text.view(), static_cast<std::size_t>(std::max(index.value_or(0), 0)));
}

void TkAccessibleWindow::MoveCaret(AccessiblePart part, std::size_t position) {
  if (!Reachable(part)) {
    return;
  }
  const SecretCodePoints text = Text(part);
  const int index = static_cast<int>(TclIndex(text.view(), std::min(position, text.size())));
  tcl_.Call({Word(PathOf(part)), Word("icursor"), corvalet::Number(index)}, "");
}

std::optional<CharacterSpan> TkAccessibleWindow::Selection(AccessiblePart part) {
  if (Number({Word(PathOf(part)), Word("selection"), Word("present")}).value_or(0) != 1) {
    return std::nullopt;
  }
  const std::optional<int> first = Number({Word(PathOf(part)), Word("index"), Word("sel.first")});
  const std::optional<int> last = Number({Word(PathOf(part)), Word("index"), Word("sel.last")});
  if (!first || !last || *first < 0 || *last < *first) {
    return std::nullopt;
  }
  const SecretCodePoints text = Text(part);
  return CharacterSpan{CodePointIndex(text.view(), static_cast<std::size_t>(*first)),
                       CodePointIndex(text.view(), static_cast<std::size_t>(*last))};
}

// An entry tells where it draws each character; a label draws its one line
// of text in the middle of its box, each character as wide as its font
// measures it.
ScreenBox TkAccessibleWindow::CharacterPlace(AccessiblePart part, std::size_t position) {
  const ScreenBox widget = Place(part);
  if (part == AccessiblePart::kCount || part == AccessiblePart::kPassword) {
    const SecretCodePoints text = Text(part);
    const int index = static_cast<int>(TclIndex(text.view(), std::min(position, text.size())));
    if (!tcl_.Call({Word(PathOf(part)), Word("bbox"), corvalet::Number(index)}, "")) {
      return widget;
    }
    const std::vector<std::string> box = ListElements(Tcl_GetObjResult(tcl_.interp()));
    if (box.size() != 4) {
      return widget;
    }
    std::array<int, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string& number = box.at(i);
      if (std::from_chars(number.data(), number.data() + number.size(), values.at(i)).ec !=
          std::errc()) {
        return widget;
      }
    }
    return {widget.x + values[0], widget.y + values[1], values[2], values[3]};
  }
  if (!tcl_.Call({Word(PathOf(part)), Word("cget"), Word("-font")}, "")) {
    return widget;
  }
  const HeldWord font(Tcl_DuplicateObj(Tcl_GetObjResult(tcl_.interp())), HeldWord::Kind::kPlain);
  if (!tcl_.Call({Word(PathOf(part)), Word("cget"), Word("-text")}, "")) {
    return widget;
  }
  const SecretCodePoints text = tcl_.TakeTextResult();
  const auto width_of = [this, &font, part](std::u32string_view piece) {
    const SecretUtf8 utf8 = EncodeUtf8(piece);
    return Number({Word("font"), Word("measure"), font.get(), Word("-displayof"),
                   Word(PathOf(part)), TextWord(utf8.view())})
        .value_or(0);
  };
  const std::size_t at = std::min(position, text.size());
  const int left = (widget.width - width_of(text.view())) / 2 + width_of(text.view().substr(0, at));
  const int width = at < text.size() ? width_of(text.view().substr(at, 1)) : 0;
  return {widget.x + left, widget.y, width, widget.height};
}

bool TkAccessibleWindow::Insert(AccessiblePart part, std::size_t position, std::string_view utf8) {
  if (!Reachable(part)) {
    return false;
  }
  const SecretCodePoints text = Text(part);
  if (position > text.size() || text.size() + utf8.size() > kLongestField) {
    return false;
  }
  const HeldWord words(TextWord(utf8), HeldWord::Kind::kSecret);
  return tcl_.Call(
      {Word(PathOf(part)), Word("insert"),
       corvalet::Number(static_cast<int>(TclIndex(text.view(), position))), words.get()},
      "");
}

bool TkAccessibleWindow::Delete(AccessiblePart part, CharacterSpan span) {
  if (!Reachable(part)) {
    return false;
  }
  const SecretCodePoints text = Text(part);
  if (span.first > span.last || span.last > text.size()) {
    return false;
  }
  return tcl_.Call({Word(PathOf(part)), Word("delete"),
                    corvalet::Number(static_cast<int>(TclIndex(text.view(), span.first))),
                    corvalet::Number(static_cast<int>(TclIndex(text.view(), span.last)))},
                   "");
}

// One press at a time, as a hand presses: it waits for the event loop, and a
// press asked for meanwhile is refused; while a button's action runs, until
// the box it opened is closed, only that box's button may be pressed, so
// that no action starts inside another, even before its box is shown.
bool TkAccessibleWindow::Press(AccessiblePart part) {
  if (press_waiting_ || (action_running_ && !InBox(part)) || !Reachable(part)) {
    return false;
  }
  press_waiting_ = true;
  // NOLINTNEXTLINE(*-owning-memory): freed when the press has run
  Tcl_DoWhenIdle(RunPress, new PendingPress{this, part});
  return true;
}

void TkAccessibleWindow::RunPress(ClientData data) {
  const std::unique_ptr<PendingPress> press(static_cast<PendingPress*>(data));
  TkAccessibleWindow& self = *press->window;
  self.press_waiting_ = false;
  if (Tk_MainWindow(self.tcl_.interp()) == nullptr || !self.Reachable(press->part)) {
    return;
  }
  const bool action = !InBox(press->part);
  self.action_running_ = self.action_running_ || action;
  self.tcl_.Call({Word(PathOf(press->part)), Word("invoke")}, "");
  if (action) {
    self.action_running_ = false;
  }
}

}  // namespace corvalet
