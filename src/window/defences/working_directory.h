// Keeps the working directory to its one purpose, the icon. Whoever can
// write the folder the program is started from can plant a file, or a FIFO
// that holds whoever opens it for ever, wherever a relative path leads; and
// the libraries build paths from variables of their own, more than any list
// could name: Xlib's XCMSDB, XKEYSYMDB and XAUTHORITY, fontconfig's
// FONTCONFIG_SYSROOT and the XDG folders, where FreeType then parses every
// font it finds, a relative HOME for all of them. So start-up takes the icon
// first and then leaves the working directory for /, before Tcl, Tk, Xlib or
// fontconfig open anything: from then on a relative path leads where the
// same path written with a leading "/" would, a place the user names, never
// one that depends on where the program was started.
#ifndef CORVALET_WINDOW_DEFENCES_WORKING_DIRECTORY_H_
#define CORVALET_WINDOW_DEFENCES_WORKING_DIRECTORY_H_

#include <string>
#include <string_view>

namespace corvalet {

// The program's own path, for Tcl to find its library by: the binary the
// kernel runs, as /proc/self/exe names it; without /proc, `argv0` as seen
// from the working directory (see PathFrom). Runs before the working
// directory is left.
std::string ProgramPath(const char* argv0);

// `argv0` seen from `folder`, as Tcl would see it from there: a relative
// path that holds a "/" lies in `folder`; an absolute one, or a bare name,
// which Tcl looks up in PATH, stays as it is.
std::string PathFrom(std::string_view folder, std::string_view argv0);

// Makes / the working directory. False, with nothing changed, where it can't.
bool LeaveWorkingDirectory();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_WORKING_DIRECTORY_H_
