// The pilots' target search and firing step measure every candidate at once from packed
// positions. Against plain scans that test each candidate on its own, on many random layouts,
// the search must choose the same targets with the same distances to the last bit, and the
// firing step must make the same draws and leave the same commands.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "battle/ai/ai_sys.h"
#include "battle/ai/target_board.h"
#include "battle/aircraft/plane_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "platform/core/random_source.h"
#include "platform/core/scene_object.h"
#include "test_world.h"

namespace af {
namespace {

constexpr const char* candidate_tag = "Player";
constexpr int layouts_per_case = 60;
constexpr int pilots_per_layout = 6;

struct scan_result {
  scene_object* enemy = nullptr;
  scene_object* enemy_bad = nullptr;
  float enemy_dis = 9999;
  float enemy_bad_dis = 9999;
  float now_dis = -1;  // none measured
  std::vector<scene_object*> all;
};

// Every candidate in list order, measured in full, strict comparisons: the search as the rules
// state it.
scan_result plain_scan(world& w, scene_object& self) {
  scan_result r;
  const vec3 here = self.position();
  const vec3 ahead = self.forward();
  for (scene_object* c : w.find_all_with_tag(candidate_tag)) {
    if (&c->root() == &self.root()) {
      r.all.push_back(nullptr);
      continue;
    }
    r.all.push_back(c);
    const vec3 towards = c->position() - here;
    r.now_dis = magnitude(towards);
    if (glm::dot(ahead, normalized(towards, r.now_dis)) > 0.1f) {
      if (r.now_dis < r.enemy_dis) {
        r.enemy = c;
        r.enemy_dis = r.now_dis;
      }
    } else if (r.now_dis < r.enemy_bad_dis) {
      r.enemy_bad = c;
      r.enemy_bad_dis = r.now_dis;
    }
  }
  if (!r.enemy) {
    r.enemy = r.enemy_bad;
    r.enemy_dis = r.enemy_bad_dis;
  }
  return r;
}

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// What a firing step leaves behind: the next draw and the pilot's and flight model's commands.
struct fire_result {
  std::uint32_t next_draw;
  float trackspeed;
  int action;
  float machinegun_firetime;
};

fire_result outcome(world& w, ai_sys& pilot) {
  random_source after = w.random;
  return {after.next_bits(), pilot.trackspeed, pilot.action,
          pilot.plane_sys->machinegun_firetime};
}

// Every kept entry in list order through the aim test itself: the firing step as the rules
// state it (no shotgun aboard, a cannon that is reloading).
void plain_fire(world& w, ai_sys& pilot) {
  plane_sys& flight = *pilot.plane_sys;
  for (const object_ref& e : pilot.enemy_all) {
    if (!e) continue;
    if (pilot.check_aim(0.95f, e) && flight.sniper_sys &&
        w.random.value() > 0.99f - pilot.ai_level / 15.4f) {
      flight.sniper_fire();
      continue;
    }
    if (pilot.check_aim(0.9f, e)) flight.machinegun_firetime = 0.5f;
  }
}

// A layout: places candidates (and the pilots' own wing-mates) around the pilots.
struct layout_case {
  const char* name;
  std::function<void(random_source&, scene_object& own, scene_object& other, world& w,
                     std::vector<scene_object*>& pilots)>
      build;
};
void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }

scene_object& place(world& w, scene_object* parent, vec3 pos) {
  scene_object* o = w.create_object("aircraft", parent);
  o->set_tag(candidate_tag);
  o->set_position(pos);
  return *o;
}

quat random_heading(random_source& r) {
  return quat_from_euler(
      {r.range(-89.0f, 89.0f), r.range(-180.0f, 180.0f), r.range(-60.0f, 60.0f)});
}

scene_object& pilot_at(world& w, scene_object& own, vec3 pos, quat heading,
                       std::vector<scene_object*>& pilots) {
  scene_object& p = place(w, &own, pos);
  p.set_rotation(heading);
  pilots.push_back(&p);
  return p;
}

// Two formations closing head on, as the skirmish lines them up, a little shuffled.
void formations(random_source& r, scene_object& own, scene_object& other, world& w,
                std::vector<scene_object*>& pilots) {
  for (int i = 0; i < 48; ++i) {
    const vec3 slot(static_cast<float>(i % 8) * 40 - 140, 120 + static_cast<float>(i % 4) * 10,
                    static_cast<float>(i / 8) * 40);
    const vec3 jitter(r.range(-3.0f, 3.0f), r.range(-3.0f, 3.0f), r.range(-3.0f, 3.0f));
    place(w, &other, slot + vec3(0, 0, 150) + jitter);
    if (i < pilots_per_layout)
      pilot_at(w, own, vec3(slot.x, slot.y, -150 - slot.z) + jitter,
               quat_from_euler({r.range(-5.0f, 5.0f), r.range(-20.0f, 20.0f), 0}), pilots);
    else
      place(w, &own, vec3(slot.x, slot.y, -150 - slot.z) + jitter);
  }
}

// Scattered over a wide box, headings anywhere.
void scattered(random_source& r, scene_object& own, scene_object& other, world& w,
               std::vector<scene_object*>& pilots) {
  auto anywhere = [&] {
    return vec3(r.range(-400.0f, 400.0f), r.range(0.0f, 400.0f), r.range(-400.0f, 400.0f));
  };
  for (int i = 0; i < 80; ++i) place(w, r.value() < 0.6f ? &other : &own, anywhere());
  for (int i = 0; i < pilots_per_layout; ++i)
    pilot_at(w, own, anywhere(), random_heading(r), pilots);
}

// Whole-number points close by, noses along the axes: many equal distances, exact cosines,
// candidates on top of the pilot and of each other.
void grid_ties(random_source& r, scene_object& own, scene_object& other, world& w,
               std::vector<scene_object*>& pilots) {
  auto grid = [&] {
    return vec3(static_cast<float>(r.range(-4, 5)), static_cast<float>(r.range(-4, 5)),
                static_cast<float>(r.range(-4, 5)));
  };
  for (int i = 0; i < 60; ++i) place(w, &other, grid());
  for (int i = 0; i < pilots_per_layout; ++i) {
    const float yaw = 90.0f * static_cast<float>(r.range(0, 4));
    const float pitch = 90.0f * static_cast<float>(r.range(-1, 2)) * 0.5f;
    pilot_at(w, own, grid(), quat_from_euler({pitch, yaw, 0}), pilots);
  }
}

// On and around the edge of the cone: cosines a few steps of rounding from 0.1, inside the
// shortcut's margin and just beyond it, at distances that repeat.
void cone_edge(random_source& r, scene_object& own, scene_object& other, world& w,
               std::vector<scene_object*>& pilots) {
  const vec3 here(0, 150, 0);
  for (int i = 0; i < pilots_per_layout; ++i) pilot_at(w, own, here, quat(1, 0, 0, 0), pilots);
  const float cosines[] = {0.1f,
                           std::nextafter(0.1f, 1.0f),
                           std::nextafter(0.1f, 0.0f),
                           0.1005f,
                           0.0995f,
                           0.1003f,
                           0.0997f,
                           0.103f,
                           0.097f};
  for (int i = 0; i < 70; ++i) {
    const float c = cosines[r.range(0, static_cast<int>(std::size(cosines)))];
    const float around = r.range(0.0f, 6.2831853f);
    const float s = std::sqrt(1 - c * c);
    const vec3 dir(s * std::cos(around), s * std::sin(around), c);
    const float dis = 20.0f + 5.0f * static_cast<float>(r.range(0, 8));
    place(w, &other, here + dir * dis);
  }
}

// Candidates that are roots themselves, or deeper in a tree, among the two sides.
void hierarchy(random_source& r, scene_object& own, scene_object& other, world& w,
               std::vector<scene_object*>& pilots) {
  auto near = [&] {
    return vec3(r.range(-80.0f, 80.0f), r.range(50.0f, 200.0f), r.range(-80.0f, 80.0f));
  };
  scene_object& flight = place(w, &other, near());
  scene_object& own_flight = *w.create_object("own_flight", &own);
  for (int i = 0; i < 40; ++i) {
    const int where = r.range(0, 4);
    scene_object* parent = where == 0   ? nullptr
                           : where == 1 ? &flight
                           : where == 2 ? &own_flight
                                        : &other;
    place(w, parent, near());
  }
  for (int i = 0; i < pilots_per_layout; ++i)
    pilot_at(w, i % 2 ? own_flight : own, near(), random_heading(r), pilots);
}

class ai_search_shortcut : public ::testing::TestWithParam<layout_case> {
 protected:
  // Each of the case's layouts in a world of its own, the draws for them from one seed.
  template <class Check>
  void for_each_layout(std::uint64_t seed, Check check) {
    random_source r(seed);
    for (int layout = 0; layout < layouts_per_case; ++layout) {
      test_world t;
      scene_object& own = *t.w.create_object("side_a");
      scene_object& other = *t.w.create_object("side_b");
      std::vector<scene_object*> pilots;
      GetParam().build(r, own, other, t.w, pilots);
      check(t, r, other, pilots, layout);
    }
  }
};

TEST_P(ai_search_shortcut, chooses_as_the_plain_scan_to_the_last_bit) {
  for_each_layout(7, [](test_world& t, random_source&, scene_object&,
                        const std::vector<scene_object*>& pilots, int layout) {
    for (scene_object* p : pilots) {
      auto* pilot = p->add_component<ai_sys>();
      pilot->enemytag = candidate_tag;
      const scan_result want = plain_scan(t.w, *p);

      pilot->find_near_enemy();

      SCOPED_TRACE("layout " + std::to_string(layout));
      EXPECT_EQ(pilot->enemy.get(), want.enemy);
      EXPECT_EQ(pilot->enemy_bad.get(), want.enemy_bad);
      EXPECT_EQ(bits(pilot->enemy_dis), bits(want.enemy_dis));
      EXPECT_EQ(bits(pilot->enemy_bad_dis), bits(want.enemy_bad_dis));
      if (want.now_dis >= 0) {
        EXPECT_EQ(bits(pilot->now_dis), bits(want.now_dis));
      }
      ASSERT_EQ(pilot->enemy_all.size(), want.all.size());
      for (std::size_t i = 0; i < want.all.size(); ++i)
        EXPECT_EQ(pilot->enemy_all[i].get(), want.all[i]) << "entry " << i;
    }
  });
}

// Half the pilots carry a cannon (always reloading, so a shot changes nothing but the draws),
// at the lowest and the highest ordinary level. Each fires once on the line-up it searched (the
// board's own packing) and once after the line-up changed (its kept list looked up on the board).
TEST_P(ai_search_shortcut, fires_as_the_plain_aim_tests_to_the_last_draw) {
  for_each_layout(11, [](test_world& t, random_source& r, scene_object& other,
                         const std::vector<scene_object*>& pilots, int layout) {
    for (std::size_t k = 0; k < pilots.size(); ++k) {
      scene_object& p = *pilots[k];
      auto* flight = p.add_component<plane_sys>();
      if (k % 2) {
        auto* cannon = t.w.create_object("sniper", &p)->add_component<sniper_sys>();
        cannon->sniper_reload = 1000;
        flight->sniper_sys = cannon;
      }
      auto* pilot = p.add_component<ai_sys>();
      pilot->enemytag = candidate_tag;
      pilot->plane_sys = flight;
      pilot->ai_level = k % 4 < 2 ? 2.2f : 7.0f;
      t.w.send_message(p, ai_sys::find_near_enemy_method);
      for (const char* line_up : {"searched", "changed"}) {
        SCOPED_TRACE(std::string("layout ") + std::to_string(layout) + ", line-up " + line_up);
        if (line_up == std::string("changed")) {
          place(t.w, &other, vec3(r.range(-50.0f, 50.0f), 150, r.range(-50.0f, 50.0f)));
          target_board::note_change(t.w);
        }
        auto ready = [&] {
          pilot->trackspeed = 0;
          pilot->action = ai_sys::manoeuvre;
          flight->machinegun_firetime = 0;
        };
        ready();
        const random_source before = t.w.random;
        plain_fire(t.w, *pilot);
        const fire_result want = outcome(t.w, *pilot);
        t.w.random = before;
        ready();

        pilot->attack();

        const fire_result got = outcome(t.w, *pilot);
        EXPECT_EQ(got.next_draw, want.next_draw);
        EXPECT_EQ(bits(got.trackspeed), bits(want.trackspeed));
        EXPECT_EQ(got.action, want.action);
        EXPECT_EQ(bits(got.machinegun_firetime), bits(want.machinegun_firetime));
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    layouts, ai_search_shortcut,
    ::testing::Values(layout_case{"formations", formations}, layout_case{"scattered", scattered},
                      layout_case{"grid_ties", grid_ties}, layout_case{"cone_edge", cone_edge},
                      layout_case{"hierarchy", hierarchy}),
    [](const ::testing::TestParamInfo<layout_case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af
