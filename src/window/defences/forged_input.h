// Keeps forged input out. Any client can send any window an event with
// XSendEvent: a click, a key, the pointer coming in, the window unmapped. Tk
// would take a forged triple click on the password field for the user's,
// select the password and serve it as PRIMARY to the sender; a forged click
// on Copy would put it on the clipboard; a forged UnmapNotify would leave it
// deaf to all input, a forged ConfigureNotify of one pixel shrink its inside
// to that pixel. Such events are marked by the X server as sent, and every
// one is ignored, on every window of the program, but for those the window
// manager and the selection protocol send as they must; and of what a
// ConfigureNotify tells, only the place is taken on its word.
//
// An input method server is found by a selection that any client can take,
// and it hands on events of its own making with no such mark, or never
// answers and so holds the window for ever. The program uses Xlib's own
// input method, in the process, for compose keys and dead keys, and no
// server. Input injected through the XTEST extension is the X server's own
// and goes through, as X11 lets every client do.
#ifndef CORVALET_WINDOW_DEFENCES_FORGED_INPUT_H_
#define CORVALET_WINDOW_DEFENCES_FORGED_INPUT_H_

namespace corvalet {

// Has Xlib use its own input method, whatever XMODIFIERS names. Runs before
// Tk_Init, which opens the display and its input method.
void KeepInputMethodsLocal();

// Drops every event another client sent, before Tk sees it, but the window
// manager's ConfigureNotify, which keeps the place it tells and takes the
// window's real size, and ClientMessage, and the selection protocol's
// events; Tk's own `event generate`, which marks its events otherwise, goes
// on. Runs after Tk_Init, before any other window is made.
void IgnoreForgedInput();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_FORGED_INPUT_H_
