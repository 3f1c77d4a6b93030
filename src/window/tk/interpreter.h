// The one way the program calls into Tcl/Tk: each command a vector of words,
// each word its own Tcl_Obj. No script text is ever built, so no text of the
// user's, of a password or of anything around the program can run.
#ifndef CORVALET_WINDOW_TK_INTERPRETER_H_
#define CORVALET_WINDOW_TK_INTERPRETER_H_

#include <tcl.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generation/secret_text.h"
#include "window/core/window_operations.h"

namespace corvalet {

// A word of text already in Tcl's form: the program's own names and options,
// which are ASCII, or text encoded for Tcl.
Tcl_Obj* Word(std::string_view tcl_text);
// A word of any UTF-8 text, turned into Tcl's own form of it.
Tcl_Obj* TextWord(std::string_view utf8);
Tcl_Obj* Number(int value);
Tcl_Obj* Number(double value);
Tcl_Obj* List(std::initializer_list<Tcl_Obj*> items);

// The elements of a Tcl list, as Tcl's text; none when `list` is null or no
// list.
std::vector<std::string> ListElements(Tcl_Obj* list);

// A word that outlives one command: one to be used in several, or one that
// holds a password, whose bytes are wiped once Tcl is done with it (unless Tcl
// has kept the object for itself).
class HeldWord {
 public:
  enum class Kind { kPlain, kSecret };

  HeldWord(Tcl_Obj* word, Kind kind);
  HeldWord(const HeldWord&) = delete;
  HeldWord& operator=(const HeldWord&) = delete;
  ~HeldWord();

  [[nodiscard]] Tcl_Obj* get() const { return word_; }

 private:
  Tcl_Obj* word_;
  Kind kind_;
};

// The interpreter, and the report of its failures on standard error.
class Interpreter {
 public:
  Interpreter(Tcl_Interp* interp, OutputStreams& streams) : interp_(interp), streams_(streams) {}

  // Runs one command. A failure is reported on standard error with `context`
  // and the interpreter's result, unless `context` is empty. Fresh words (of
  // no reference yet) are freed once the command has run.
  bool Call(std::span<Tcl_Obj* const> words, std::string_view context = "corvalet");
  bool Call(std::initializer_list<Tcl_Obj*> words, std::string_view context = "corvalet") {
    return Call(std::span(words.begin(), words.size()), context);
  }

  // Writes `context`, ": " and the interpreter's result on one line to
  // standard error.
  void Report(std::string_view context);

  // The interpreter's result as it stands.
  std::string_view Result();
  // The result as code points; the interpreter lets go of it, wiped.
  SecretCodePoints TakeTextResult();

  Tcl_Interp* interp() { return interp_; }
  OutputStreams& streams() { return streams_; }

 private:
  // Whether the main window is gone.
  bool Closing();

  Tcl_Interp* interp_;
  OutputStreams& streams_;
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_TK_INTERPRETER_H_
