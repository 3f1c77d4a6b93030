#include "window/defences/look_resources.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <utility>
#include <vector>

namespace corvalet {
namespace {

struct LookResource {
  std::string_view name;
  LookKind kind;
};

// Tk's options of the look, by database name and by class (a class begins
// with a capital), as the window's and the boxes' widgets list them:
// classic and themed labels, buttons, entries, frames and toplevels.
constexpr std::array<LookResource, 43> kTkLook = {{
    {"background", LookKind::kColour},
    {"foreground", LookKind::kColour},
    {"activeBackground", LookKind::kColour},
    {"activeForeground", LookKind::kColour},
    {"disabledBackground", LookKind::kColour},
    {"disabledForeground", LookKind::kColour},
    {"readonlyBackground", LookKind::kColour},
    {"highlightBackground", LookKind::kColour},
    {"highlightColor", LookKind::kColour},
    {"insertBackground", LookKind::kColour},
    {"selectBackground", LookKind::kColour},
    {"selectForeground", LookKind::kColour},
    {"frameColor", LookKind::kColour},
    {"textColor", LookKind::kColour},
    {"Background", LookKind::kColour},
    {"Foreground", LookKind::kColour},
    {"DisabledBackground", LookKind::kColour},
    {"DisabledForeground", LookKind::kColour},
    {"ReadonlyBackground", LookKind::kColour},
    {"HighlightBackground", LookKind::kColour},
    {"HighlightColor", LookKind::kColour},
    {"FrameColor", LookKind::kColour},
    {"TextColor", LookKind::kColour},
    {"font", LookKind::kFont},
    {"Font", LookKind::kFont},
    {"borderWidth", LookKind::kSize},
    {"insertBorderWidth", LookKind::kSize},
    {"selectBorderWidth", LookKind::kSize},
    {"highlightThickness", LookKind::kSize},
    {"insertWidth", LookKind::kSize},
    {"padX", LookKind::kSize},
    {"padY", LookKind::kSize},
    {"wrapLength", LookKind::kSize},
    {"BorderWidth", LookKind::kSize},
    {"HighlightThickness", LookKind::kSize},
    {"InsertWidth", LookKind::kSize},
    {"WrapLength", LookKind::kSize},
    // The class Pad holds the classic widgets' -padx and -pady, of one size
    // each, as well as the themed ones' -padding.
    {"Pad", LookKind::kSize},
    {"padding", LookKind::kPadding},
    {"relief", LookKind::kRelief},
    {"overRelief", LookKind::kRelief},
    {"Relief", LookKind::kRelief},
    {"OverRelief", LookKind::kRelief},
}};

// What desktops set for Xft, which draws Tk's fonts, and for Xcursor, which
// draws the pointer; both read them through Xlib as "Program.name".
constexpr std::array<LookResource, 9> kXlibLook = {{
    {"Xft.dpi", LookKind::kDotsPerInch},
    {"Xft.antialias", LookKind::kSwitch},
    {"Xft.autohint", LookKind::kSwitch},
    {"Xft.hinting", LookKind::kSwitch},
    {"Xft.hintstyle", LookKind::kHintStyle},
    {"Xft.rgba", LookKind::kSubpixelOrder},
    {"Xft.lcdfilter", LookKind::kLcdFilter},
    {"Xcursor.theme", LookKind::kCursorTheme},
    {"Xcursor.size", LookKind::kCursorSize},
}};

template <std::size_t N>
std::optional<LookKind> Find(const std::array<LookResource, N>& table, std::string_view name) {
  const auto* found = std::find_if(table.begin(), table.end(),
                                   [&](const LookResource& entry) { return entry.name == name; });
  if (found == table.end()) {
    return std::nullopt;
  }
  return found->kind;
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), value) != words.end();
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsNameCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '-'; }

// The words of `text`, split at runs of spaces.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
      break;
    }
    text.remove_prefix(start);
    const std::size_t end = std::min(text.find(' '), text.size());
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

