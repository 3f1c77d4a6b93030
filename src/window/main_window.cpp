// Start-up from Tcl to the event loop, and the window's widgets and commands.
//
// The ladder below is every rung of start-up, each defence before what it
// guards. Six functions of the libraries' own are stood in for before the
// first rung, from the moment the process is loaded: the program exports its
// own XGetWindowProperty and XGetDefault (defences/resource_database.h: the
// resource database kept to the look), and XFree, TclpAlloc, TclpFree and
// TclpRealloc (defences/freed_memory.h: what the libraries free is wiped),
// and the dynamic loader binds every library's calls to them. The ladder
// checks that they are reached before it goes on.
#include "window/main_window.h"

#include <tcl.h>
#include <tk.h>

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "generation/locked_pool.h"
#include "generation/random_source.h"
#include "window/accessibility/accessibility.h"
#include "window/accessibility_module_path.h"
#include "window/actions.h"
#include "window/core/window_operations.h"
#include "window/core/window_scale.h"
#include "window/defences/bounded_paste.h"
#include "window/defences/bounded_requests.h"
#include "window/defences/forged_input.h"
#include "window/defences/freed_memory.h"
#include "window/defences/primary_hint.h"
#include "window/defences/resource_database.h"
#include "window/defences/sandbox.h"
#include "window/defences/script_folders.h"
#include "window/defences/send_command.h"
#include "window/defences/served_copies.h"
#include "window/defences/window_icon.h"
#include "window/defences/working_directory.h"
#include "window/tk/drawing_scale.h"
#include "window/tk/interpreter.h"
#include "window/tk/standard_streams.h"
#include "window/tk/tk_clipboard.h"
#include "window/tk/tk_operations.h"
#include "window/tk/widget_paths.h"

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
  if (!tcl.Call({Word("grab"), Word("current"), Word(".")}) || !tcl.Result().empty()) {
    return TCL_OK;
  }
  // A paste still coming in is given up first: the window is hidden now,
  // and goes once Tk is done with the paste (see bounded_paste.h).
  const auto destroy = [&tcl] { tcl.Call({Word("destroy"), Word(".")}); };
  if (DeferUntilThePasteEnds(destroy)) {
    tcl.Call({Word("wm"), Word("withdraw"), Word(".")});
  } else {
    destroy();
  }
  return TCL_OK;
}

constexpr std::string_view kCredit = "Made by the Corvalet developers";
constexpr std::string_view kIndication =
    "Indicate the number of characters you want in your password.";

// The window's widgets, made and placed at the scale the window is drawn at.
class Widgets {
 public:
  Widgets(Interpreter& tcl, double scale) : tcl_(tcl), scale_(scale) {}

  bool Create() {
    return Label(kCreditLabel, kCredit, 6, {Word("-foreground"), Word("grey")}, 0, 0) &&
           Button(kGenerateButton, "Generate", generate_command, 165, 90) &&
           Button(kClearButton, "Clear", clear_command, 120, 90) &&
           Button(kCopyButton, "Copy", copy_command, 230, 90) &&
           Label(kIndicationLabel, kIndication, 10, {}, 10, 20) &&
           Entry(kMaxNumberEntry, 4, 180, 50) && Entry(kPasswordOutput, 30, 100, 130);
  }

  // The window's size, 383 by 180 pixels at a scale of 1.
  [[nodiscard]] std::string Geometry() const {
    return std::to_string(Scaled(383, scale_)) + "x" + std::to_string(Scaled(180, scale_));
  }

 private:
  // Makes a widget, then places it with its top-left corner at (x, y).
  bool CreateAndPlace(const std::vector<Tcl_Obj*>& creation, const char* path, int x, int y) {
    return tcl_.Call(creation) &&
           tcl_.Call({Word("place"), Word(path), Word("-x"), Number(Scaled(x, scale_)), Word("-y"),
                      Number(Scaled(y, scale_))});
  }

  // What a widget is not given comes from the resource database, which holds
  // only the look by then (see resource_database.h): the user's own fonts
  // and colours. Fonts are in points, which Tk's scaling grows.
  bool Label(const char* path, std::string_view text, int font_size,
             std::initializer_list<Tcl_Obj*> look, int x, int y) {
    std::vector<Tcl_Obj*> creation = {Word("label"), Word(path), Word("-text"), TextWord(text)};
    creation.insert(creation.end(), {Word("-font"), List({Word("Helvetica"), Number(font_size)})});
    creation.insert(creation.end(), look.begin(), look.end());
    return CreateAndPlace(creation, path, x, y);
  }

  bool Button(const char* path, std::string_view text, const ActionCommand& command, int x, int y) {
    return CreateAndPlace({Word("button"), Word(path), Word("-text"), Word(text), Word("-command"),
                           Word(command.name)},
                          path, x, y);
  }

