/*
 * Builds the option-database entries that leave only fonts, colours and sizes of borders and
 * spaces to the user. IsLookOption sorts a database class into look or not by exact match against
 * a fixed list. PinsToTheDefaults walks every table, skips options the database does not read and
 * the look, and returns one entry per option name for any widget followed by one per class and
 * name, since the caller adds them at one priority where the later match wins.
 */
#include "window/option_pins.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace corvalet {

bool IsLookOption(std::string_view database_class) {
  // Colours (Tk files -activebackground under Foreground, ttk's label's under
  // FrameColor and TextColor), fonts, and the sizes of borders and spaces.
  constexpr std::array<std::string_view, 17> kLook = {"Background",
                                                      "Foreground",
                                                      "FrameColor",
                                                      "TextColor",
                                                      "DisabledBackground",
                                                      "DisabledForeground",
                                                      "ReadonlyBackground",
                                                      "HighlightBackground",
                                                      "HighlightColor",
                                                      "Font",
                                                      "BorderWidth",
                                                      "HighlightThickness",
                                                      "Relief",
                                                      "OverRelief",
                                                      "Pad",
                                                      "WrapLength",
                                                      "InsertWidth"};
  return std::find(kLook.begin(), kLook.end(), database_class) != kLook.end();
}

std::vector<OptionPin> PinsToTheDefaults(const std::vector<OptionTable>& tables) {
  // The default of each option name, while every table agrees on it.
  std::map<std::string, std::optional<std::string>> any_widget;
  std::vector<OptionPin> by_class;
  for (const OptionTable& table : tables) {
    for (const OptionSpec& option : table.options) {
      if (option.database_name.empty() || IsLookOption(option.database_class)) {
        continue;
      }
      // The first table to name an option sets its common default; a later table with a different
      // default empties it for good. For example, two tables giving takeFocus "" keep "", but a
      // third giving "0" leaves nothing.
      const auto [common, first] = any_widget.emplace(option.database_name, option.default_value);
      if (!first && common->second != option.default_value) {
        common->second.reset();
      }
      by_class.push_back(
          {"*" + table.widget_class + "." + option.database_name, option.default_value});
    }
  }
  std::vector<OptionPin> pins;
  pins.reserve(any_widget.size() + by_class.size());
  for (const auto& [name, value] : any_widget) {
    // Where the tables disagree, any widget gets the empty value.
    pins.push_back({"*" + name, value.value_or("")});
  }
  // Class entries come after, so they outrank the entry for any widget.
  pins.insert(pins.end(), by_class.begin(), by_class.end());
  return pins;
}

}  // namespace corvalet
