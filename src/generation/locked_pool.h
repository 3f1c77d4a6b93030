// Memory for secrets that the kernel keeps out of swap. One small region of
// pages is locked in memory once, as libsodium's sodium_mlock and GnuPG's
// secure memory lock theirs, and the secret text types take their buffers
// from it; it is small enough for an unprivileged user's default lock limit.
// A buffer larger than the pool has room for comes from the heap as before:
// a long paste, say, which holds no password the program made.
#ifndef CORVALET_GENERATION_LOCKED_POOL_H_
#define CORVALET_GENERATION_LOCKED_POOL_H_

#include <cstddef>
#include <memory>

namespace corvalet {

// Room for a password of 299 characters in each of the forms it takes at
// once, several times over.
inline constexpr std::size_t kLockedPoolBytes = std::size_t{32} << 10U;

// Sets the pool up, if it is not yet, and tells whether its pages are locked.
// The pool is used all the same where they could not be.
bool LockedPoolIsLocked();

// A block of `bytes` from the pool, or nullptr when it has no room for it.
void* AllocateLocked(std::size_t bytes);

// Takes `block` back, if it is the pool's; false otherwise.
bool FreeLocked(void* block, std::size_t bytes);

// Hands out the pool's blocks, and the heap's where the pool has no room.
// Not for use from more than one thread.
template <typename T>
class LockedAllocator {
 public:
  using value_type = T;

  LockedAllocator() = default;
  template <typename U>
  LockedAllocator(const LockedAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t count) {
    if (void* block = AllocateLocked(count * sizeof(T))) {
      return static_cast<T*>(block);
    }
    return std::allocator<T>().allocate(count);
  }

  void deallocate(T* block, std::size_t count) noexcept {
    if (!FreeLocked(block, count * sizeof(T))) {
      std::allocator<T>().deallocate(block, count);
    }
  }

  friend bool operator==(const LockedAllocator& /*a*/, const LockedAllocator& /*b*/) {
    return true;
  }
};

}  // namespace corvalet

#endif  // CORVALET_GENERATION_LOCKED_POOL_H_
