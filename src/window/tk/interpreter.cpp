#include "window/tk/interpreter.h"

#include <tk.h>

#include <climits>
#include <cstring>  // explicit_bzero
#include <span>
#include <string>
#include <vector>

#include "window/core/text_encoding.h"

namespace corvalet {
namespace {

Tcl_Obj* StringObject(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return Tcl_NewObj();
  }
  return Tcl_NewStringObj(bytes.data(), static_cast<int>(bytes.size()));
}

// Zeroes the bytes of `object` where the caller's is its one reference, so
// that no other holder can read it after.
void WipeUnshared(Tcl_Obj* object) {
  if (Tcl_IsShared(object)) {
    return;
  }
  int length = 0;
  char* bytes = Tcl_GetStringFromObj(object, &length);
  explicit_bzero(bytes, static_cast<std::size_t>(length));
}

// The interpreter's result, on one line, for a report on standard error.
std::string ResultLine(Tcl_Interp* interp) {
  std::string line = Tcl_GetStringResult(interp);
  for (char& c : line) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return line;
}

}  // namespace

Tcl_Obj* Word(std::string_view tcl_text) { return StringObject(tcl_text); }

Tcl_Obj* TextWord(std::string_view utf8) {
  const SecretUtf8 tcl_text = EncodeTclText(utf8);
  return StringObject(tcl_text.view());
}

Tcl_Obj* Number(int value) { return Tcl_NewIntObj(value); }

Tcl_Obj* Number(double value) { return Tcl_NewDoubleObj(value); }

Tcl_Obj* List(std::initializer_list<Tcl_Obj*> items) {
  const std::vector<Tcl_Obj*> objects(items);
  return Tcl_NewListObj(static_cast<int>(objects.size()), objects.data());
}

std::vector<std::string> ListElements(Tcl_Obj* list) {
  int count = 0;
  Tcl_Obj** elements = nullptr;
  if (list == nullptr || Tcl_ListObjGetElements(nullptr, list, &count, &elements) != TCL_OK) {
    return {};
  }
  std::vector<std::string> strings;
  for (Tcl_Obj* element : std::span(elements, static_cast<std::size_t>(count))) {
    strings.emplace_back(Tcl_GetString(element));
  }
  return strings;
}

HeldWord::HeldWord(Tcl_Obj* word, Kind kind) : word_(word), kind_(kind) { Tcl_IncrRefCount(word_); }

HeldWord::~HeldWord() {
  if (kind_ == Kind::kSecret) {
    WipeUnshared(word_);
  }
  Tcl_DecrRefCount(word_);
}

bool Interpreter::Call(std::span<Tcl_Obj* const> words, std::string_view context) {
  for (Tcl_Obj* word : words) {
    Tcl_IncrRefCount(word);
  }
  const int status =
      Tcl_EvalObjv(interp_, static_cast<int>(words.size()), words.data(), TCL_EVAL_GLOBAL);
  for (Tcl_Obj* word : words) {
    Tcl_DecrRefCount(word);
  }
  // Once the window has been closed, what is left of an action fails for
  // want of a window: nothing to report.
  if (status != TCL_OK && !context.empty() && !Closing()) {
    Report(context);
  }
  return status == TCL_OK;
}

void Interpreter::Report(std::string_view context) {
  std::string line(context);
  line += ": ";
  line += ResultLine(interp_);
  streams_.ReportError(line);
}

std::string_view Interpreter::Result() {
  int length = 0;
  const char* bytes = Tcl_GetStringFromObj(Tcl_GetObjResult(interp_), &length);
  return {bytes, static_cast<std::size_t>(length)};
}

SecretCodePoints Interpreter::TakeTextResult() {
  SecretCodePoints text = DecodeTclText(Result());
  WipeUnshared(Tcl_GetObjResult(interp_));
  Tcl_ResetResult(interp_);
  return text;
}

// Tk says whether its main window is gone in the interpreter's result, which
// is kept as it was.
bool Interpreter::Closing() {
  Tcl_InterpState state = Tcl_SaveInterpState(interp_, TCL_OK);
  const bool closing = Tk_MainWindow(interp_) == nullptr;
  Tcl_RestoreInterpState(interp_, state);
  return closing;
}

}  // namespace corvalet
