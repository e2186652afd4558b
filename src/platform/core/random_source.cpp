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
  constexpr std::uint64_t steps = std::uint64_t{1} << 24;
  if (!(p >= 0)) return p < 0 ? 0 : steps << 8;  // every value is above a negative p, none a NaN
  if (p >= 1) return steps << 8;
  // value_of never falls as the bits grow: from the nearest step, the first above p.
  std::uint64_t u = static_cast<std::uint64_t>(static_cast<double>(p) * 16777215.0);
  auto above = [p](std::uint64_t step) {
    return value_of(static_cast<std::uint32_t>(step << 8)) > p;
  };
  while (u > 0 && above(u - 1)) --u;
  while (u < steps && !above(u)) ++u;
  return u << 8;
}

int random_source::range(int a, int b) {
  if (b <= a) return a;
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
  return static_cast<int>(a + static_cast<std::int64_t>((next_bits() * span) >> 32));
}

}  // namespace af
