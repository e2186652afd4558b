#pragma once
// The one seedable random source. Our own mapping from bits to ranges, so a seed gives the same
// battle with every standard library.
#include <cstdint>

namespace af {

class random_source {
 public:
  explicit random_source(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  // xoshiro128**, inline: pilots, particles and guns draw thousands of times a frame.
  std::uint32_t next_bits() {
    const std::uint32_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
  }
  // Uniform in [0, 1], both ends included: 24 bits onto 0..2^24-1, divided by 2^24-1 so that 1
  // is reachable.
  float value() { return value_of(next_bits()); }
  // The value() of a draw's bits.
  static float value_of(std::uint32_t bits) { return static_cast<float>(bits >> 8) / 16777215.0f; }
  // value() > p exactly when its bits (next_bits()) are at least this; 2^32 when never. One
  // comparison of bits in place of the conversion and division, for draws tested many times.
  static std::uint64_t least_bits_above(float p);
  float range(float a, float b) { return a + (b - a) * value(); }  // [a, b], both ends included
  int range(int a, int b);  // [a, b): b excluded; a when the range is empty

 private:
  static std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
  std::uint32_t s_[4];
};

}  // namespace af
