// Pastes gathered to a bound. This room stands in for ::tk::GetSelection, a
// command of Tk's own library through which all of its bindings paste.
#include "window/defences/bounded_paste.h"

#include <X11/Xatom.h>
#include <tcl.h>
#include <tk.h>

#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "window/core/selection_pieces.h"
#include "window/core/window_operations.h"
#include "window/defences/served_copies.h"

namespace corvalet {
namespace {

constexpr std::string_view kPasteTooLong =
    "corvalet: a paste was left out: a field holds at most 2 MiB";

// Tk gathers a selection that comes in pieces inside an event loop of its
// own, where a second click can start a second paste: that waits its turn.
bool pasting = false;
// What to do once the paste coming in is given up (see the header).
std::function<void()> after_paste;

int AppendPastedPiece(ClientData text, Tcl_Interp* interp, const char* piece) {
  if (after_paste) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("the window is closed", -1));
    return TCL_ERROR;
  }
  if (!static_cast<PastedText*>(text)->Append(piece)) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("the paste is too long", -1));
    return TCL_ERROR;
  }
  return TCL_OK;
}

// The characters the entry `window` holds; none for a window of another kind.
std::size_t FieldLength(Interpreter& tcl, Tk_Window window) {
  int length = 0;
  if (std::strcmp(Tk_Class(window), "Entry") != 0 ||
      !tcl.Call({Word(Tk_PathName(window)), Word("index"), Word("end")}, "") ||
      Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(tcl.interp()), &length) != TCL_OK) {
    return 0;
  }
  Tcl_ResetResult(tcl.interp());
  return static_cast<std::size_t>(length);
}

// ::tk::GetSelection window ?selection?, as Tk's own: the selection as
// UTF8_STRING, else as STRING, else an error; but bounded.
int GetSelection(ClientData tcl_data, Tcl_Interp* interp, int objc,
                 Tcl_Obj* const objv[]) {  // NOLINT(*-avoid-c-arrays): Tcl's signature
  Interpreter& tcl = *static_cast<Interpreter*>(tcl_data);
  const std::span words(objv, static_cast<std::size_t>(objc));
  if (words.size() != 2 && words.size() != 3) {
    Tcl_WrongNumArgs(interp, 1, objv, "window ?selection?");
    return TCL_ERROR;
  }
  Tk_Window window = Tk_NameToWindow(interp, Tcl_GetString(words[1]), Tk_MainWindow(interp));
  if (window == nullptr) {
    return TCL_ERROR;
  }
  if (pasting) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("another paste is still coming in", -1));
    return TCL_ERROR;
  }
  const Atom selection =
      words.size() == 3 ? Tk_InternAtom(window, Tcl_GetString(words[2])) : XA_PRIMARY;
  const std::size_t held = FieldLength(tcl, window);
  const std::size_t room = held < kLongestField ? kLongestField - held : 0;
  for (const Atom target : {Tk_InternAtom(window, "UTF8_STRING"), XA_STRING}) {
    PastedText text(room);
    pasting = true;
    const int status = Tk_GetSelection(interp, window, selection, target, AppendPastedPiece, &text);
    pasting = false;
    WipeStackBelow();
    if (after_paste) {
      const std::function<void()> then = std::move(after_paste);
      after_paste = nullptr;
      then();
      return TCL_ERROR;
    }
    if (status == TCL_OK) {
      Tcl_SetObjResult(interp,
                       Tcl_NewStringObj(text.view().data(), static_cast<int>(text.view().size())));
      return TCL_OK;
    }
    if (text.given_up()) {
      tcl.streams().ReportError(kPasteTooLong);
      return TCL_ERROR;
    }
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj("could not find default selection", -1));
  Tcl_SetErrorCode(interp, "TK", "SELECTION", "NONE", nullptr);
  return TCL_ERROR;
}

}  // namespace

bool DeferUntilThePasteEnds(std::function<void()> then) {
  if (!pasting) {
    return false;
  }
  after_paste = std::move(then);
  return true;
}

void KeepPastesBounded(Interpreter& tcl) {
  Tcl_CreateObjCommand(tcl.interp(), "::tk::GetSelection", GetSelection, &tcl, nullptr);
}

}  // namespace corvalet