// A whole number written as Tcl and Tk read it alike: no sign but for a
// minus before a non-zero number, no leading zero (Tcl would take the number
// for octal), a few digits at most.
std::optional<int> WholeNumber(std::string_view text) {
  const bool negative = text.starts_with('-');
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), IsDigit) ||
      (digits.size() > 1 && digits.front() == '0') || (negative && digits == "0")) {
    return std::nullopt;
  }
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return negative ? -value : value;
}

bool IsNumberWithin(std::string_view text, int least, int most) {
  const std::optional<int> value = WholeNumber(text);
  return value && *value >= least && *value <= most;
}

bool IsSize(std::string_view text) { return IsNumberWithin(text, 0, kLargestLookSize); }

bool IsColour(std::string_view value, const ColourNames& known) {
  if (value.starts_with('#')) {
    const std::string_view digits = value.substr(1);
    const std::size_t count = digits.size();
    return (count == 3 || count == 6 || count == 9 || count == 12) &&
           std::all_of(digits.begin(), digits.end(), IsHexDigit);
  }
  constexpr std::size_t kLongestName = 40;
  return !value.empty() && value.size() <= kLongestName && IsLetter(value.front()) &&
         std::all_of(value.begin(), value.end(),
                     [](char c) { return IsLetter(c) || IsDigit(c) || c == ' '; }) &&
         known(value);
}

// A family, a plain name that Tk can't take for anything else (an XLFD, a
// list of -options), braced where it holds spaces; then perhaps a size in
// points (or, negative, in pixels); then styles.
bool IsFont(std::string_view value) {
  constexpr std::size_t kLongestFamily = 64;
  std::string_view family;
  std::string_view rest;
  if (value.starts_with('{')) {
    const std::size_t close = value.find('}');
    if (close == std::string_view::npos) {
      return false;
    }
    family = value.substr(1, close - 1);
    rest = value.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(' ')) {
      return false;
    }
    if (!std::all_of(family.begin(), family.end(),
                     [](char c) { return IsNameCharacter(c) || c == ' '; })) {
      return false;
    }
  } else {
    family = value.substr(0, value.find(' '));
    rest = value.substr(family.size());
    if (!std::all_of(family.begin(), family.end(), IsNameCharacter)) {
      return false;
    }
  }
  if (family.empty() || family.size() > kLongestFamily || !IsLetter(family.front())) {
    return false;
  }
  const std::vector<std::string_view> words = Words(rest);
  if (!words.empty() && !IsNumberWithin(words.front(), -kLargestLookSize, kLargestLookSize)) {
    return false;
  }
  return std::all_of(words.begin() + (words.empty() ? 0 : 1), words.end(), [](std::string_view w) {
    return IsOneOf(w, {"normal", "bold", "roman", "italic", "underline", "overstrike"});
  });
}

bool IsPadding(std::string_view value) {
  const std::vector<std::string_view> sizes = Words(value);
  return !sizes.empty() && sizes.size() <= 4 && std::all_of(sizes.begin(), sizes.end(), IsSize);
}

bool IsCursorTheme(std::string_view value) {
  constexpr std::size_t kLongestTheme = 64;
  return !value.empty() && value.size() <= kLongestTheme && !value.starts_with('.') &&
         std::all_of(value.begin(), value.end(),
                     [](char c) { return IsNameCharacter(c) || c == '.' || c == '+'; });
}

// A pattern of names and classes, such as "*Entry.background": parts of
// letters, digits, "_" and "-", joined by "." or "*", perhaps after a first
// "*"; the last part is the option.
bool IsPattern(std::string_view pattern) {
  constexpr std::size_t kLongestPattern = 200;
  if (pattern.empty() || pattern.size() > kLongestPattern) {
    return false;
  }
  bool after_part = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '.' || c == '*') {
      if (i > 0 ? !after_part : c == '.') {
        return false;  // two joints in a row, or a "." with nothing before it
      }
      after_part = false;
    } else if (IsNameCharacter(c)) {
      after_part = true;
    } else {
      return false;
    }
  }
  return after_part;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    return {};
  }
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The lines of a database, with each line that ends in a backslash joined to
// the next, as Tk and Xlib read them.
std::vector<std::string> LogicalLines(std::string_view database) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < database.size(); ++i) {
    if (database[i] == '\\' && i + 1 < database.size() && database[i + 1] == '\n') {
      ++i;
    } else if (database[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += database[i];
    }
  }
  return lines;
}

