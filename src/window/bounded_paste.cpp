#include "window/bounded_paste.h"

#include <X11/Xatom.h>
#include <tcl.h>
#include <tk.h>

#include <cstddef>
#include <span>
#include <string_view>

#include "window/selection_pieces.h"

namespace corvalet {
namespace {

// The longest paste taken, in Tcl's UTF-8: sixteen times the megabyte that
// the count field must take, far more than any password.
constexpr std::size_t kLongestPaste = std::size_t{16} << 20U;
constexpr std::string_view kPasteTooLong = "corvalet: a paste of more than 16 MiB was left out";

int AppendPastedPiece(ClientData text, Tcl_Interp* interp, const char* piece) {
  if (!static_cast<PastedText*>(text)->Append(piece)) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("the paste is too long", -1));
    return TCL_ERROR;
  }
  return TCL_OK;
}

// ::tk::GetSelection window ?selection?, as Tk's own: the selection as
// UTF8_STRING, else as STRING, else an error; but bounded.
int GetSelection(ClientData tcl_data, Tcl_Interp* interp, int objc,
                 Tcl_Obj* const objv[]) {  // NOLINT(*-avoid-c-arrays): Tcl's signature
  const std::span words(objv, static_cast<std::size_t>(objc));
  if (words.size() != 2 && words.size() != 3) {
    Tcl_WrongNumArgs(interp, 1, objv, "window ?selection?");
    return TCL_ERROR;
  }
  Tk_Window window = Tk_NameToWindow(interp, Tcl_GetString(words[1]), Tk_MainWindow(interp));
  if (window == nullptr) {
    return TCL_ERROR;
  }
  const Atom selection =
      words.size() == 3 ? Tk_InternAtom(window, Tcl_GetString(words[2])) : XA_PRIMARY;
  for (const Atom target : {Tk_InternAtom(window, "UTF8_STRING"), XA_STRING}) {
    PastedText text(kLongestPaste);
    if (Tk_GetSelection(interp, window, selection, target, AppendPastedPiece, &text) == TCL_OK) {
      Tcl_SetObjResult(interp,
                       Tcl_NewStringObj(text.view().data(), static_cast<int>(text.view().size())));
      return TCL_OK;
    }
    if (text.given_up()) {
      static_cast<Interpreter*>(tcl_data)->streams().ReportError(kPasteTooLong);
      return TCL_ERROR;
    }
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj("could not find default selection", -1));
  Tcl_SetErrorCode(interp, "TK", "SELECTION", "NONE", nullptr);
  return TCL_ERROR;
}

}  // namespace

void KeepPastesBounded(Interpreter& tcl) {
  Tcl_CreateObjCommand(tcl.interp(), "::tk::GetSelection", GetSelection, &tcl, nullptr);
}

}  // namespace corvalet
