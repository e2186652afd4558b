// A stretch of a seeded skirmish for counting under callgrind: instrumentation is on only for
// the frames asked for (and one before them, so the simulated caches hold the battle when
// counting starts), so the start-up and warm-up cost neither counts nor much time.
//   frame_counts columns|furball PER_SIDE FIRST LAST [each]
// Counts frames FIRST to LAST - 1 (frame 0 brings the aircraft in); `each` dumps every frame's
// counts on its own. Outside valgrind it simply flies the frames.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "skirmish_battle.h"

namespace {

int fail(const char* text) {
  std::fprintf(stderr, "frame_counts: %s\n", text);
  std::fprintf(stderr, "usage: frame_counts columns|furball PER_SIDE FIRST LAST [each]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return fail("expected four or five arguments");
  const std::string_view scene = argv[1];
  if (scene != "columns" && scene != "furball") return fail("the layout is columns or furball");
  const int per_side = std::atoi(argv[2]);
  const int first = std::atoi(argv[3]);
  const int last = std::atoi(argv[4]);
  const bool each = argc == 6 && std::string_view(argv[5]) == "each";
  if (per_side < 0 || first < 0 || last <= first) return fail("expected 0 <= FIRST < LAST");

  af::skirmish_battle b(per_side, scene == "furball" ? af::layout::furball : af::layout::columns);
  for (int frame = 0; frame < last; ++frame) {
    if (frame == first - 1) CALLGRIND_START_INSTRUMENTATION;
    if (frame == first) {
      if (first == 0) CALLGRIND_START_INSTRUMENTATION;
      CALLGRIND_ZERO_STATS;
    }
    b.step();
    if (frame >= first && each) CALLGRIND_DUMP_STATS_AT(("frame " + std::to_string(frame)).c_str());
  }
  if (!each) CALLGRIND_DUMP_STATS_AT("counted frames");
  CALLGRIND_STOP_INSTRUMENTATION;
  std::printf("{\"aircraft\":%d,\"objects\":%zu}\n", 2 * per_side, b.w.object_count());
  return 0;
}