// Looks each colour name up once, and no more than kMostColourNames of them.
class ColourLookUps {
 public:
  explicit ColourLookUps(const ColourNames& known) : known_(known) {}

  bool operator()(std::string_view name) {
    const std::string key(name);
    if (known_names_.contains(key)) {
      return true;
    }
    if (unknown_names_.contains(key) || looked_up_ >= kMostColourNames) {
      return false;
    }
    ++looked_up_;
    const bool known = known_(name);
    (known ? known_names_ : unknown_names_).insert(key);
    return known;
  }

 private:
  const ColourNames& known_;
  std::set<std::string> known_names_;
  std::set<std::string> unknown_names_;
  std::size_t looked_up_ = 0;
};

}  // namespace

std::optional<LookKind> LookKindOf(std::string_view pattern) {
  if (!IsPattern(pattern)) {
    return std::nullopt;
  }
  if (const std::optional<LookKind> kind = Find(kXlibLook, pattern); kind) {
    return kind;
  }
  return Find(kTkLook, pattern.substr(pattern.find_last_of(".*") + 1));
}

bool IsSoundLookValue(LookKind kind, std::string_view value, const ColourNames& known) {
  switch (kind) {
    case LookKind::kColour:
      return IsColour(value, known);
    case LookKind::kFont:
      return IsFont(value);
    case LookKind::kSize:
      return IsSize(value);
    case LookKind::kPadding:
      return IsPadding(value);
    case LookKind::kRelief:
      return IsOneOf(value, {"flat", "groove", "raised", "ridge", "solid", "sunken"});
    case LookKind::kDotsPerInch:
      return IsNumberWithin(value, kFewestDotsPerInch, kMostDotsPerInch);
    case LookKind::kSwitch:
      return IsOneOf(value, {"true", "false", "on", "off", "yes", "no", "1", "0"});
    case LookKind::kHintStyle:
      return IsOneOf(value, {"hintnone", "hintslight", "hintmedium", "hintfull"});
    case LookKind::kSubpixelOrder:
      return IsOneOf(value, {"none", "rgb", "bgr", "vrgb", "vbgr", "unknown"});
    case LookKind::kLcdFilter:
      return IsOneOf(value, {"lcdnone", "lcddefault", "lcdlight", "lcdlegacy"});
    case LookKind::kCursorTheme:
      return IsCursorTheme(value);
    case LookKind::kCursorSize:
      return IsNumberWithin(value, 8, 128);
  }
  return false;
}

std::string KeepToTheLook(std::string_view database, const ColourNames& known) {
  ColourLookUps colours(known);
  const ColourNames looked_up = std::ref(colours);
  std::string kept;
  std::size_t entries = 0;
  for (const std::string& line : LogicalLines(database)) {
    const std::string_view text = Trimmed(line);
    const std::size_t colon = text.find(':');
    if (text.starts_with('!') || text.starts_with('#') || colon == std::string_view::npos) {
      continue;
    }
    const std::string_view pattern = Trimmed(text.substr(0, colon));
    const std::string_view value = Trimmed(text.substr(colon + 1));
    const std::optional<LookKind> kind = LookKindOf(pattern);
    if (!kind || !IsSoundLookValue(*kind, value, looked_up)) {
      continue;
    }
    kept.append(pattern).append(": ").append(value).append("\n");
    if (++entries == kMostLookEntries) {
      break;
    }
  }
  return kept;
}

}  // namespace corvalet
