/*
 * Runs the text-field and message-box operations as Tk commands through Interpreter::Call, built
 * word by word from the widget path. A field's text comes back through the result, which is then
 * wiped.
 */
#include "window/tk/tk_operations.h"

namespace corvalet {

SecretCodePoints TkEntry::Text() {
  if (!tcl_.Call({Word(path_), Word("get")})) {
    // A failed get yields empty text.
    return {};
  }
  return tcl_.TakeTextResult();
}

void TkEntry::DeleteAll() { tcl_.Call({Word(path_), Word("delete"), Number(0), Word("end")}); }

void TkEntry::InsertAtStart(std::string_view utf8) {
  // Held as secret, so its bytes are wiped after the insert unless Tk keeps the object.
  const HeldWord text(TextWord(utf8), HeldWord::Kind::kSecret);
  tcl_.Call({Word(path_), Word("insert"), Number(0), text.get()});
}

void TkMessageBox::Show(MessageKind kind, std::string_view title, std::string_view message) {
  tcl_.Call({Word("tk_messageBox"), Word("-parent"), Word("."), Word("-title"), TextWord(title),
             Word("-message"), TextWord(message), Word("-icon"),
             Word(kind == MessageKind::kError ? "error" : "info"), Word("-type"), Word("ok")});
}

}  // namespace corvalet
