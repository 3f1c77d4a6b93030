// The scale the window is drawn at on its display (window_scale.h has the
// steps): from the density the desktop states for its fonts, Xft.dpi, as
// GNOME and KDE set it for the scale the user picks, else from the first
// screen's own size.
#ifndef CORVALET_WINDOW_TK_DRAWING_SCALE_H_
#define CORVALET_WINDOW_TK_DRAWING_SCALE_H_

#include <X11/Xlib.h>

namespace corvalet {

// The scale on `display` for a stated density of `dots_per_inch`, a whole
// number; from the screen's own where none is stated (nullptr).
double ScaleFor(Display* display, const char* dots_per_inch);

// The scale on `display`, for the density the resource database states, as
// Xlib hands it to every reader. (Where the window is scaled, that is the
// density it is drawn at, which gives the same scale again.)
double DrawingScale(Display* display);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_TK_DRAWING_SCALE_H_
