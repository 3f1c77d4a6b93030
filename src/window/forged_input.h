// Keeps forged input out. Any client can send any window an event with
// XSendEvent: a click, a key, the pointer coming in. Tk would take a forged
// triple click on the password field for the user's, select the password and
// serve it as PRIMARY to the sender; a forged click on Copy would put it on
// the clipboard. Such events are marked by the X server as sent, and are
// ignored on every window of the program, as xterm ignores them by default.
// Input injected through the XTEST extension is the server's own and goes
// through, as X11 lets every client do.
#ifndef CORVALET_WINDOW_FORGED_INPUT_H_
#define CORVALET_WINDOW_FORGED_INPUT_H_

namespace corvalet {

// Drops every key, button and pointer event sent by another client before Tk
// sees it; Tk's own `event generate`, which marks its events otherwise, goes
// on. Runs after Tk_Init, before any other window is made.
void IgnoreForgedInput();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_FORGED_INPUT_H_
