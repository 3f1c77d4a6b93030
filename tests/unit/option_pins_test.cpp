#include "window/option_pins.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvalet {
namespace {

// Two kinds of widget as Tk's tables list them, cut short.
const std::vector<OptionTable> kTables = {
    // NOLINT(cert-err58-cpp): a test's table
    {"Label",
     {{"-takefocus", "takeFocus", "TakeFocus", "0"},
      {"-textvariable", "textVariable", "Variable", ""},
      {"-font", "font", "Font", "TkDefaultFont"},
      {"-background", "background", "Background", "#d9d9d9"},
      {"-cursor", "cursor", "Cursor", ""}}},
    {"TButton",
     {{"-takefocus", "takeFocus", "TakeFocus", "ttk::takefocus"},
      {"-command", "command", "Command", ""},
      {"-textvariable", "textVariable", "Variable", ""},
      {"-padding", "padding", "Pad", ""},
      {"-class", "", "", ""}}},
};

TEST(OptionPinsTest, PinEverythingButTheLookForAnyWidgetFirstThenForEachClass) {
  const std::vector<OptionPin> expected = {
      // For a widget of any other class: the default every table agrees on,
      // and where they differ an empty value: no script, no variable.
      {"*command", ""},
      {"*cursor", ""},
      {"*takeFocus", ""},
      {"*textVariable", ""},
      // Then each class's own defaults, which win, being added later.
      {"*Label.takeFocus", "0"},
      {"*Label.textVariable", ""},
      {"*Label.cursor", ""},
      {"*TButton.takeFocus", "ttk::takefocus"},
      {"*TButton.command", ""},
      {"*TButton.textVariable", ""},
  };
  EXPECT_EQ(PinsToTheDefaults(kTables), expected);
}

TEST(OptionPinsTest, TheLookIsColoursFontsBordersAndSpaces) {
  for (const char* look : {"Background", "Foreground", "FrameColor", "HighlightColor", "Font",
                           "BorderWidth", "Relief", "Pad", "WrapLength"}) {
    EXPECT_TRUE(IsLookOption(look)) << look;
  }
  for (const char* other : {"TakeFocus", "Command", "ScrollCommand", "ValidateCommand", "Variable",
                            "Validate", "Cursor", "Bitmap", "Image", "Use", "Screen", "Class",
                            "State", "Style", "", "font", "Fonts"}) {
    EXPECT_FALSE(IsLookOption(other)) << other;
  }
}

}  // namespace
}  // namespace corvalet
