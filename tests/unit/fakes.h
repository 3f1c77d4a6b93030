// Recording fakes of what the actions work on, and a scripted random source.
#ifndef CORVALET_TESTS_UNIT_FAKES_H_
#define CORVALET_TESTS_UNIT_FAKES_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generation/random_source.h"
#include "window/core/text_encoding.h"
#include "window/core/window_operations.h"

namespace corvalet {

// The random word from which the generator makes the draws `positions`
// (0-based, at most nine), first draw first.
inline std::uint64_t WordOfDraws(const std::vector<int>& positions) {
  std::uint64_t word = 0;
  for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
    word = word * 91 + static_cast<std::uint64_t>(*p);
  }
  return word;
}

// Hands out the bytes it was given, in order, and fails once they run out.
class ScriptedRandomSource final : public RandomSource {
 public:
  // Appends `word` as the eight bytes that the generator reads it from,
  // least significant first.
  void AddWord(std::uint64_t word) {
    for (int i = 0; i < 8; ++i) {
      bytes_.push_back(static_cast<std::byte>(word >> (8 * i)));
    }
  }

  void Fill(std::span<std::byte> bytes) override {
    reads.push_back(bytes.size());
    if (bytes.size() > bytes_.size()) {
      throw RandomSourceError("script exhausted");
    }
    for (std::byte& byte : bytes) {
      byte = bytes_.front();
      bytes_.pop_front();
    }
  }

  std::size_t unread() const { return bytes_.size(); }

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
