// Keeps planted Tcl out of the program: the folders Tcl loads packages,
// modules and auto-loaded commands from are cut to Tcl's own and to the
// absolute folders the user names, so that nothing beside the binary or in
// the working directory is ever loaded. Which folders are trusted is
// trusted_folders.h's.
#ifndef CORVALET_WINDOW_SCRIPT_FOLDERS_H_
#define CORVALET_WINDOW_SCRIPT_FOLDERS_H_

#include "window/interpreter.h"

namespace corvalet {

// Tcl's start-up scripts look for packages, modules and auto-loaded commands
// in lib/ beside the folder of the binary as well as in Tcl's own
// directories; a build in a shared folder would load whatever was planted
// there. Keeps only the package and module paths that lie in Tcl's own
// directories (its library, the folder that holds it, the package folders
// built into Tcl) or in an absolute folder of the user's own TCLLIBPATH.
// Runs after Tcl_Init, before anything is loaded: before Tk_Init.
bool KeepToSystemTclDirectories(Interpreter& tcl);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_SCRIPT_FOLDERS_H_
