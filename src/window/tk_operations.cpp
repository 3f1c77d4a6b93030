#include "window/tk_operations.h"

#include "window/text_encoding.h"

namespace corvalet {

SecretCodePoints TkEntry::Text() {
  if (!tcl_.Call({Word(path_), Word("get")})) {
    return {};
  }
  return tcl_.TakeTextResult();
}

void TkEntry::DeleteAll() { tcl_.Call({Word(path_), Word("delete"), Number(0), Word("end")}); }

void TkEntry::InsertAtStart(std::string_view utf8) {
  const HeldWord text(TextWord(utf8), HeldWord::Kind::kSecret);
  tcl_.Call({Word(path_), Word("insert"), Number(0), text.get()});
}

void TkMessageBox::Show(MessageKind kind, std::string_view title, std::string_view message) {
  tcl_.Call({Word("tk_messageBox"), Word("-parent"), Word("."), Word("-title"), TextWord(title),
             Word("-message"), TextWord(message), Word("-icon"),
             Word(kind == MessageKind::kError ? "error" : "info"), Word("-type"), Word("ok")});
}

// Tk claims the clipboard only when it does not own it already, so Tk's
// ownership is dropped first: every copy is then a new claim, announced to
// clipboard managers and bridges like any other.
//
// The text goes in twice. As Tcl's text, for STRING, which Tk turns into
// Latin-1 for whoever asks. As plain UTF-8, for UTF8_STRING, which Tk hands
// out byte for byte: Tcl's form of a character beyond U+FFFF, a surrogate
// pair, is no UTF-8 that another program would read. With it goes the hint by
// which clipboard managers keep a password out of their history.
//
// The interpreter's reason is left out of any report: the text being copied
// is a password.
bool TkClipboard::Replace(std::string_view utf8) {
  const HeldWord text(TextWord(utf8), HeldWord::Kind::kSecret);
  const SecretUtf8 tcl_utf8 = EncodeTclUtf8(utf8);
  const HeldWord plain_utf8(Word(tcl_utf8.view()), HeldWord::Kind::kSecret);
  return tcl_.Call({Word("selection"), Word("clear"), Word("-selection"), Word("CLIPBOARD")}, "") &&
         tcl_.Call({Word("clipboard"), Word("clear")}, "") &&
         tcl_.Call({Word("clipboard"), Word("append"), Word("--"), text.get()}, "") &&
         tcl_.Call({Word("clipboard"), Word("append"), Word("-type"), Word("UTF8_STRING"),
                    Word("-format"), Word("UTF8_STRING"), Word("--"), plain_utf8.get()},
                   "") &&
         tcl_.Call({Word("clipboard"), Word("append"), Word("-type"),
                    Word("x-kde-passwordManagerHint"), Word("--"), Word("secret")},
                   "");
}

}  // namespace corvalet
