// Keeps the X resource database, which any client of the display can write,
// to the look of the windows (see look_resources.h for what that takes in).
// Tk reads the database when it makes the main window, inside Tk_Init: the
// root window's RESOURCE_MANAGER, or else ~/.Xdefaults; Xft and Xcursor read
// it through Xlib's XGetDefault. The program stands in for both of these
// Xlib functions from the moment the process is loaded, so that every reader,
// at every moment of the program's life, the main window's making included,
// is handed the database already kept to the look: nothing else of it ever
// reaches Tk or Xlib. Where the window is scaled (drawing_scale.h), Xft.dpi
// is answered with the density it is drawn at, so that the fonts grow as the
// places do.
#ifndef CORVALET_WINDOW_DEFENCES_RESOURCE_DATABASE_H_
#define CORVALET_WINDOW_DEFENCES_RESOURCE_DATABASE_H_

namespace corvalet {

// Whether the libraries of the process reach the program's own
// XGetWindowProperty and XGetDefault, as they must for the database to be
// kept out; start-up checks it before it opens the window.
bool ResourceDatabaseIsKeptToTheLook();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_RESOURCE_DATABASE_H_
