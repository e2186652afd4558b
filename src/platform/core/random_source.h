#pragma once
// The one seedable random source. Our own mapping from bits to ranges, so a seed gives the same
// battle with every standard library.
#include <cstdint>

namespace af {

class random_source {
 public:
  explicit random_source(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  std::uint32_t next_bits();
  float value();                  // uniform in [0, 1], both ends included
  float range(float a, float b);  // [a, b], both ends included
  int range(int a, int b);        // [a, b): b excluded; a when the range is empty

 private:
  std::uint32_t s_[4];
};

}  // namespace af
