// The operations the actions use, done with Tk: the text fields and the
// message box (the clipboard is tk_clipboard.h's).
#ifndef CORVALET_WINDOW_TK_TK_OPERATIONS_H_
#define CORVALET_WINDOW_TK_TK_OPERATIONS_H_

#include <string_view>

#include "generation/secret_text.h"
#include "window/core/window_operations.h"
#include "window/tk/interpreter.h"

namespace corvalet {

// An entry widget, by its path.
class TkEntry final : public TextField {
 public:
  TkEntry(Interpreter& tcl, const char* path) : tcl_(tcl), path_(path) {}

  SecretCodePoints Text() override;
  void DeleteAll() override;
  void InsertAtStart(std::string_view utf8) override;

 private:
  Interpreter& tcl_;
  const char* path_;
};

// tk_messageBox over the main window.
class TkMessageBox final : public MessageBox {
 public:
  explicit TkMessageBox(Interpreter& tcl) : tcl_(tcl) {}

  void Show(MessageKind kind, std::string_view title, std::string_view message) override;

 private:
  Interpreter& tcl_;
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_TK_TK_OPERATIONS_H_
