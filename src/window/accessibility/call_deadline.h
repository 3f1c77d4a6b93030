// A deadline for a call that blocks on sockets it opens itself, inside a
// library whose blocking calls take no deadline of ours: libdbus, joining
// the accessibility bus inside the bridge, waits in connect() for a full
// backlog and in poll() without end for an answer to its authentication.
// This reaches into the library's private state: past the deadline a timer
// signal, aimed at this thread, interrupts the call's blocking system call,
// and shuts down every socket that was opened since the call began, so that
// each wait it is in, or goes into, ends at once, as at a bus that hung up.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_CALL_DEADLINE_H_
#define CORVALET_WINDOW_ACCESSIBILITY_CALL_DEADLINE_H_

#include <functional>

namespace corvalet {

// Runs `call`; false when the deadline passed before it returned, in which
// case the sockets it opened have been shut down.
bool CallWithinDeadline(int milliseconds, const std::function<void()>& call);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_CALL_DEADLINE_H_
