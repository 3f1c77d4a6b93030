// Wipes what the libraries free. Tk's entry makes a new copy of its text at
// every change and frees the old one; Tcl frees every object, and every form
// it turns a text into (its UTF-16, its encodings), as it lets go of them;
// Xlib frees the replies in which it reads a property, a pasted text among
// them. None of them wipes: a password cleared from a field stayed in memory
// until something else happened to be written there. The program stands in
// for the three functions through which Tcl allocates, TclpAlloc, TclpFree
// and TclpRealloc, in place of whatever allocator Tcl was built with, and for
// Xlib's XFree, so that every block is wiped as it is freed, whatever order
// the allocator reuses blocks in; and it reads properties itself, wiping
// each reply (property_reader.h).
//
// These four stand in for the libraries' own from the moment the process is
// loaded, not from a rung of start-up: the program exports them, and the
// dynamic loader binds every library's calls to them.
#ifndef CORVALET_WINDOW_DEFENCES_FREED_MEMORY_H_
#define CORVALET_WINDOW_DEFENCES_FREED_MEMORY_H_

// Tcl's own, which tcl.h does not declare: what each allocator Tcl may be
// built with provides, and what the program stands in for.
extern "C" {
char* TclpAlloc(unsigned int size);
void TclpFree(char* block);
char* TclpRealloc(char* block, unsigned int size);
}

namespace corvalet {

// Whether Tcl's allocations and frees reach the program's own functions, as
// they must for freed blocks to be wiped; start-up checks it before Tcl makes
// its first object that could hold a password.
bool FreedMemoryIsWiped();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_FREED_MEMORY_H_
