#pragma once
// Fixed-size blocks handed out from large chunks and kept on a free list when given back: scene
// objects and components are made by the thousand when a battle starts, and the general heap
// spends more on each of them than the copy itself. Blocks are never returned to the heap; a
// freed one is the next one handed out. The pools live as long as the process (objects of
// static worlds go after everything else). Under AddressSanitizer every block comes from the heap,
// so a use after destruction is still caught.
#include <cstddef>
#include <memory>
#include <new>

namespace af {

class block_pool {
 public:
  block_pool(std::size_t block_size, std::size_t alignment)
      : block_size_((block_size + alignment - 1) / alignment * alignment), alignment_(alignment) {}
  block_pool(const block_pool&) = delete;
  block_pool& operator=(const block_pool&) = delete;
  void* take() {
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new (block_size_, std::align_val_t{alignment_});
#endif
    if (free_) {
      free_block* b = free_;
      free_ = b->next;
      return b;
    }
    if (fresh_ == fresh_end_) grow();
    void* b = fresh_;
    fresh_ += block_size_;
    return b;
  }

  void give_back(void* p) {
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete (p, std::align_val_t{alignment_});
    return;
#endif
    auto* b = static_cast<free_block*>(p);
    b->next = free_;
    free_ = b;
  }

 private:
  struct free_block {
    free_block* next;
  };
  static constexpr std::size_t blocks_per_chunk = 256;

  // A new chunk's blocks are handed out in address order, once the given back ones are gone:
  // objects made together lie together, and no block is touched before it is taken.
  void grow() {
    fresh_ = static_cast<char*>(
        ::operator new (block_size_* blocks_per_chunk, std::align_val_t{alignment_}));
    fresh_end_ = fresh_ + block_size_ * blocks_per_chunk;
  }

  std::size_t block_size_;
  std::size_t alignment_;
  free_block* free_ = nullptr;
  char* fresh_ = nullptr;
  char* fresh_end_ = nullptr;
};

// One pool per size class of 16 bytes up to `largest`; bigger requests go to the heap.
class sized_pools {
 public:
  static constexpr std::size_t granule = 16;
  static constexpr std::size_t largest = 1024;

  void* take(std::size_t size) {
    if (size > largest) return ::operator new(size);
    return pool_for(size).take();
  }

  void give_back(void* p, std::size_t size) {
    if (size > largest) {
      ::operator delete(p);
      return;
    }
    pool_for(size).give_back(p);
  }

 private:
  block_pool& pool_for(std::size_t size) {
    auto& slot = pools_[(size + granule - 1) / granule];
    if (!slot) slot = std::make_unique<block_pool>(size, granule);
    return *slot;
  }
  std::unique_ptr<block_pool> pools_[largest / granule + 1];
};

// The pools that the small lists inside scene objects (children, components) draw on.
inline sized_pools& small_list_pools() {
  static auto* pools = new sized_pools;
  return *pools;
}

template <class T>
struct pooled_allocator {
  using value_type = T;
  pooled_allocator() = default;
  template <class U>
  pooled_allocator(const pooled_allocator<U>&) {}  // NOLINT: rebinding, as allocators do
  T* allocate(std::size_t n) { return static_cast<T*>(small_list_pools().take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { small_list_pools().give_back(p, n * sizeof(T)); }
  bool operator==(const pooled_allocator&) const = default;
};

}  // namespace af
