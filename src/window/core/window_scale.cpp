#include "window/core/window_scale.h"

#include <algorithm>
#include <cmath>

namespace corvalet {

double WindowScale(double dots_per_inch) {
  if (!std::isfinite(dots_per_inch)) {
    return 1;
  }
  // Halves up: 1.25, which desktops call 125%, draws at 1.5.
  return std::max(1.0, std::floor(dots_per_inch / kPlacesDotsPerInch * 2 + 0.5) / 2);
}

int Scaled(int pixels, double scale) { return static_cast<int>(std::lround(pixels * scale)); }

}  // namespace corvalet
