#pragma once
// The seeded skirmish the frame benchmarks and the counting runs fly: the scene as the command
// line loads it, its two sides either lined up in columns or scattered in a furball.
#include <memory>
#include <string_view>

#include "battle/flow/skirmish.h"
#include "game_app.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/store/progress_store.h"

namespace af {

enum class layout { columns, furball };

inline const char* layout_name(layout l) { return l == layout::furball ? "furball" : "columns"; }

struct skirmish_battle {
  static constexpr double frame_seconds = 0.02;

  std::unique_ptr<progress_store> store = progress_store::open_in_memory();
  world w;

  skirmish_battle(int per_side, layout l) {
    register_components();
    w.store = store.get();
    w.random.reseed(1);
    w.drawn = false;
    w.add_system(std::make_unique<physics_world>());
    skirmish::side_a_count = per_side;
    skirmish::side_b_count = per_side;
    skirmish::furball = l == layout::furball;
    w.load_scene_now("skirmish");
  }

  void step() { w.step(frame_seconds); }
};

}  // namespace af
