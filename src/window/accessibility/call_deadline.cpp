#include "window/accessibility/call_deadline.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <ctime>

namespace corvalet {
namespace {

// The descriptors looked at: the first this many, where a new one goes
// (the lowest free number) in a process that has a few dozen open.
constexpr int kDescriptors = 1024;
// After the deadline, the signal comes again at this interval, for a call
// that goes on into another wait.
constexpr long kAgainNanoseconds = 100'000'000;

// What the signal's handler reads: written before the timer is armed.
std::array<bool, kDescriptors> open_before{};
volatile std::sig_atomic_t expired = 0;

// Async-signal-safe: fstat() and shutdown() alone.
void Expire(int /*signal*/) {
  expired = 1;
  for (int fd = 0; fd < kDescriptors; ++fd) {
    struct stat status {};
    if (!open_before.at(static_cast<std::size_t>(fd)) && fstat(fd, &status) == 0 &&
        S_ISSOCK(status.st_mode)) {
      shutdown(fd, SHUT_RDWR);
    }
  }
}

}  // namespace

bool CallWithinDeadline(int milliseconds, const std::function<void()>& call) {
  for (int fd = 0; fd < kDescriptors; ++fd) {
    open_before.at(static_cast<std::size_t>(fd)) = fcntl(fd, F_GETFD) != -1;
  }
  expired = 0;

  // The handler, without SA_RESTART, so that a blocking connect() returns.
  struct sigaction action {};
  action.sa_handler = Expire;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  sigaction(SIGALRM, &action, &previous);
  sigset_t alarm{};
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigset_t mask{};
  pthread_sigmask(SIG_UNBLOCK, &alarm, &mask);

  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGALRM;
  event._sigev_un._tid = gettid();  // NOLINT(*-union-access): glibc names no accessor
  timer_t timer{};
  const bool armed = timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
  if (armed) {
    constexpr long kPerSecond = 1000;
    constexpr long kNanosecondsPerMillisecond = 1'000'000;
    itimerspec when{};
    when.it_value.tv_sec = milliseconds / kPerSecond;
    when.it_value.tv_nsec = (milliseconds % kPerSecond) * kNanosecondsPerMillisecond;
    when.it_interval.tv_nsec = kAgainNanoseconds;
    timer_settime(timer, 0, &when, nullptr);
  }

  call();

  // The timer goes, and any signal of its still pending with it, before the
  // previous handler (the default, which would end the process) is back.
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  if (armed) {
    timer_delete(timer);
  }
  const timespec now{};
  while (sigtimedwait(&alarm, nullptr, &now) == SIGALRM) {
  }
  sigaction(SIGALRM, &previous, nullptr);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  return expired == 0;
}

}  // namespace corvalet
