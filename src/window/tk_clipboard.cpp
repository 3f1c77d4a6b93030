#include "window/tk_clipboard.h"

#include <X11/Xatom.h>

#include <utility>

#include "window/selection_pieces.h"
#include "window/text_encoding.h"

namespace corvalet {
namespace {

SecretUtf8 CopyOf(std::string_view text) {
  SecretUtf8 copy;
  copy.append(text);
  return copy;
}

}  // namespace

// The targets and their forms are those of a copy with Tk's `clipboard`:
// UTF8_STRING, handed out byte for byte, so that a character beyond U+FFFF
// arrives as its four bytes of UTF-8 and not as Tcl's surrogate pair; STRING,
// which Tk turns from Tcl's form into Latin-1 for whoever asks; and the hint
// by which clipboard managers keep a password out of their history. Tk
// answers TARGETS, TIMESTAMP and MULTIPLE itself.
TkClipboard::TkClipboard(Interpreter& tcl)
    : owner_(Tk_MainWindow(tcl.interp())), selection_(Tk_InternAtom(owner_, "CLIPBOARD")) {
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
  utf8_ = CopyOf(utf8);
  SecretUtf8 tcl_text = EncodeTclUtf8(utf8);
  if (tcl_text.view() != utf8) {
    tcl_text_ = std::move(tcl_text);
  }
  Tk_OwnSelection(owner_, selection_, LoseClipboard, this);
  return true;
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
