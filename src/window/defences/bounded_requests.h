// Keeps one request for a selection the program owns to a bounded amount of
// work. A request for the MULTIPLE target names a property of the
// requestor's that lists pairs of a target and a property, and the owner
// converts the selection once for each pair: Tk takes up to 50,000 pairs
// from one request, writing a property for each, and twenty such requests
// held the window for 1.75 seconds. A MULTIPLE request that lists more
// pairs than any client asks for at once is refused, as an owner refuses a
// target it can't convert, before Tk reads the list.
#ifndef CORVALET_WINDOW_DEFENCES_BOUNDED_REQUESTS_H_
#define CORVALET_WINDOW_DEFENCES_BOUNDED_REQUESTS_H_

#include <cstddef>

namespace corvalet {

// The most pairs one MULTIPLE request may list: a client asks for each
// target it wants once, and a selection offers a dozen or so.
inline constexpr std::size_t kMostConversions = 32;

// Refuses each MULTIPLE request that lists more than kMostConversions pairs
// before Tk sees it. Runs after Tk_Init.
void KeepSelectionRequestsBounded();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_BOUNDED_REQUESTS_H_
