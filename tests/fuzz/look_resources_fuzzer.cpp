// Fuzzes the filter of the X resource database against Xlib's own reader of
// it: what the filter keeps is exactly what XrmGetStringDatabase reads of
// the kept text, entry for entry and value for value, nothing more and
// nothing less; and nothing kept is outside the look, as the rule has it
// (written here in its own words, not from the filter's tables): colours,
// fonts, sizes of borders and spaces, reliefs, and Xft's and Xcursor's
// settings, each with a value of a bounded size and no Tcl in it. The X
// server that knows colour names is a stand-in that knows those of odd
// length, and tells how often it was asked.

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "window/defences/look_resources.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

using Entries = std::map<std::string, std::string>;  // pattern: value

// Rebuilds each entry's pattern from Xlib's bindings and quarks (the signature is
// Xlib's).
Bool Gather(XrmDatabase* /*db*/, XrmBindingList bindings,  // NOLINT(*-non-const-parameter)
            XrmQuarkList quarks, XrmRepresentation* /*type*/, XrmValue* value, XPointer closure) {
  std::string pattern;
  for (int i = 0; quarks[i] != NULLQUARK; ++i) {
    if (bindings[i] == XrmBindLoosely) {
      pattern += '*';
    } else if (i > 0) {
      pattern += '.';
    }
    pattern += XrmQuarkToString(quarks[i]);
  }
  // The value as Xlib holds it, with its closing NUL.
  Check(value->size > 0 && value->addr[value->size - 1] == '\0');
  (*reinterpret_cast<Entries*>(closure))[pattern] = std::string(value->addr, value->size - 1);
  return False;  // and on to the next
}

// What Xlib reads of `text`.
Entries XlibReads(const std::string& text) {
  Entries entries;
  XrmDatabase db = XrmGetStringDatabase(text.c_str());
  if (db != nullptr) {
    XrmQuark none = NULLQUARK;
    XrmEnumerateDatabase(db, &none, &none, XrmEnumAllLevels, Gather,
                         reinterpret_cast<XPointer>(&entries));
    XrmDestroyDatabase(db);
  }
  return entries;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower;
}

// The whole numbers written in `value`, by magnitude.
std::vector<long> Numbers(std::string_view value) {
  std::vector<long> numbers;
  for (std::size_t i = 0; i < value.size();) {
    if (std::isdigit(static_cast<unsigned char>(value[i])) == 0) {
      ++i;
      continue;
    }
    long number = 0;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])) != 0; ++i) {
      number = std::min(number * 10 + (value[i] - '0'), 1L << 40U);
    }
    numbers.push_back(number);
  }
  return numbers;
}

bool EndsWithAnyOf(const std::string& name, std::initializer_list<std::string_view> endings) {
  return std::ranges::any_of(endings,
                             [&](std::string_view ending) { return name.ends_with(ending); });
}