  bool Entry(const char* path, int width, int x, int y) {
    return CreateAndPlace({Word("entry"), Word(path), Word("-borderwidth"),
                           Number(Scaled(2, scale_)), Word("-width"), Number(width)},
                          path, x, y);
  }

  Interpreter& tcl_;
  double scale_;
};

// Draws the window at `scale`: Tk's scaling, by which it turns points into
// pixels, as at 96 dots per inch times the scale, as Xft is told (see
// resource_database.h). At a scale of 1 it is left as Tk found it.
bool SetScale(Interpreter& tcl, double scale) {
  constexpr double kPointsPerInch = 72;
  return scale == 1 || tcl.Call({Word("tk"), Word("scaling"),
                                 Number(kPlacesDotsPerInch * scale / kPointsPerInch)});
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
  // First of all, the one file the working directory serves and the
  // program's own path; then the working directory is left, before any
  // library opens a file.
  IconImages icon = ReadWindowIcon();
  const std::string program = ProgramPath(program_path);
  if (!LeaveWorkingDirectory()) {
    streams.ReportError("corvalet: cannot leave the working directory");
    return 1;
  }
  // Before any password exists: memory out of swap for it, and no planted
  // file for Tcl, Tk or the libraries beneath.
  if (!LockedPoolIsLocked()) {
    streams.ReportError("corvalet: cannot lock the memory passwords are kept in out of swap");
  }
  KeepLibraryPathsAbsolute();
  Tcl_FindExecutable(program.c_str());
  Interpreter tcl(Tcl_CreateInterp(), streams);
  Tcl_Interp* interp = tcl.interp();

  // Tk names the application, and the window's class, after argv0; no
  // arguments are handed to Tk to parse.
  Tcl_SetVar(interp, "argv0", "corvalet", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "argv", "", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "argc", "0", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "tcl_interactive", "0", TCL_GLOBAL_ONLY);

  // Tcl, wiping what it frees, kept to its own folders before it loads
  // anything.
  if (!FreedMemoryIsWiped()) {
    streams.ReportError("corvalet: cannot wipe what Tcl frees");
    return Fail(tcl);
  }
  if (Tcl_Init(interp) != TCL_OK) {
    return Fail(tcl, "corvalet: cannot start Tcl");
  }
  if (!KeepToSystemTclDirectories(tcl)) {
    return Fail(tcl);
  }
  // Tk, which makes the main window from a resource database already kept
  // to the look, and the defences that stand before any other widget exists.
  KeepInputMethodsLocal();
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
  KeepSelectionRequestsBounded();
  WipeWhatServingLeaves();

  // The window: its scale, its commands, its seven widgets, its title, icon
  // and size.
  const double scale = DrawingScale(Tk_Display(Tk_MainWindow(interp)));
  Widgets widgets(tcl, scale);
  CreateActionCommand(tcl, generate_command);
  CreateActionCommand(tcl, clear_command);
  CreateActionCommand(tcl, copy_command);
  Tcl_CreateObjCommand(interp, kCloseCommand, CloseWindow, &tcl, nullptr);
  if (!SetScale(tcl, scale) || !widgets.Create() ||
      !MarkPrimarySelectionAsSecret(tcl, kPasswordOutput) ||
      !tcl.Call({Word("wm"), Word("title"), Word("."), Word("Corvalet")}) ||
      !tcl.Call({Word("wm"), Word("protocol"), Word("."), Word("WM_DELETE_WINDOW"),
                 Word(kCloseCommand)})) {
    return Fail(tcl);
  }
  SetIcon(tcl, icon);
  icon = {};  // Tk holds the photos now
  tcl.Call({Word("wm"), Word("geometry"), Word("."), Word(widgets.Geometry())});

  // The sandbox, now that start-up has what it needed from the system: the
  // X connection open, Tcl's and Tk's scripts loaded, the icon read.
  EnterSandbox(streams);

  // What the actions work on.
  TkEntry max_number_entry(tcl, kMaxNumberEntry);
  TkEntry password_output(tcl, kPasswordOutput);
  TkMessageBox message_box(tcl);
  TkClipboard clipboard(tcl);
  if (!clipboard.TakeOverEntryCopies()) {
    return Fail(tcl);
  }
  SystemRandomSource random_source;
  ActionContext context{max_number_entry, password_output, message_box,
                        clipboard,        streams,         random_source};
  ConnectActions(&context);

  // Screen readers, if the session has one; then the event loop.
  OfferToScreenReaders(tcl, kAccessibilityModule);
  Tk_MainLoop();

  ConnectActions(nullptr);
  Tcl_DeleteInterp(interp);
  return 0;
}

}  // namespace corvalet
