// The window's icon, read from "icon.ico" in the working directory and
// offered to the window manager in every size the file holds.
#ifndef CORVALET_WINDOW_DEFENCES_WINDOW_ICON_H_
#define CORVALET_WINDOW_DEFENCES_WINDOW_ICON_H_

#include "window/tk/interpreter.h"

namespace corvalet {

// Reads the icon file (see bounded_file.h) and its images (icon_images.h),
// and sets them as the icon of every toplevel. A missing or unreadable icon
// is reported in one line, and the window goes on without one.
void SetIcon(Interpreter& tcl);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_WINDOW_ICON_H_