bool AllOf(std::string_view value, std::string_view characters) {
  return value.find_first_not_of(characters) == std::string_view::npos;
}

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The rule: an entry is of the look when its option is a colour, a font, the
// size of a border or a space, or a relief, or when it is one of the
// settings of Xft (which draws the fonts) or of Xcursor (the pointer); its
// value is plainly sound when it holds nothing Tcl would run or substitute,
// names no file, and its sizes are those of a small window.
void CheckOfTheLook(const std::string& pattern, const std::string& value) {
  Check(!value.empty() && value.front() != ' ' && value.back() != ' ');
  Check(value.find_first_of("[]$;\\\"@/") == std::string::npos);
  for (const char c : value) {
    Check(c >= ' ' && c <= '~');
  }
  const std::vector<long> numbers = Numbers(value);
  const auto all_within = [&](long most) {
    for (const long number : numbers) {
      Check(number <= most);
    }
  };
  const std::size_t joint = pattern.find_last_of(".*");
  const std::string option =
      Lower(joint == std::string::npos ? pattern : pattern.substr(joint + 1));
  const bool tk_look = EndsWithAnyOf(
      option, {"background", "foreground", "color", "font", "borderwidth", "insertwidth",
               "thickness", "pad", "padx", "pady", "padding", "relief", "wraplength"});
  if (!tk_look) {
    // Then one of Xft's and Xcursor's own settings, under those programs'
    // names: a density or a size, or a word, or a theme's name that is no
    // path.
    Check((pattern.starts_with("Xft.") || pattern.starts_with("Xcursor.")) &&
          joint == pattern.find('.'));
    if (pattern == "Xft.dpi" || pattern == "Xcursor.size") {
      Check(AllOf(value, kDigits));
      all_within(pattern == "Xft.dpi" ? 4 * 96 : 128);
    } else {
      Check(!value.starts_with('.') &&
            AllOf(value, std::string(kLetters) + std::string(kDigits) + "_-.+"));
    }
    return;
  }
  if (EndsWithAnyOf(option, {"background", "foreground", "color"})) {
    // #rgb in hex digits, or a name the server knows.
    Check(value.starts_with('#')
              ? AllOf(value.substr(1), "0123456789abcdefABCDEF")
              : AllOf(value, std::string(kLetters) + std::string(kDigits) + " "));
  } else if (option.ends_with("font")) {
    // A family (no list of options, no XLFD), and after it a size in
    // points or pixels, and styles.
    Check(!value.starts_with('-'));
    const std::size_t family_end = value.starts_with('{') ? value.find('}') : value.find(' ');
    std::string_view rest(value);
    rest.remove_prefix(std::min(family_end, value.size()));
    rest.remove_prefix(rest.starts_with('}') ? 1 : 0);
    for (const long number : Numbers(rest)) {
      Check(number <= corvalet::kLargestLookSize);
    }
    Check(AllOf(rest, std::string(kLetters) + std::string(kDigits) + " -"));
  } else if (EndsWithAnyOf(option, {"borderwidth", "insertwidth", "thickness", "pad", "padx",
                                    "pady", "padding", "wraplength"})) {
    Check(AllOf(value, std::string(kDigits) + " "));
    all_within(corvalet::kLargestLookSize);
  } else {
    Check(AllOf(value, kLetters));  // a relief
  }
}

// The database's lines as Xlib joins them: a backslash before a newline
// takes both out.
std::string Joined(std::string_view database) {
  std::string joined;
  for (std::size_t i = 0; i < database.size(); ++i) {
    if (database.substr(i, 2) == "\\\n") {
      ++i;
    } else {
      joined += database[i];
    }
  }
  return joined;
}

}  // namespace

// Xlib's quark table compares a new name with a stored one by memcmp over
// the new name's length, though the stored one may be shorter: the bytes
// differ at the stored name's end, where memcmp stops, but AddressSanitizer
// by default takes every memcmp to read all it is given, and sees a read
// past the table's block. It is told to look only as far as memcmp does.
extern "C" const char* __asan_default_options() {  // NOLINT(*-reserved-identifier): ASan's
  return "strict_memcmp=0";
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  XrmInitialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view database(reinterpret_cast<const char*>(data), size);
  std::set<std::string> asked;
  std::size_t questions = 0;
  const corvalet::ColourNames known = [&](std::string_view name) {
    ++questions;
    asked.emplace(name);
    return name.size() % 2 == 1;
  };
  const std::string kept = corvalet::KeepToTheLook(database, known);

  // Each colour name is asked once, and only so many of them.
  Check(questions == asked.size() && questions <= corvalet::kMostColourNames);

  // The kept text: whole lines of "pattern: value", so many at most.
  Check(kept.empty() || kept.back() == '\n');
  const std::string joined = Joined(database);
  Entries lines;
  std::size_t count = 0;
  for (std::size_t start = 0; start < kept.size(); ++count) {
    const std::size_t end = kept.find('\n', start);
    const std::string line = kept.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = line.find(": ");
    Check(colon != std::string::npos && colon > 0);
    const std::string pattern = line.substr(0, colon);
    const std::string value = line.substr(colon + 2);
    CheckOfTheLook(pattern, value);
    // Taken from the database, not made up: both parts are in it.
    Check(joined.find(pattern) != std::string::npos && joined.find(value) != std::string::npos);
    lines[pattern] = value;  // a later entry for the same pattern wins, as in Xlib
  }
  Check(count <= corvalet::kMostLookEntries);

  // Xlib reads the kept text as just those entries.
  Check(XlibReads(kept) == lines);
  return 0;
}
