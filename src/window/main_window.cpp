// Start-up from Tcl to the event loop, and the window's widgets and commands.
#include "window/main_window.h"

#include <tcl.h>
#include <tk.h>

#include <exception>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "generation/random_source.h"
#include "window/actions.h"
#include "window/bounded_paste.h"
#include "window/forged_input.h"
#include "window/interpreter.h"
#include "window/primary_hint.h"
#include "window/resource_database.h"
#include "window/script_folders.h"
#include "window/send_command.h"
#include "window/served_copies.h"
#include "window/standard_streams.h"
#include "window/tk_clipboard.h"
#include "window/tk_operations.h"
#include "window/window_icon.h"
#include "window/window_operations.h"

namespace corvalet {
namespace {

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

void CreateActionCommand(Interpreter& tcl, ActionCommand& command) {
  Tcl_CreateObjCommand(tcl.interp(), command.name, RunAction, &command, nullptr);
}

// The window manager's close button. While a message box is open it holds
// Tk's grab, and the main window takes no input, this included; otherwise the
// window closes and the event loop ends.
constexpr const char* kCloseCommand = "::corvalet::Close";

int CloseWindow(ClientData tcl_data, Tcl_Interp* /*interp*/, int /*objc*/,
                Tcl_Obj* const /*objv*/[]) {  // NOLINT(*-avoid-c-arrays): Tcl's signature
  Interpreter& tcl = *static_cast<Interpreter*>(tcl_data);
  if (tcl.Call({Word("grab"), Word("current"), Word(".")}) && tcl.Result().empty()) {
    tcl.Call({Word("destroy"), Word(".")});
  }
  return TCL_OK;
}

constexpr std::string_view kCredit = "Made by the Corvalet developers";
constexpr std::string_view kIndication =
    "Indicate the number of characters you want in your password.";

// Creates a widget, then places it with its top-left corner at (x, y).
bool CreateAndPlace(Interpreter& tcl, const std::vector<Tcl_Obj*>& creation, const char* path,
                    int x, int y) {
  return tcl.Call(creation) &&
         tcl.Call({Word("place"), Word(path), Word("-x"), Number(x), Word("-y"), Number(y)});
}

// What a widget is not given comes from the resource database, which holds
// only the look by then (see resource_database.h): the user's own fonts and
// colours.

bool CreateLabel(Interpreter& tcl, const char* path, std::string_view text, int font_size,
                 std::initializer_list<Tcl_Obj*> look, int x, int y) {
  std::vector<Tcl_Obj*> creation = {Word("label"), Word(path), Word("-text"), TextWord(text)};
  creation.insert(creation.end(), {Word("-font"), List({Word("Helvetica"), Number(font_size)})});
  creation.insert(creation.end(), look.begin(), look.end());
  return CreateAndPlace(tcl, creation, path, x, y);
}

bool CreateButton(Interpreter& tcl, const char* path, std::string_view text,
                  const ActionCommand& command, int x, int y) {
  return CreateAndPlace(
      tcl,
      {Word("button"), Word(path), Word("-text"), Word(text), Word("-command"), Word(command.name)},
      path, x, y);
}

bool CreateEntry(Interpreter& tcl, const char* path, int width, int x, int y) {
  return CreateAndPlace(
      tcl,
      {Word("entry"), Word(path), Word("-borderwidth"), Number(2), Word("-width"), Number(width)},
      path, x, y);
}

bool CreateWidgets(Interpreter& tcl) {
  return CreateLabel(tcl, ".creditLabel", kCredit, 6, {Word("-foreground"), Word("grey")}, 0, 0) &&
         CreateButton(tcl, ".generateButton", "Generate", generate_command, 165, 90) &&
         CreateButton(tcl, ".clearButton", "Clear", clear_command, 120, 90) &&
         CreateButton(tcl, ".copyButton", "Copy", copy_command, 230, 90) &&
         CreateLabel(tcl, ".indicationLabel", kIndication, 10, {}, 10, 20) &&
         CreateEntry(tcl, ".maxNumberEntry", 4, 180, 50) &&
         CreateEntry(tcl, ".passwordOutput", 30, 100, 130);
}

// Failure ends start-up with its report, and the interpreter with it.
int Fail(Interpreter& tcl, const char* report = nullptr) {
  if (report != nullptr) {
    tcl.Report(report);
  }
  Tcl_DeleteInterp(tcl.interp());
  return 1;
}

}  // namespace

int RunMainWindow(const char* program_path) {
  StandardStreams streams;
  IgnoreRelativeLibraryFolders();
  Tcl_FindExecutable(program_path);
  Interpreter tcl(Tcl_CreateInterp(), streams);
  Tcl_Interp* interp = tcl.interp();

  // Tk names the application, and the window's class, after argv0; no
  // arguments are handed to Tk to parse.
  Tcl_SetVar(interp, "argv0", "corvalet", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "argv", "", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "argc", "0", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "tcl_interactive", "0", TCL_GLOBAL_ONLY);

  // Tcl, kept to its own folders before it loads anything.
  if (Tcl_Init(interp) != TCL_OK) {
    return Fail(tcl, "corvalet: cannot start Tcl");
  }
  if (!KeepToSystemTclDirectories(tcl)) {
    return Fail(tcl);
  }
  // Tk, which makes the main window from a resource database already kept
  // to the look, and the defences that stand before any other widget exists.
  if (!ResourceDatabaseIsKeptToTheLook()) {
    streams.ReportError("corvalet: cannot keep the resource database out");
    return Fail(tcl);
  }
  if (Tk_Init(interp) != TCL_OK) {
    return Fail(tcl, "corvalet: cannot open the window");
  }
  if (!WithdrawFromSend(tcl)) {
    return Fail(tcl);
  }
  IgnoreForgedInput();
  KeepPastesBounded(tcl);
  WipeWhatServingLeaves();

  // The window: its commands, its seven widgets, its title, icon and size.
  CreateActionCommand(tcl, generate_command);
  CreateActionCommand(tcl, clear_command);
  CreateActionCommand(tcl, copy_command);
  Tcl_CreateObjCommand(interp, kCloseCommand, CloseWindow, &tcl, nullptr);
  if (!CreateWidgets(tcl) || !MarkPrimarySelectionAsSecret(tcl, ".passwordOutput") ||
      !tcl.Call({Word("wm"), Word("title"), Word("."), Word("Corvalet")}) ||
      !tcl.Call({Word("wm"), Word("protocol"), Word("."), Word("WM_DELETE_WINDOW"),
                 Word(kCloseCommand)})) {
    return Fail(tcl);
  }
  SetIcon(tcl);
  tcl.Call({Word("wm"), Word("geometry"), Word("."), Word("383x180")});

  // What the actions work on, and the event loop.
  TkEntry max_number_entry(tcl, ".maxNumberEntry");
  TkEntry password_output(tcl, ".passwordOutput");
  TkMessageBox message_box(tcl);
  TkClipboard clipboard(tcl);
  if (!clipboard.TakeOverEntryCopies()) {
    return Fail(tcl);
  }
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
