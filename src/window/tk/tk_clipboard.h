// The CLIPBOARD selection, owned by the main window and served from the
// program's own buffers.
#ifndef CORVALET_WINDOW_TK_TK_CLIPBOARD_H_
#define CORVALET_WINDOW_TK_TK_CLIPBOARD_H_

#include <tk.h>

#include <string_view>

#include "generation/secret_text.h"
#include "window/core/window_operations.h"
#include "window/tk/interpreter.h"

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

  // Tk's entries copy and cut their selection (Ctrl+C, Ctrl+X) with Tk's own
  // clipboard, which would keep a password selected in a field, with no
  // hint. Their bindings are made to copy it here instead.
  bool TakeOverEntryCopies();

 private:
  static int CopySelection(ClientData clipboard, Tcl_Interp* interp, int objc,
                           Tcl_Obj* const objv[]);  // NOLINT(*-avoid-c-arrays): Tcl's signature
  static int ServeUtf8(ClientData clipboard, int offset, char* buffer, int max_bytes);
  static int ServeString(ClientData clipboard, int offset, char* buffer, int max_bytes);
  static void LoseClipboard(ClientData clipboard);
  static void WatchWindow(ClientData clipboard, XEvent* event);

  // Wipes the buffers.
  void Forget();

  Interpreter& tcl_;
  Tk_Window owner_;
  Atom selection_;
  // The text as UTF-8 and as Tcl's text, for the targets Tk serves them as
  // (see text_encoding.h); the second is empty when the two are the same,
  // as for every password the program makes.
  SecretUtf8 utf8_;
  SecretUtf8 tcl_text_;
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_TK_TK_CLIPBOARD_H_
