// The window's icon, read from "icon.ico" in the working directory and
// offered to the window manager in every size the file holds. The file is
// read, and its images made, first of all at start-up, before the working
// directory is left (see working_directory.h); they are set as the icon
// once the window's widgets are made.
#ifndef CORVALET_WINDOW_DEFENCES_WINDOW_ICON_H_
#define CORVALET_WINDOW_DEFENCES_WINDOW_ICON_H_

#include "window/defences/icon_images.h"
#include "window/tk/interpreter.h"

namespace corvalet {

// Reads the icon file of the working directory (see bounded_file.h) and its
// images (icon_images.h); when none can be shown, the problem, which starts
// with the file's name.
IconImages ReadWindowIcon();

// Sets the images of `icon` as the icon of every toplevel. An icon with none
// is reported in one line, and the window goes on without one.
void SetIcon(Interpreter& tcl, const IconImages& icon);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_WINDOW_ICON_H_
