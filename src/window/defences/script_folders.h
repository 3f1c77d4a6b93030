// Keeps planted files out of the program: the folders Tcl and Tk load their
// own scripts, packages, modules and auto-loaded commands from are cut to
// theirs and to the absolute folders the user names, and so are the paths
// by which the libraries beneath find their files, so that nothing beside
// the binary or in the working directory is ever read. Which paths are
// trusted is trusted_folders.h's.
#ifndef CORVALET_WINDOW_DEFENCES_SCRIPT_FOLDERS_H_
#define CORVALET_WINDOW_DEFENCES_SCRIPT_FOLDERS_H_

#include "window/tk/interpreter.h"

namespace corvalet {

// The environment names where the program's libraries read their files:
// TCL_LIBRARY and TK_LIBRARY the folders of Tcl's and Tk's own start-up
// scripts, FONTCONFIG_PATH and FONTCONFIG_FILE fontconfig's configuration,
// XCURSOR_PATH the cursor themes, XLOCALEDIR Xlib's locale data and
// XCOMPOSEFILE its compose sequences. An empty or relative one would have
// them read from the working directory: a planted init.tcl or tk.tcl run, a
// font grown past any bound, keys turned into others. Such a path is dropped
// from the environment, or from its list, so that the system's own files are
// found; an absolute one stays the user's choice. Runs first of all, before
// any library reads one.
void KeepLibraryPathsAbsolute();

// Tcl's start-up scripts look for packages, modules and auto-loaded commands
// in lib/ beside the folder of the binary as well as in Tcl's own
// directories; a build in a shared folder would load whatever was planted
// there. Keeps only the package and module paths that lie in Tcl's own
// directories (its library, the folder that holds it, the package folders
// built into Tcl) or in an absolute folder of the user's own TCLLIBPATH.
// Runs after Tcl_Init, before anything is loaded: before Tk_Init.
bool KeepToSystemTclDirectories(Interpreter& tcl);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_SCRIPT_FOLDERS_H_
