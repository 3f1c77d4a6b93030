// The clipboard, served from the program's own buffers, and the fields' Ctrl+C
// and Ctrl+X turned to it.
#include "window/tk/tk_clipboard.h"

#include <X11/Xatom.h>

#include <cstddef>
#include <span>
#include <utility>

#include "window/core/password_manager_hint.h"
#include "window/core/selection_pieces.h"
#include "window/core/text_encoding.h"

namespace corvalet {
namespace {

constexpr const char* kCopySelection = "::corvalet::CopySelection";

// The index of one end of an entry's selection.
bool SelectionEnd(Interpreter& tcl, Tcl_Obj* entry, const char* end, int& index) {
  return tcl.Call({entry, Word("index"), Word(end)}, "") &&
         Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(tcl.interp()), &index) == TCL_OK;
}

}  // namespace

// The targets and their forms are those of a copy with Tk's `clipboard`:
// UTF8_STRING, handed out byte for byte, so that a character beyond U+FFFF
// arrives as its four bytes of UTF-8 and not as Tcl's surrogate pair; STRING,
// Tcl's text, which Tk turns into Latin-1 for whoever asks; and the hint by
// which clipboard managers keep a password out of their history. Tk answers
// TARGETS, TIMESTAMP and MULTIPLE itself.
TkClipboard::TkClipboard(Interpreter& tcl)
    : tcl_(tcl),
      owner_(Tk_MainWindow(tcl.interp())),
      selection_(Tk_InternAtom(owner_, "CLIPBOARD")) {
  const Atom utf8_string = Tk_InternAtom(owner_, "UTF8_STRING");
  Tk_CreateSelHandler(owner_, selection_, utf8_string, ServeUtf8, this, utf8_string);
  Tk_CreateSelHandler(owner_, selection_, XA_STRING, ServeString, this, XA_STRING);
  Tk_CreateSelHandler(owner_, selection_, Tk_InternAtom(owner_, kPasswordManagerHintTarget),
                      ServePasswordManagerHint, nullptr, XA_STRING);
  Tk_CreateEventHandler(owner_, StructureNotifyMask, WatchWindow, this);
}

TkClipboard::~TkClipboard() {
  if (owner_ != nullptr) {
    Tk_DeleteEventHandler(owner_, StructureNotifyMask, WatchWindow, this);
    Tk_DeleteSelHandler(owner_, selection_, Tk_InternAtom(owner_, "UTF8_STRING"));
    Tk_DeleteSelHandler(owner_, selection_, XA_STRING);
    Tk_DeleteSelHandler(owner_, selection_, Tk_InternAtom(owner_, kPasswordManagerHintTarget));
  }
}

// Each copy is a claim of its own, so clipboard managers and bridges see
// every copy, not only the first.
bool TkClipboard::Replace(std::string_view utf8) {
  Forget();
  if (owner_ == nullptr) {
    return false;
  }
  utf8_ = EncodeTclUtf8(utf8);
  SecretUtf8 tcl_text = EncodeTclText(utf8);
  if (tcl_text.view() != utf8_.view()) {
    tcl_text_ = std::move(tcl_text);
  }
  Tk_OwnSelection(owner_, selection_, LoseClipboard, this);
  return true;
}

bool TkClipboard::TakeOverEntryCopies() {
  Tcl_CreateObjCommand(tcl_.interp(), kCopySelection, CopySelection, this, nullptr);
  return tcl_.Call({Word("bind"), Word("Entry"), Word("<<Copy>>"),
                    List({Word(kCopySelection), Word("%W")})}) &&
         tcl_.Call({Word("bind"), Word("Entry"), Word("<<Cut>>"),
                    List({Word(kCopySelection), Word("%W"), Word("cut")})});
}

// ::corvalet::CopySelection entry ?cut?: puts the entry's selected text, if
// it has any, on the clipboard, and with `cut` takes it out of the entry.
int TkClipboard::CopySelection(ClientData clipboard, Tcl_Interp* /*interp*/, int objc,
                               Tcl_Obj* const objv[]) {  // NOLINT(*-avoid-c-arrays)
  auto& self = *static_cast<TkClipboard*>(clipboard);
  Interpreter& tcl = self.tcl_;
  const std::span words(objv, static_cast<std::size_t>(objc));
  if (words.size() < 2) {
    return TCL_OK;
  }
  Tcl_Obj* entry = words[1];
  if (!tcl.Call({entry, Word("selection"), Word("present")}, "") || tcl.Result() != "1" ||
      !tcl.Call({entry, Word("get")}, "")) {
    return TCL_OK;
  }
  const HeldWord text(Tcl_GetObjResult(tcl.interp()), HeldWord::Kind::kSecret);
  Tcl_ResetResult(tcl.interp());
  // The entry counts in Tcl's characters, as `string range` does.
  int first = 0;
  int last = 0;
  if (!SelectionEnd(tcl, entry, "sel.first", first) ||
      !SelectionEnd(tcl, entry, "sel.last", last) ||
      !tcl.Call({Word("string"), Word("range"), text.get(), Number(first), Number(last - 1)}, "")) {
    return TCL_OK;
  }
  const SecretCodePoints selected = tcl.TakeTextResult();
  const SecretUtf8 utf8 = EncodeUtf8(selected.view());
  if (self.Replace(utf8.view()) && words.size() == 3) {
    tcl.Call({entry, Word("delete"), Word("sel.first"), Word("sel.last")}, "");
  }
  return TCL_OK;
}

void TkClipboard::Forget() {
  utf8_ = SecretUtf8();
  tcl_text_ = SecretUtf8();
}

int TkClipboard::ServeUtf8(ClientData clipboard, int offset, char* buffer, int max_bytes) {
  const auto& self = *static_cast<const TkClipboard*>(clipboard);
  return ServePiece(self.utf8_.view(), offset, buffer, max_bytes);
}

int TkClipboard::ServeString(ClientData clipboard, int offset, char* buffer, int max_bytes) {
  const auto& self = *static_cast<const TkClipboard*>(clipboard);
  return ServePiece(self.tcl_text_.empty() ? self.utf8_.view() : self.tcl_text_.view(), offset,
                    buffer, max_bytes);
}

void TkClipboard::LoseClipboard(ClientData clipboard) {
  static_cast<TkClipboard*>(clipboard)->Forget();
}

// Tk takes the handlers with the window; the text goes with them.
void TkClipboard::WatchWindow(ClientData clipboard, XEvent* event) {
  if (event->type == DestroyNotify) {
    auto& self = *static_cast<TkClipboard*>(clipboard);
    self.Forget();
    self.owner_ = nullptr;
  }
}

}  // namespace corvalet
