// Pinning the resource database to the look: Tk's option tables read, and the
// pins added at the highest priority.
#include "window/resource_database.h"

#include <tcl.h>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "window/option_pins.h"

namespace corvalet {
namespace {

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

}  // namespace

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

}  // namespace corvalet
