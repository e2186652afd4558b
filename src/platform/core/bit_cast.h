#pragma once
// std::bit_cast for a standard library that lacks it.
#include <cstring>
#include <type_traits>

namespace af {

template <class To, class From>
  requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
           std::is_trivially_copyable_v<From>)
To bit_cast(const From& from) {
  To to;
  std::memcpy(&to, &from, sizeof(To));
  return to;
}

}  // namespace af
