// Keeps the X resource database, which any client of the display can write,
// to the look of the windows (see look_resources.h for what that takes in).
// Tk reads the database when it makes the main window, inside Tk_Init: the
// root window's RESOURCE_MANAGER, or else ~/.Xdefaults; Xft and Xcursor read
// it through Xlib's XGetDefault. The program defines both of these Xlib
// functions itself, so that every reader, at every moment of the program's
// life, the main window's making included, is handed the database already
// kept to the look: nothing else of it ever reaches Tk or Xlib.
#ifndef CORVALET_WINDOW_DEFENCES_RESOURCE_DATABASE_H_
#define CORVALET_WINDOW_DEFENCES_RESOURCE_DATABASE_H_

#include <X11/Xlib.h>

namespace corvalet {

// Whether the libraries of the process reach the program's own
// XGetWindowProperty and XGetDefault, as they must for the database to be
// kept out; start-up checks it before it opens the window.
bool ResourceDatabaseIsKeptToTheLook();

// The scale the window is drawn at on `display` (see window_scale.h): from
// the density the desktop states in the database, Xft.dpi, as GNOME and KDE
// set it for a scale the user picks, else from the first screen's own.
// Where it is above 1, Xft is told to draw at exactly 96 dots per inch
// times it, so that the fonts grow as the places do.
double DrawingScale(Display* display);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_RESOURCE_DATABASE_H_
