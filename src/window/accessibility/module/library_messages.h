// Where the messages of the libraries inside the module go: nowhere. ATK
// warns on standard error of every call it finds wrong, and any client of
// the accessibility bus chooses the calls (a range that ends before it
// begins, asked again and again), so that any of them could write to the
// program's standard error without end. Every way GLib has of printing,
// its log (structured or not, whatever the domain) and g_print and
// g_printerr, is turned aside before the bridge starts; only a message
// after which GLib ends the process leaves a line, one fixed line.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_MODULE_LIBRARY_MESSAGES_H_
#define CORVALET_WINDOW_ACCESSIBILITY_MODULE_LIBRARY_MESSAGES_H_

namespace corvalet {

// Keeps GLib's messages off standard error, for the rest of the program's
// life. Called once, before anything of GLib may log.
void KeepLibraryMessagesQuiet();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_MODULE_LIBRARY_MESSAGES_H_
