/*
 * Fills a span from the kernel's getrandom, retrying interrupted calls and throwing
 * RandomSourceError on any other failure.
 */
#include "generation/random_source.h"

#include <sys/random.h>

#include <cerrno>

namespace corvalet {

void SystemRandomSource::Fill(std::span<std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t got = getrandom(bytes.data(), bytes.size(), 0);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw RandomSourceError("the system's random source could not be read");
    }
    // getrandom may return fewer bytes than asked, so the span moves past those received and the
    // loop asks again for the rest.
    bytes = bytes.subspan(static_cast<std::size_t>(got));
  }
}

}  // namespace corvalet
