// Keeping the X resource database to the look of the window. Any client of
// the display may write the database, and Tk reads every option that a
// widget is not given from it: among them scripts (-command, -takefocus,
// -validatecommand, ...) and variable names (-textvariable), which would run
// code in the program and read the password. The user may still set fonts and
// colours there; every other option is pinned to Tk's own default by entries
// of the highest priority, which the database's can't outrank. The options
// come from Tk's own tables, so one nobody thought of is pinned too.
#ifndef CORVALET_WINDOW_OPTION_PINS_H_
#define CORVALET_WINDOW_OPTION_PINS_H_

#include <string>
#include <string_view>
#include <vector>

namespace corvalet {

// One option of a widget, as its `configure` lists it.
struct OptionSpec {
  std::string name;            // -takefocus
  std::string database_name;   // takeFocus; empty where the database is not read
  std::string database_class;  // TakeFocus
  std::string default_value;
};

// The options of the widgets of one class.
struct OptionTable {
  std::string widget_class;  // Button
  std::vector<OptionSpec> options;
};

// An entry for the option database.
struct OptionPin {
  std::string pattern;  // *Button.takeFocus
  std::string value;

  bool operator==(const OptionPin&) const = default;
};

// Whether the option is of the look alone (a font, a colour, a border, a
// padding), which the user may set in the database.
bool IsLookOption(std::string_view database_class);

// The entries that pin every option of the tables but the look to its
// default, in the order to add them at one priority, where the later of two
// matching entries wins: first one for any widget ("*takeFocus"), with the
// default that all the tables agree on or else empty, for the widgets of a
// class no table describes; then one for each class ("*Button.takeFocus").
std::vector<OptionPin> PinsToTheDefaults(const std::vector<OptionTable>& tables);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_OPTION_PINS_H_
