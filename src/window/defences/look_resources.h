// Which entries of the X resource database the program takes: those of the
// look alone, each with a value that every widget it reaches can draw. Any
// client of the display may write the database, and Tk takes every option a
// widget is not given from it, scripts and variable names among them, while a
// size or a font out of all measure ends or stalls the window. So the
// database's text is kept to colours, fonts, sizes of borders and spaces, and
// reliefs, by option name or class, and to the font and cursor settings that
// desktops give Xft and Xcursor; everything else, and every value that is not
// plainly sound, is left out before Tk or Xlib reads a line of it.
#ifndef CORVALET_WINDOW_DEFENCES_LOOK_RESOURCES_H_
#define CORVALET_WINDOW_DEFENCES_LOOK_RESOURCES_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvalet {

// The largest size of the look, in pixels or points: borders, highlights,
// spaces, wrap lengths and fonts. Ample for a window of 383 by 180 pixels.
inline constexpr int kLargestLookSize = 40;
// The densities a desktop may state for fonts (Xft.dpi), in dots per inch:
// from 96, the X default, to four times that.
inline constexpr int kFewestDotsPerInch = 96;
inline constexpr int kMostDotsPerInch = 384;
// How much of a database is taken: entries kept, and distinct colour names
// looked up (each costs a round trip to the X server).
inline constexpr std::size_t kMostLookEntries = 512;
inline constexpr std::size_t kMostColourNames = 64;

// What a value of the look may be.
enum class LookKind {
  kColour,         // #rgb, #rrggbb, ... or a colour name the X server knows
  kFont,           // family ?size? ?style...?, the family a plain name
  kSize,           // whole pixels, 0 to kLargestLookSize
  kPadding,        // one to four sizes
  kRelief,         // flat, groove, raised, ridge, solid or sunken
  kDotsPerInch,    // kFewestDotsPerInch to kMostDotsPerInch
  kSwitch,         // true, false, on, off, yes, no, 1 or 0
  kHintStyle,      // hintnone, hintslight, hintmedium or hintfull
  kSubpixelOrder,  // none, rgb, bgr, vrgb, vbgr or unknown
  kLcdFilter,      // lcdnone, lcddefault, lcdlight or lcdlegacy
  kCursorTheme,    // a theme's name: no "/", not beginning with "."
  kCursorSize,     // 8 to 128 pixels
};

// The kind of value the entry `pattern` (such as "*Entry.background" or
// "Xft.dpi") sets, when it is of the look; nothing otherwise. A Tk option is
// known by the last part of the pattern, its name or its class; Xft's and
// Xcursor's settings only as those programs' own, "Xft.dpi".
std::optional<LookKind> LookKindOf(std::string_view pattern);

// Tells whether the X server knows a colour by this name.
using ColourNames = std::function<bool(std::string_view name)>;

// Whether `value` is a sound value of `kind`.
bool IsSoundLookValue(LookKind kind, std::string_view value, const ColourNames& known);

// The entries of `database`, the text of an X resource database, that set the
// look with a sound value, one "pattern: value" a line, in their order; at
// most kMostLookEntries of them.
std::string KeepToTheLook(std::string_view database, const ColourNames& known);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_LOOK_RESOURCES_H_
