// Fuzzes the text that crosses a selection in pieces. Served: any piece Tk
// may ask for, at any offset and of any size, is exactly that part of the
// text, written into exactly the room it was given, and the pieces served
// one after another make the text. Taken in: pieces of any sizes make the
// text they add up to while it stays within its limit, and once past it
// nothing at all, for good.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "window/core/selection_pieces.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The input, taken from the front a field at a time.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint32_t Take(std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes && at_ < size_; ++i) {
      value = (value << 8U) | data_[at_++];
    }
    return value;
  }
  [[nodiscard]] std::string_view Rest() const {
    return {reinterpret_cast<const char*>(data_) + at_, size_ - at_};
  }
  [[nodiscard]] bool empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// An offset as Tk might pass one: within the text, just past it, far past
// it, or negative.
int OffsetOf(std::uint32_t chosen, std::size_t length) {
  switch (chosen % 4) {
    case 0:
      return static_cast<int>((chosen >> 2U) % (length + 1));
    case 1:
      return static_cast<int>(length + (chosen >> 2U) % 8);
    case 2:
      return std::numeric_limits<int>::max() - static_cast<int>((chosen >> 2U) % 8);
    default:
      return -static_cast<int>(chosen >> 2U) - 1;
  }
}

void ServedPieces(Reader input) {
  const std::uint32_t offset_chosen = input.Take(4);
  const auto room = static_cast<int>(input.Take(2) % 5000) - 8;  // a few of them not positive
  const std::string_view text = input.Rest();

  // One piece: what it holds is the text from the offset on (from the
  // start for a negative one), as much as the room takes.
  const int offset = OffsetOf(offset_chosen, text.size());
  const std::size_t buffer_size = room > 0 ? static_cast<std::size_t>(room) : 0;
  // Exactly the room given, on the heap, where the sanitizer sees a write past it.
  const std::unique_ptr<char[]> buffer(  // NOLINT(*-avoid-c-arrays): just the room, on the heap
      new char[buffer_size]);
  const int served = corvalet::ServePiece(text, offset, buffer.get(), room);
  const std::size_t from = offset < 0 ? 0 : static_cast<std::size_t>(offset);
  const std::string_view expected =
      from >= text.size() || room <= 0
          ? std::string_view()
          : text.substr(from, std::min(text.size() - from, static_cast<std::size_t>(room)));
  Check(served >= 0 && static_cast<std::size_t>(served) == expected.size());
  Check(std::string_view(buffer.get(), expected.size()) == expected);

  // Piece after piece, each from where the last ended, as Tk asks for an
  // INCR transfer: the text whole, then nothing more.
  if (room > 0) {
    std::string gathered;
    int at = 0;
    for (;;) {
      const int got = corvalet::ServePiece(text, at, buffer.get(), room);
      Check(got >= 0 && got <= room);
      if (got == 0) {
        break;
      }
      gathered.append(buffer.get(), static_cast<std::size_t>(got));
      at += got;
    }
    Check(gathered == text);
  }
}

void PastedPieces(Reader input) {
  const std::size_t limit = input.Take(2) % 2048;
  corvalet::PastedText pasted(limit);
  std::string all;
  bool past_the_limit = false;
  while (!input.empty()) {
    const std::size_t length = input.Take(1) % 64;
    const std::string_view rest = input.Rest();
    const std::string_view piece = rest.substr(0, std::min(length, rest.size()));
    input.Take(piece.size());
    all += piece;
    past_the_limit = past_the_limit || all.size() > limit;
    Check(pasted.Append(piece) == !past_the_limit);
    Check(pasted.given_up() == past_the_limit);
    Check(pasted.view() == (past_the_limit ? std::string_view() : std::string_view(all)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  Reader input(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    ServedPieces(input);
  } else {
    PastedPieces(input);
  }
  return 0;
}
