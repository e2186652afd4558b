#pragma once
// A std::vector whose copy skips the library's work for an empty one. Components are copied
// from templates by the thousand, and most of their lists are empty there: the library's copy
// of an empty vector still goes through its allocation and copy calls.
#include <vector>

namespace af {

template <class T>
class lean_copy_vector : public std::vector<T> {
 public:
  lean_copy_vector() = default;
  lean_copy_vector(const lean_copy_vector& o) : std::vector<T>() {
    if (!o.empty()) std::vector<T>::operator=(o);
  }
  lean_copy_vector(lean_copy_vector&&) noexcept = default;
  lean_copy_vector& operator=(const lean_copy_vector&) = default;
  lean_copy_vector& operator=(lean_copy_vector&&) noexcept = default;
  ~lean_copy_vector() = default;
};

}  // namespace af
