// The pilots' forced work, bare, beside the game's own: at one moment of a seeded columns
// skirmish every pilot measures every enemy and makes the draws its firing step must make, from
// plain arrays and one generator with nothing of the game in between; then the game's pilots
// search and fire over the same battle. Under callgrind each part is counted on its own:
//   pilots_floor PER_SIDE FRAME
// flies FRAME frames, then dumps "floor search", "game search", "floor firing", "game firing".
// Outside valgrind it prints the same line-up and the draws each side made.
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "battle/ai/ai_sys.h"
#include "battle/aircraft/plane_sys.h"
#include "platform/core/random_source.h"
#include "platform/core/scene_object.h"
#include "skirmish_battle.h"

namespace {

struct pilot_view {
  af::ai_sys* pilot;
  af::vec3 here, ahead;
  int side;
  bool sniper;
  float level;
};

// Positions of one side's enemies, packed.
struct positions {
  std::vector<float> x, y, z;
};

struct line_up {
  std::vector<pilot_view> pilots;
  positions enemies_of[2];
};

line_up look(af::world& w) {
  line_up l;
  const af::scene_object* first_root = nullptr;
  w.for_each_with_tag("Player", [&](af::scene_object& o) {
    const af::scene_object* root = &o.root();
    if (!first_root) first_root = root;
    const int side = root == first_root ? 0 : 1;
    positions& seen_by_other = l.enemies_of[1 - side];
    const af::vec3 p = o.position();
    seen_by_other.x.push_back(p.x);
    seen_by_other.y.push_back(p.y);
    seen_by_other.z.push_back(p.z);
    auto* pilot = o.get_component<af::ai_sys>();
    if (!pilot || !pilot->enabled() || !pilot->plane_sys) return;
    l.pilots.push_back({pilot, p, o.forward(), side,
                        static_cast<bool>(pilot->plane_sys->sniper_sys), pilot->ai_level});
  });
  return l;
}

std::vector<float> distance, cosine;

// The aim test's distance and cosine of every enemy, by its float steps.
void measure(const positions& e, af::vec3 here, af::vec3 ahead) {
  const std::size_t n = e.x.size();
  distance.resize(n);
  cosine.resize(n);
  const float *xs = e.x.data(), *ys = e.y.data(), *zs = e.z.data();
  float *ds = distance.data(), *cs = cosine.data();
  for (std::size_t i = 0; i < n; ++i) {
    const float tx = xs[i] - here.x, ty = ys[i] - here.y, tz = zs[i] - here.z;
    const float d = std::sqrt(tx * tx + ty * ty + tz * tz);
    ds[i] = d;
    cs[i] = ahead.x * (tx / d) + ahead.y * (ty / d) + ahead.z * (tz / d);
  }
}

// The nearest in the cone and the nearest outside it.
std::size_t floor_search(const line_up& l) {
  std::size_t chosen = 0;
  for (const pilot_view& p : l.pilots) {
    const positions& e = l.enemies_of[p.side];
    measure(e, p.here, p.ahead);
    std::size_t in = 0, out = 0;
    float best_in = 9999, best_out = 9999;
    for (std::size_t i = 0; i < distance.size(); ++i) {
      if (cosine[i] > 0.1f) {
        if (distance[i] < best_in) best_in = distance[i], in = i;
      } else if (distance[i] < best_out) {
        best_out = distance[i], out = i;
      }
    }
    chosen += in + out;
  }
  return chosen;
}

// Every draw of the firing step: one per cannon check, one per near miss of each sight.
std::size_t floor_firing(const line_up& l, af::random_source random) {
  std::size_t shots = 0;
  for (const pilot_view& p : l.pilots) {
    measure(l.enemies_of[p.side], p.here, p.ahead);
    const std::uint64_t odds = af::random_source::least_bits_above(0.99f - p.level / 15.4f);
    std::uint32_t last_near_miss = 0;
    for (const float c : cosine) {
      if (c <= 0.85f) continue;
      if (c > 0.95f) {
        if (p.sniper) shots += random.next_bits() >= odds;
        continue;
      }
      last_near_miss = random.next_bits();
      if (c <= 0.9f) last_near_miss = random.next_bits();
    }
    shots += last_near_miss & 1;
  }
  return shots;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pilots_floor PER_SIDE FRAME\n");
    return 2;
  }
  const int per_side = std::atoi(argv[1]);
  const int frames = std::atoi(argv[2]);
  af::skirmish_battle b(per_side, af::layout::columns);
  for (int f = 0; f < frames; ++f) b.step();
  const line_up l = look(b.w);

  CALLGRIND_START_INSTRUMENTATION;
  CALLGRIND_ZERO_STATS;
  const std::size_t chosen = floor_search(l);
  CALLGRIND_DUMP_STATS_AT("floor search");
  for (const pilot_view& p : l.pilots)
    b.w.send_message(p.pilot->object(), af::ai_sys::find_near_enemy_method);
  CALLGRIND_DUMP_STATS_AT("game search");
  const std::size_t shots = floor_firing(l, b.w.random);
  CALLGRIND_DUMP_STATS_AT("floor firing");
  for (const pilot_view& p : l.pilots) p.pilot->attack();
  CALLGRIND_DUMP_STATS_AT("game firing");
  CALLGRIND_STOP_INSTRUMENTATION;
  std::printf("{\"pilots\":%zu,\"enemies_each\":%zu,\"chosen\":%zu,\"shots\":%zu}\n",
              l.pilots.size(), l.enemies_of[0].x.size(), chosen, shots);
  return 0;
}
