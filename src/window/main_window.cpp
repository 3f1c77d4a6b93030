#include "window/main_window.h"

#include <tcl.h>
#include <tk.h>

#include <climits>
#include <exception>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generation/random_source.h"
#include "window/actions.h"
#include "window/standard_streams.h"
#include "window/text_encoding.h"
#include "window/window_operations.h"

namespace corvalet {
namespace {

// Every call into Tcl is a vector of words, each its own Tcl_Obj: no script
// text is ever built, so no text of the user's or of a password can run.

// A word of fixed ASCII text, as the program's own names and options are.
Tcl_Obj* Word(std::string_view ascii) {
  return Tcl_NewStringObj(ascii.data(), static_cast<int>(ascii.size()));
}

// A word of any UTF-8 text, turned into Tcl's own form of it.
Tcl_Obj* TextWord(std::string_view utf8) {
  const std::string tcl = EncodeTclText(utf8);
  if (tcl.size() > static_cast<std::size_t>(INT_MAX)) {
    return Tcl_NewObj();
  }
  return Tcl_NewStringObj(tcl.data(), static_cast<int>(tcl.size()));
}

Tcl_Obj* Number(int value) { return Tcl_NewIntObj(value); }

Tcl_Obj* List(std::initializer_list<Tcl_Obj*> items) {
  const std::vector<Tcl_Obj*> objects(items);
  return Tcl_NewListObj(static_cast<int>(objects.size()), objects.data());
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

// The interpreter, and the one way the program calls into it.
class Tcl {
 public:
  Tcl(Tcl_Interp* interp, OutputStreams& streams) : interp_(interp), streams_(streams) {}

  // Runs one command. A failure is reported on standard error with
  // `context` and the interpreter's result, unless `context` is empty.
  // The words are fresh objects, freed once the command has run.
  bool Call(std::span<Tcl_Obj* const> words, std::string_view context = "corvalet") {
    for (Tcl_Obj* word : words) {
      Tcl_IncrRefCount(word);
    }
    const int status =
        Tcl_EvalObjv(interp_, static_cast<int>(words.size()), words.data(), TCL_EVAL_GLOBAL);
    for (Tcl_Obj* word : words) {
      Tcl_DecrRefCount(word);
    }
    // Once the window has been closed, with a message box still open say,
    // what is left of an action fails for want of a window: nothing to report.
    if (status != TCL_OK && !context.empty() && !Closing()) {
      Report(context);
    }
    return status == TCL_OK;
  }

  bool Call(std::initializer_list<Tcl_Obj*> words, std::string_view context = "corvalet") {
    return Call(std::span(words.begin(), words.size()), context);
  }

  void Report(std::string_view context) {
    std::string line(context);
    line += ": ";
    line += ResultLine(interp_);
    streams_.ReportError(line);
  }

  std::string_view Result() {
    int length = 0;
    const char* bytes = Tcl_GetStringFromObj(Tcl_GetObjResult(interp_), &length);
    return {bytes, static_cast<std::size_t>(length)};
  }

  Tcl_Interp* interp() { return interp_; }

 private:
  // Whether the main window is gone. Tk says so in the interpreter's result,
  // which is kept as it was.
  bool Closing() {
    const Tcl_InterpState state = Tcl_SaveInterpState(interp_, TCL_OK);
    const bool closing = Tk_MainWindow(interp_) == nullptr;
    Tcl_RestoreInterpState(interp_, state);
    return closing;
  }

  Tcl_Interp* interp_;
  OutputStreams& streams_;
};

class TkEntry final : public TextField {
 public:
  TkEntry(Tcl& tcl, const char* path) : tcl_(tcl), path_(path) {}

  std::u32string Text() override {
    if (!tcl_.Call({Word(path_), Word("get")})) {
      return {};
    }
    return DecodeTclText(tcl_.Result());
  }

  void DeleteAll() override { tcl_.Call({Word(path_), Word("delete"), Number(0), Word("end")}); }

  void InsertAtStart(std::string_view utf8) override {
    tcl_.Call({Word(path_), Word("insert"), Number(0), TextWord(utf8)});
  }

 private:
  Tcl& tcl_;
  const char* path_;
};

class TkMessageBox final : public MessageBox {
 public:
  explicit TkMessageBox(Tcl& tcl) : tcl_(tcl) {}

  void Show(MessageKind kind, std::string_view title, std::string_view message) override {
    tcl_.Call({Word("tk_messageBox"), Word("-parent"), Word("."), Word("-title"), TextWord(title),
               Word("-message"), TextWord(message), Word("-icon"),
               Word(kind == MessageKind::kError ? "error" : "info"), Word("-type"), Word("ok")});
  }

 private:
  Tcl& tcl_;
};

class TkClipboard final : public Clipboard {
 public:
  explicit TkClipboard(Tcl& tcl) : tcl_(tcl) {}

  // Tk claims the clipboard only when it does not own it already, so Tk's
  // ownership is dropped first: every copy is then a new claim, announced to
  // clipboard managers and bridges like any other. The copy also carries the
  // hint by which clipboard managers keep a password out of their history.
  // The interpreter's reason is left out of any report: the text being copied
  // is a password.
  bool Replace(std::string_view utf8) override {
    return tcl_.Call({Word("selection"), Word("clear"), Word("-selection"), Word("CLIPBOARD")},
                     "") &&
           tcl_.Call({Word("clipboard"), Word("clear")}, "") &&
           tcl_.Call({Word("clipboard"), Word("append"), Word("--"), TextWord(utf8)}, "") &&
           tcl_.Call({Word("clipboard"), Word("append"), Word("-type"),
                      Word("x-kde-passwordManagerHint"), Word("--"), Word("secret")},
                     "");
  }

 private:
  Tcl& tcl_;
};

// A Tcl command that runs one of the actions, bound to its button.
struct ActionCommand {
  const char* name;
  void (*action)();
};

// An action never lets an exception out into Tcl's C code; should one escape,
// it is reported and the window goes on.
int RunAction(ClientData command, Tcl_Interp* /*interp*/, int /*objc*/,
              Tcl_Obj* const /*objv*/[]) {  // NOLINT(*-avoid-c-arrays): Tcl's signature
  try {
    static_cast<const ActionCommand*>(command)->action();
  } catch (const std::exception&) {
    StandardStreams().ReportError("corvalet: the action failed");
  }
  return TCL_OK;
}

ActionCommand generate_command{"::corvalet::LetsGenerate", &LetsGenerate};
ActionCommand clear_command{"::corvalet::Clearer", &Clearer};
ActionCommand copy_command{"::corvalet::Copy", &Copy};

void CreateActionCommand(Tcl& tcl, ActionCommand& command) {
  Tcl_CreateObjCommand(tcl.interp(), command.name, RunAction, &command, nullptr);
}

constexpr std::string_view kCredit = "Made by the Corvalet developers";
constexpr std::string_view kIndication =
    "Indicate the number of characters you want in your password.";
constexpr std::string_view kIconFile = "icon.ico";
// An icon file may hold several sizes of the image; the window manager picks.
constexpr int kMostIconImages = 16;

// Creates a widget, then places it with its top-left corner at (x, y).
bool CreateAndPlace(Tcl& tcl, std::initializer_list<Tcl_Obj*> creation, const char* path, int x,
                    int y) {
  return tcl.Call(creation) &&
         tcl.Call({Word("place"), Word(path), Word("-x"), Number(x), Word("-y"), Number(y)});
}

bool CreateWidgets(Tcl& tcl) {
  return CreateAndPlace(
             tcl,
             {Word("label"), Word(".creditLabel"), Word("-text"), TextWord(kCredit), Word("-font"),
              List({Word("Helvetica"), Number(6)}), Word("-foreground"), Word("grey")},
             ".creditLabel", 0, 0) &&
         CreateAndPlace(tcl,
                        {Word("button"), Word(".generateButton"), Word("-text"), Word("Generate"),
                         Word("-command"), Word(generate_command.name)},
                        ".generateButton", 165, 90) &&
         CreateAndPlace(tcl,
                        {Word("button"), Word(".clearButton"), Word("-text"), Word("Clear"),
                         Word("-command"), Word(clear_command.name)},
                        ".clearButton", 120, 90) &&
         CreateAndPlace(tcl,
                        {Word("button"), Word(".copyButton"), Word("-text"), Word("Copy"),
                         Word("-command"), Word(copy_command.name)},
                        ".copyButton", 230, 90) &&
         CreateAndPlace(
             tcl,
             {Word("label"), Word(".indicationLabel"), Word("-text"), TextWord(kIndication),
              Word("-font"), List({Word("Helvetica"), Number(10)})},
             ".indicationLabel", 10, 20) &&
         CreateAndPlace(tcl,
                        {Word("entry"), Word(".maxNumberEntry"), Word("-borderwidth"), Number(2),
                         Word("-width"), Number(4)},
                        ".maxNumberEntry", 180, 50) &&
         CreateAndPlace(tcl,
                        {Word("entry"), Word(".passwordOutput"), Word("-borderwidth"), Number(2),
                         Word("-width"), Number(30)},
                        ".passwordOutput", 100, 130);
}

// Loads every image of "icon.ico" in the working directory, through the ICO
// reader of the Img package, and offers them all to the window manager. A
// missing or unreadable icon is reported, and the window goes on without one.
void SetIcon(Tcl& tcl) {
  constexpr std::string_view kNoIcon = "corvalet: running without an icon";
  if (!tcl.Call({Word("package"), Word("require"), Word("img::ico")}, kNoIcon)) {
    return;
  }
  std::vector<Tcl_Obj*> images;
  for (int index = 0; index < kMostIconImages; ++index) {
    if (!tcl.Call({Word("image"), Word("create"), Word("photo"), Word("-file"), Word(kIconFile),
                   Word("-format"), List({Word("ico"), Word("-index"), Number(index)})},
                  index == 0 ? kNoIcon : "")) {
      break;
    }
    images.push_back(Tcl_DuplicateObj(Tcl_GetObjResult(tcl.interp())));
  }
  if (images.empty()) {
    return;
  }
  std::vector<Tcl_Obj*> command = {Word("wm"), Word("iconphoto"), Word("."), Word("-default")};
  command.insert(command.end(), images.begin(), images.end());
  tcl.Call(command, kNoIcon);
}

}  // namespace

int RunMainWindow(const char* program_path) {
  StandardStreams streams;
  Tcl_FindExecutable(program_path);
  Tcl_Interp* interp = Tcl_CreateInterp();
  Tcl tcl(interp, streams);

  // Tk names the application, and the window's class, after argv0; no
  // arguments are handed to Tk to parse.
  Tcl_SetVar(interp, "argv0", "corvalet", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "argv", "", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "argc", "0", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "tcl_interactive", "0", TCL_GLOBAL_ONLY);

  if (Tcl_Init(interp) != TCL_OK) {
    tcl.Report("corvalet: cannot start Tcl");
    Tcl_DeleteInterp(interp);
    return 1;
  }
  if (Tk_Init(interp) != TCL_OK) {
    tcl.Report("corvalet: cannot open the window");
    Tcl_DeleteInterp(interp);
    return 1;
  }

  CreateActionCommand(tcl, generate_command);
  CreateActionCommand(tcl, clear_command);
  CreateActionCommand(tcl, copy_command);

  if (!CreateWidgets(tcl) || !tcl.Call({Word("wm"), Word("title"), Word("."), Word("Corvalet")})) {
    Tcl_DeleteInterp(interp);
    return 1;
  }
  SetIcon(tcl);
  tcl.Call({Word("wm"), Word("geometry"), Word("."), Word("383x180")});

  TkEntry max_number_entry(tcl, ".maxNumberEntry");
  TkEntry password_output(tcl, ".passwordOutput");
  TkMessageBox message_box(tcl);
  TkClipboard clipboard(tcl);
  SystemRandomSource random_source;
  ActionContext context{max_number_entry, password_output, message_box,
                        clipboard,        streams,         random_source};
  ConnectActions(&context);

  Tk_MainLoop();

  ConnectActions(nullptr);
  Tcl_DeleteInterp(interp);
  return 0;
}

}  // namespace corvalet
