// The CLIPBOARD selection, owned by the main window and served from the
// program's own buffers.
#ifndef CORVALET_WINDOW_TK_CLIPBOARD_H_
#define CORVALET_WINDOW_TK_CLIPBOARD_H_

#include <tk.h>

#include <string_view>

#include "generation/secret_text.h"
#include "window/interpreter.h"
#include "window/window_operations.h"

namespace corvalet {

// Tk's own clipboard keeps what it was given in buffers of its own until the
// program ends, unwiped, whoever owns the clipboard by then. This one keeps
// the copied text, in the form each target is served in, made once at the
// copy; the buffers are wiped as soon as another client takes the clipboard,
// and when the main window closes.
class TkClipboard final : public Clipboard {
 public:
  // Serves for the main window of `tcl`, which must exist.
  explicit TkClipboard(Interpreter& tcl);
  TkClipboard(const TkClipboard&) = delete;
  TkClipboard& operator=(const TkClipboard&) = delete;
  ~TkClipboard() override;

  bool Replace(std::string_view utf8) override;

 private:
  static int ServeUtf8(ClientData clipboard, int offset, char* buffer, int max_bytes);
  static int ServeString(ClientData clipboard, int offset, char* buffer, int max_bytes);
  static void LoseClipboard(ClientData clipboard);
  static void WatchWindow(ClientData clipboard, XEvent* event);

  // Wipes the buffers.
  void Forget();

  Tk_Window owner_;
  Atom selection_;
  // The text as UTF-8, and in Tcl's form, for the targets Tk serves it in;
  // the second is empty when the two are the same, as for every password
  // the program makes.
  SecretUtf8 utf8_;
  SecretUtf8 tcl_text_;
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_TK_CLIPBOARD_H_
