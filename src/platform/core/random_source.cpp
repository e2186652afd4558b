#include "platform/core/random_source.h"

namespace af {

namespace {
std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
}  // namespace

void random_source::reseed(std::uint64_t seed) {
  std::uint64_t a = splitmix64(seed), b = splitmix64(seed);
  s_[0] = static_cast<std::uint32_t>(a);
  s_[1] = static_cast<std::uint32_t>(a >> 32);
  s_[2] = static_cast<std::uint32_t>(b);
  s_[3] = static_cast<std::uint32_t>(b >> 32);
}

std::uint64_t random_source::least_bits_above(float p) {
  // value_of never falls as the bits grow: the first of its 2^24 steps above p, halving.
  std::uint64_t low = 0, high = std::uint64_t{1} << 24;
  while (low < high) {
    const std::uint64_t mid = (low + high) / 2;
    if (value_of(static_cast<std::uint32_t>(mid << 8)) > p)
      high = mid;
    else
      low = mid + 1;
  }
  return low << 8;
}

int random_source::range(int a, int b) {
  if (b <= a) return a;
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
  return static_cast<int>(a + static_cast<std::int64_t>((next_bits() * span) >> 32));
}

}  // namespace af
