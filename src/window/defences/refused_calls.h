// What the program gives up for good once start-up no longer needs it, as
// data: the system calls its filter refuses, and the rights to files that
// Landlock takes from it. The sandbox (sandbox.h) has the kernel hold the
// program to them; this half only says what they are.
//
// The filter refuses whatever a password window never does: starting a
// program, a socket other than a Unix one (the buses are Unix sockets; the
// X connection is open before the filter stands, whatever its transport),
// reading or writing another process, and the calls that only the machine's
// administration, containers or a kernel exploit make: keys, BPF, io_uring
// (whose operations pass by any filter), mounts, modules, namespaces. It
// refuses, too, what Landlock leaves of changing a file: its mode, its owner,
// its extended attributes. Everything else goes through; a refused call
// fails with an error, as on any locked-down system, and kills nothing.
#ifndef CORVALET_WINDOW_DEFENCES_REFUSED_CALLS_H_
#define CORVALET_WINDOW_DEFENCES_REFUSED_CALLS_H_

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace corvalet {

// How a refusal depends on one of the call's arguments.
enum class Condition {
  kAlways,
  // Unless the argument is `value`, all 64 bits of it.
  kUnlessArgumentIs,
  // If the argument's low 32 bits, all that the kernel reads of an int, are
  // `value`.
  kIfArgumentIs,
  // If the argument has any of the bits of `value`.
  kIfArgumentHasAnyOf,
};

struct RefusedCall {
  // The call's name, as the kernel's headers and libseccomp name it.
  const char* call = nullptr;
  // The error it fails with.
  int error = EPERM;
  Condition condition = Condition::kAlways;
  unsigned argument = 0;
  // LeakSanitizer stops the program's threads with it at exit, to look for
  // leaks: a build with the sanitizers leaves it to Landlock, which refuses
  // it towards any process outside the program.
  bool needed_to_check_leaks = false;
  std::uint64_t value = 0;
};

// Every refusal of the filter, each call with its conditions.
std::span<const RefusedCall> RefusedCalls();

// A call's six arguments, as the filter sees them.
using CallArguments = std::array<std::uint64_t, 6>;

// The error that the filter answers `call` with, made with `arguments`; none
// for a call that goes through.
std::optional<int> Refusal(std::string_view call, const CallArguments& arguments = {});

// The rights to files that Landlock takes from the program, at the version
// `abi` of Landlock that the kernel has (0 for none): creating, writing,
// truncating, renaming, linking and removing anything, and executing a
// file, but never reading a file or a folder.
std::uint64_t RefusedFileAccess(int abi);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_REFUSED_CALLS_H_
