// Recording fakes of what the actions work on, and a scripted random source.
#ifndef CORVALET_TESTS_UNIT_FAKES_H_
#define CORVALET_TESTS_UNIT_FAKES_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generation/random_source.h"
#include "window/core/text_encoding.h"
#include "window/core/window_operations.h"

namespace corvalet {

// A random value that the generator's draw takes to `position` (0-based) of
// the alphabet: a draw takes a 16-bit value v, two bytes least significant
// first, to v % 91, but rejects the 65536 % 91 = 16 lowest values, each of
// which would give one of the first 16 positions a chance more than the rest.
// This is the first value above those of `position`.
inline std::uint16_t ValueOf(int position) { return static_cast<std::uint16_t>(91 + position); }

// Hands out the values it was given, in order; after them, `then` for ever,
// or, if unset, a failure.
class ScriptedRandomSource final : public RandomSource {
 public:
  void AddValue(std::uint16_t value) {
    bytes_.push_back(static_cast<std::byte>(value & 0xFFU));
    bytes_.push_back(static_cast<std::byte>(value >> 8U));
  }

  void Fill(std::span<std::byte> bytes) override {
    reads.push_back(bytes.size());
    if (bytes.size() > bytes_.size() && !then) {
      throw RandomSourceError("script exhausted");
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes_.empty()) {
        AddValue(*then);
      }
      bytes[i] = bytes_.front();
      bytes_.pop_front();
    }
  }

  std::optional<std::uint16_t> then;
  std::vector<std::size_t> reads;  // the size of each read, in bytes

 private:
  std::deque<std::byte> bytes_;
};

class FakeTextField final : public TextField {
 public:
  SecretCodePoints Text() override { return DecodeTclText(text); }
  void DeleteAll() override { text.clear(); }
  void InsertAtStart(std::string_view utf8) override { text.insert(0, utf8); }

  std::string text;  // UTF-8
};

struct ShownBox {
  MessageKind kind;
  std::string title;
  std::string message;

  bool operator==(const ShownBox&) const = default;
};

inline void PrintTo(const ShownBox& box, std::ostream* os) {
  *os << (box.kind == MessageKind::kError ? "error" : "info") << " \"" << box.title << "\": \""
      << box.message << '"';
}

class RecordingMessageBox final : public MessageBox {
 public:
  void Show(MessageKind kind, std::string_view title, std::string_view message) override {
    shown.push_back({kind, std::string(title), std::string(message)});
  }

  std::vector<ShownBox> shown;
};

class FakeClipboard final : public Clipboard {
 public:
  bool Replace(std::string_view utf8) override {
    if (!writable) {
      return false;
    }
    content = utf8;
    ++writes;
    return true;
  }

  bool writable = true;
  std::string content;
  int writes = 0;
};

class RecordingStreams final : public OutputStreams {
 public:
  void WriteLine(std::string_view line) override { output.emplace_back(line); }
  void ReportError(std::string_view line) override { errors.emplace_back(line); }

  std::vector<std::string> output;
  std::vector<std::string> errors;
};

}  // namespace corvalet

#endif  // CORVALET_TESTS_UNIT_FAKES_H_
