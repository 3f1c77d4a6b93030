// Wipes the copies of a selection's text that serving it leaves behind. Tk
// puts each piece it serves on its stack, and Xlib copies it into its buffer
// of requests; nobody wipes either, so a password served to another client
// would stay in memory until something else happens to overwrite it.
#ifndef CORVALET_WINDOW_DEFENCES_SERVED_COPIES_H_
#define CORVALET_WINDOW_DEFENCES_SERVED_COPIES_H_

namespace corvalet {

// Has each request for a selection answered at once, and then wipes both:
// the stack below the event loop, and Xlib's buffer, once flushed. Runs after
// Tk_Init.
void WipeWhatServingLeaves();

// Wipes the stack below the caller: the frames of whatever ran before at
// that depth, and so returned, never a live one. (Tk gathers a selection
// that it owns itself into a buffer on its stack.)
void WipeStackBelow();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_SERVED_COPIES_H_
