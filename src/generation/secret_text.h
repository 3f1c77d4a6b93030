// Text that may hold a password. Every buffer it uses is wiped before it goes
// back to the allocator: when the text grows into a larger one, when it is
// moved over, and when it goes out of scope; and comes, where there is room,
// from memory locked out of swap (see locked_pool.h).
#ifndef CORVALET_GENERATION_SECRET_TEXT_H_
#define CORVALET_GENERATION_SECRET_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstring>  // explicit_bzero
#include <memory>
#include <string_view>
#include <vector>

#include "generation/locked_pool.h"

namespace corvalet {

// Hands out `Base`'s blocks and zeroes each one before giving it back, with a
// write the compiler may not leave out.
template <typename T, typename Base = std::allocator<T>>
class WipingAllocator {
 public:
  using value_type = T;

  WipingAllocator() = default;
  // As allocators must, it converts from itself for other element types.
  template <typename U>
  WipingAllocator(const WipingAllocator<U, Base>& /*other*/) noexcept {}

  T* allocate(std::size_t count) { return base_.allocate(count); }

  void deallocate(T* block, std::size_t count) noexcept {
    explicit_bzero(block, count * sizeof(T));
    base_.deallocate(block, count);
  }

  friend bool operator==(const WipingAllocator& /*a*/, const WipingAllocator& /*b*/) {
    return true;
  }

 private:
  [[no_unique_address]] Base base_;
};

// A text of `Char`s. Its characters live in a vector, never in the object
// itself as a short std::string's would, so that all of them pass through the
// wiping allocator. It can be moved but not copied, so that no copy is made
// by accident.
template <typename Char>
class SecretText {
 public:
  SecretText() = default;
  // `size` characters of value zero, to be written through data().
  explicit SecretText(std::size_t size) : chars_(size) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&&) noexcept = default;
  SecretText& operator=(SecretText&&) noexcept = default;
  ~SecretText() = default;

  // Not of a temporary, which would leave the view dangling: in a range-for
  // loop over Make().view(), say.
  [[nodiscard]] std::basic_string_view<Char> view() const& {
    return {chars_.data(), chars_.size()};
  }
  [[nodiscard]] std::basic_string_view<Char> view() const&& = delete;
  [[nodiscard]] std::size_t size() const { return chars_.size(); }
  [[nodiscard]] bool empty() const { return chars_.empty(); }
  Char* data() { return chars_.data(); }

  void reserve(std::size_t capacity) { chars_.reserve(capacity); }
  // Shortens in place: what is cut off is wiped with the buffer, when it goes.
  void truncate(std::size_t size) { chars_.resize(std::min(size, chars_.size())); }
  void push_back(Char c) { chars_.push_back(c); }
  void append(std::basic_string_view<Char> text) {
    chars_.insert(chars_.end(), text.begin(), text.end());
  }

 private:
  std::vector<Char, WipingAllocator<Char, LockedAllocator<Char>>> chars_;
};

// A password or other secret text as UTF-8 (or in Tcl's form of it).
using SecretUtf8 = SecretText<char>;
// The same as code points.
using SecretCodePoints = SecretText<char32_t>;

}  // namespace corvalet

#endif  // CORVALET_GENERATION_SECRET_TEXT_H_
