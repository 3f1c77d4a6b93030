// What the actions may do to the world around them: the few operations the
// window offers, each behind a small interface, so that the actions can be
// tried against recording fakes with no display.
#ifndef CORVALET_WINDOW_CORE_WINDOW_OPERATIONS_H_
#define CORVALET_WINDOW_CORE_WINDOW_OPERATIONS_H_

#include <cstddef>
#include <string_view>

#include "generation/secret_text.h"

namespace corvalet {

class RandomSource;

// Declares the copy operations away, as every interface here needs.
class Interface {
 public:
  Interface() = default;
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;
  virtual ~Interface() = default;
};

// The most a field takes from outside, a paste or the accessibility bus: in
// Tcl's UTF-8 bytes of what comes in and characters of what the field holds,
// twice the megabyte the count field must take.
inline constexpr std::size_t kLongestField = std::size_t{2} << 20U;

// A single-line text field.
class TextField : public Interface {
 public:
  // The whole text, exactly as it stands, as code points.
  virtual SecretCodePoints Text() = 0;
  virtual void DeleteAll() = 0;
  virtual void InsertAtStart(std::string_view utf8) = 0;
};

enum class MessageKind { kError, kInformation };

// A modal box over the main window with one OK button; returns once the user
// has dismissed it.
class MessageBox : public Interface {
 public:
  virtual void Show(MessageKind kind, std::string_view title, std::string_view message) = 0;
};

// The system clipboard.
class Clipboard : public Interface {
 public:
  // Replaces the clipboard's content with `utf8`, unchanged; false when the
  // clipboard could not be written.
  virtual bool Replace(std::string_view utf8) = 0;
};

// The standard output and standard error streams. Writing never fails loudly:
// a stream that is closed or broken swallows the line.
class OutputStreams : public Interface {
 public:
  virtual void WriteLine(std::string_view line) = 0;
  virtual void ReportError(std::string_view line) = 0;
};

// Everything the three actions work on.
struct ActionContext {
  TextField& MaxNumberEntry;
  TextField& PasswordOutput;
  MessageBox& message_box;
  Clipboard& clipboard;
  OutputStreams& streams;
  RandomSource& random_source;
};

}  // namespace corvalet

#endif  // CORVALET_WINDOW_CORE_WINDOW_OPERATIONS_H_
