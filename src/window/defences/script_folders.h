// Keeps planted files out of the program: the folders Tcl and Tk load their
// own scripts, packages, modules and auto-loaded commands from are cut to
// theirs and to the absolute folders the user names, so that nothing beside
// the binary is ever read; and the paths by which the libraries beneath find
// their own files are kept to absolute ones, so that they find the system's.
// (Nothing in the working directory is read either way: start-up has left
// it, see working_directory.h.) Which paths are trusted is
// trusted_folders.h's.
#ifndef CORVALET_WINDOW_DEFENCES_SCRIPT_FOLDERS_H_
#define CORVALET_WINDOW_DEFENCES_SCRIPT_FOLDERS_H_

#include "window/tk/interpreter.h"

namespace corvalet {

// The environment names where the program's libraries read their own
// files: TCL_LIBRARY and TK_LIBRARY the folders of Tcl's and Tk's start-up
// scripts, FONTCONFIG_PATH, FONTCONFIG_FILE and FONTCONFIG_SYSROOT
// fontconfig's configuration, XCURSOR_PATH the cursor themes, XLOCALEDIR
// Xlib's locale data, XCOMPOSEFILE its compose sequences, XCMSDB its colour
// names and XKEYSYMDB its names of keys. With the working directory left, an
// empty or relative one no longer leads into it, but to a path under / that
// nobody meant (where Xcursor always took its relative ones); and a library
// that takes the file named in place of its own goes without: given a
// FONTCONFIG_FILE it can't find, fontconfig reads no configuration at all.
// Such a path is dropped from the environment, or from its list, so that the
// system's own files are found; an absolute one stays the user's choice.
// Runs before any library reads one.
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
