// The window's scale, from the density stated or the screen's size.
#include "window/tk/drawing_scale.h"

#include <cstdlib>

#include "window/core/window_scale.h"

namespace corvalet {
namespace {

// The first screen's density, from its size in pixels and millimetres.
double ScreenDotsPerInch(Display* display) {
  constexpr double kMillimetresPerInch = 25.4;
  const int screen = DefaultScreen(display);
  const int millimetres = DisplayWidthMM(display, screen);
  return millimetres > 0 ? DisplayWidth(display, screen) * kMillimetresPerInch / millimetres
                         : kPlacesDotsPerInch;
}

}  // namespace

double ScaleFor(Display* display, const char* dots_per_inch) {
  return WindowScale(dots_per_inch != nullptr ? std::strtod(dots_per_inch, nullptr)
                                              : ScreenDotsPerInch(display));
}

double DrawingScale(Display* display) {
  return ScaleFor(display, XGetDefault(display, "Xft", "dpi"));
}

}  // namespace corvalet
