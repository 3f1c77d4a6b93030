// The scale the window is drawn at on a dense screen. Its widgets stand at
// fixed places, in pixels, while Tk's fonts grow with the screen's density:
// at 192 dots per inch the Generate button would hide behind its
// neighbours. So the window is drawn as at 96 dots per inch, scaled in the
// steps desktops use: the density against 96, to the nearest half, never
// under 1. At a scale of 1 every widget stands at its exact pixel.
#ifndef CORVALET_WINDOW_CORE_WINDOW_SCALE_H_
#define CORVALET_WINDOW_CORE_WINDOW_SCALE_H_

namespace corvalet {

// The density the window's places are given for, in dots per inch.
inline constexpr double kPlacesDotsPerInch = 96;

// The scale for a density of `dots_per_inch`: 1 at 96, 100 or 110; 1.5 at
// 144; 2 at 192.
double WindowScale(double dots_per_inch);

// `pixels` at `scale`, in whole pixels, to the nearest.
int Scaled(int pixels, double scale);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_CORE_WINDOW_SCALE_H_
