#include "window/hardening.h"

#include <X11/Xatom.h>
#include <X11/Xlibint.h>
// Xlib's private header defines these as macros, which would break any
// standard header that comes after it.
#undef min
#undef max
#include <tcl.h>
#include <tk.h>

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "window/option_pins.h"
#include "window/selection_pieces.h"
#include "window/trusted_folders.h"

namespace corvalet {
namespace {

// The elements of a Tcl list; none when `list` is null or no list.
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

Tcl_Obj* GlobalVariable(Tcl_Interp* interp, const char* name, const char* element = nullptr) {
  return Tcl_GetVar2Ex(interp, name, element, TCL_GLOBAL_ONLY);
}

// The kinds of widget that the window and Tk's message box are made of, with
// the class of each. (The boxes are made of ttk's widgets, in a toplevel.)
struct WidgetKind {
  const char* command;
  const char* widget_class;
};
constexpr std::array<WidgetKind, 7> kWidgetKinds = {{{"label", "Label"},
                                                     {"button", "Button"},
                                                     {"entry", "Entry"},
                                                     {"frame", "Frame"},
                                                     {"ttk::label", "TLabel"},
                                                     {"ttk::button", "TButton"},
                                                     {"ttk::frame", "TFrame"}}};
// The classes of the toplevels shown: Tk's message box is of class Dialog,
// and the main window of the program's own class (see below).
constexpr std::array<const char*, 2> kToplevelClasses = {"Toplevel", "Dialog"};

constexpr std::string_view kDatabaseFailure = "corvalet: cannot keep the resource database out";

// The widget of the kind at `index`, made only to read its option table.
std::string ScratchWidget(std::size_t index) {
  return ".corvaletOptionTable" + std::to_string(index);
}

void DestroyScratchWidgets(ClientData tcl) {
  std::vector<Tcl_Obj*> command = {Word("destroy")};
  for (std::size_t index = 0; index < kWidgetKinds.size(); ++index) {
    command.push_back(Word(ScratchWidget(index)));
  }
  static_cast<Interpreter*>(tcl)->Call(command, "");
}

// The options of the widget at `path` as its configure lists them, each
// {-name databaseName databaseClass default value}; aliases such as -bd,
// which list two words, are left out.
bool ReadOptionTable(Interpreter& tcl, const char* path, OptionTable& table) {
  if (!tcl.Call({Word(path), Word("configure")}, kDatabaseFailure)) {
    return false;
  }
  int count = 0;
  Tcl_Obj** specs = nullptr;
  if (Tcl_ListObjGetElements(tcl.interp(), Tcl_GetObjResult(tcl.interp()), &count, &specs) !=
      TCL_OK) {
    tcl.Report(kDatabaseFailure);
    return false;
  }
  for (Tcl_Obj* spec : std::span(specs, static_cast<std::size_t>(count))) {
    const std::vector<std::string> words = ListElements(spec);
    if (words.size() == 5) {
      table.options.push_back({words[0], words[1], words[2], words[3]});
    }
  }
  return true;
}

// Deeper than any chain of calls from the event loop to a selection handler.
constexpr std::size_t kStackToWipe = std::size_t{64} << 10U;

// Wipes the stack below the caller: the frames of whatever ran before at
// that depth, and so returned, never a live one.
[[gnu::noinline]] void WipeStackBelow() {
  std::array<char, kStackToWipe> unused;  // NOLINT(*-member-init): written here
  explicit_bzero(unused.data(), unused.size());
}

void WipeServingCopies(Display* display) {
  WipeStackBelow();
  XFlush(display);
  // Xlib's private fields: the buffer holds no request once it is flushed.
  auto* xlib = reinterpret_cast<_XDisplay*>(display);  // NOLINT(*-reinterpret-cast)
  explicit_bzero(xlib->buffer, static_cast<std::size_t>(xlib->bufmax - xlib->buffer));
}

// Sees every event before Tk does. A request for a selection is handed to
// Tk here, and the copies wiped once Tk has answered it; any other event
// goes on to Tk as usual. (A long selection is answered in pieces, inside
// the first call; requests that come meanwhile go the usual way, and are
// wiped after with the first.)
int AnswerSelectionRequestsAndWipe(ClientData /*unused*/, XEvent* event) {
  static bool answering = false;
  if (event->type != SelectionRequest || answering) {
    return 0;
  }
  answering = true;
  Tk_HandleEvent(event);
  answering = false;
  WipeServingCopies(event->xselectionrequest.display);
  return 1;
}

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

void WipeWhatServingLeaves() { Tk_CreateGenericHandler(AnswerSelectionRequestsAndWipe, nullptr); }

bool KeepResourceDatabaseToTheLook(Interpreter& tcl) {
  // Each kind's table is read from a widget made for it, never shown; the
  // toplevels' from the main window. The widgets stay until the event loop
  // first idles, by when the window's own have been made: the fonts they
  // loaded are still there for those, not loaded a second time.
  Tcl_DoWhenIdle(DestroyScratchWidgets, &tcl);
  std::vector<OptionTable> tables;
  for (std::size_t index = 0; index < kWidgetKinds.size(); ++index) {
    const WidgetKind& kind = kWidgetKinds.at(index);
    const std::string path = ScratchWidget(index);
    OptionTable& table = tables.emplace_back(OptionTable{kind.widget_class, {}});
    if (!tcl.Call({Word(kind.command), Word(path)}, kDatabaseFailure) ||
        !ReadOptionTable(tcl, path.c_str(), table)) {
      return false;
    }
  }
  OptionTable main_window;
  if (!ReadOptionTable(tcl, ".", main_window) ||
      !tcl.Call({Word("winfo"), Word("class"), Word(".")}, kDatabaseFailure)) {
    return false;
  }
  const std::string main_class(tcl.Result());
  for (const char* widget_class : kToplevelClasses) {
    tables.push_back({widget_class, main_window.options});
  }
  tables.push_back({main_class, main_window.options});

  // The highest priority there is: the database's own entries come at 60.
  for (const OptionPin& pin : PinsToTheDefaults(tables)) {
    if (!tcl.Call({Word("option"), Word("add"), Word(pin.pattern), Word(pin.value), Number(100)},
                  kDatabaseFailure)) {
      return false;
    }
  }
  // The main window was made before any of this, with the database's
  // values: what can still be set goes back to its default. (Its -use,
  // -screen and the like act only at its making, and can't be set again.)
  for (const OptionSpec& option : main_window.options) {
    if (!option.database_name.empty() && !IsLookOption(option.database_class)) {
      tcl.Call({Word("."), Word("configure"), Word(option.name), Word(option.default_value)}, "");
    }
  }
  return true;
}

bool KeepToSystemTclDirectories(Interpreter& tcl) {
  Tcl_Interp* interp = tcl.interp();
  Tcl_Obj* library = GlobalVariable(interp, "tcl_library");
  if (library == nullptr ||
      !tcl.Call({Word("file"), Word("dirname"), library}, "corvalet: cannot find Tcl's library")) {
    return false;
  }
  TrustedFolders trusted;
  trusted.Add(Tcl_GetString(library));
  trusted.Add(tcl.Result());
  // The user's TCLLIBPATH is the user's own, but for relative entries, which
  // would lead to wherever the program is started.
  for (Tcl_Obj* list :
       {GlobalVariable(interp, "tcl_pkgPath"), GlobalVariable(interp, "env", "TCLLIBPATH")}) {
    for (const std::string& folder : ListElements(list)) {
      trusted.Add(folder);
    }
  }

  const HeldWord kept(Tcl_NewListObj(0, nullptr), HeldWord::Kind::kPlain);
  for (const std::string& folder : ListElements(GlobalVariable(interp, "auto_path"))) {
    if (trusted.Hold(folder)) {
      Tcl_ListObjAppendElement(nullptr, kept.get(), Word(folder));
    }
  }
  if (Tcl_SetVar2Ex(interp, "auto_path", nullptr, kept.get(), TCL_GLOBAL_ONLY) == nullptr) {
    tcl.Report("corvalet: cannot set Tcl's package path");
    return false;
  }

  // Tcl sets its module path up when first asked, here, with a script it
  // loads from the package path kept above. It adds the binary's lib/ among
  // its own directories; that goes again.
  constexpr std::string_view kModulePathFailure = "corvalet: cannot set Tcl's module path";
  if (!tcl.Call({Word("::tcl::tm::path"), Word("list")}, kModulePathFailure)) {
    return false;
  }
  for (const std::string& folder : ListElements(Tcl_GetObjResult(interp))) {
    if (!trusted.Hold(folder) &&
        !tcl.Call({Word("::tcl::tm::path"), Word("remove"), Word(folder)}, kModulePathFailure)) {
      return false;
    }
  }
  return true;
}

bool WithdrawFromSend(Interpreter& tcl) {
  return tcl.Call({Word("rename"), Word("send"), Word("")}, "corvalet: cannot withdraw from send");
}

bool MarkPrimarySelectionAsSecret(Interpreter& tcl, const char* path) {
  Tcl_Interp* interp = tcl.interp();
  Tk_Window field = Tk_NameToWindow(interp, path, Tk_MainWindow(interp));
  if (field == nullptr) {
    tcl.Report("corvalet: cannot mark the selection as a password");
    return false;
  }
  Tk_CreateSelHandler(field, XA_PRIMARY, Tk_InternAtom(field, kPasswordManagerHintTarget),
                      ServePasswordManagerHint, nullptr, XA_STRING);
  return true;
}

}  // namespace corvalet
