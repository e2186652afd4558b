/*
 * Drives a small world frame by frame and checks what its components, objects and systems see.
 * Most order tests read a shared journal, to which probes add a line per call under their label;
 * they clear it, step the world and compare the whole list, so an extra call fails as surely as a
 * lost one. Other tests hold references, tags, copies and transforms against values worked out by
 * hand or by a second route. A component's place in the passes comes from when it was made, and
 * many of the expected lists rest on that.
 */
#include "platform/core/world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/bit_cast.h"
#include "platform/test_components.h"
#include "test_world.h"

namespace af {
namespace {

using ::testing::ElementsAre;
using testing::journal;
using testing::probe;

// A second kind beside probe, for lookups by kind.
class tally : public typed_component<tally> {
 public:
  static constexpr const char* type_name = "test_tally";
  // Tells one tally from another in the expected lists.
  int id = 0;
};

// Makes probes from inside the frame's passes.
class maker : public typed_component<maker> {
 public:
  static constexpr const char* type_name = "test_maker";
  int in_update = 0, in_late_update = 0;
  const scene_object* original = nullptr;  // when set, the second of three made is its copy
  void update() override {
    // The label is the count still to go, so 3 makes u3, u2 and u1. The count ends at zero, so
    // later frames make nothing until a test sets it again.
    for (; in_update > 0; --in_update)
      if (original && in_update == 2)
        world().instantiate(*original);
      else
        make("u" + std::to_string(in_update));
  }
  void late_update() override {
    for (; in_late_update > 0; --in_late_update) make("l" + std::to_string(in_late_update));
  }
  // The label is written after add_component has returned, so the new probe's awake is journaled
  // under the default "p".
  void make(const std::string& label) {
    world().create_object(label)->add_component<probe>()->label = label;
  }
};

class world_test : public ::testing::Test {
 protected:
  // The journal outlives a test, so lines from the one before would otherwise stand at the front
  // of the first comparison.
  void SetUp() override { journal().clear(); }
  probe* make_probe(const std::string& label, scene_object* parent = nullptr) {
    scene_object* o = t.w.create_object(label, parent);
    auto* p = o->add_component<probe>();
    p->label = label;
    return p;
  }
  test_world t;
};

TEST_F(world_test, awake_at_once_start_before_first_update_then_the_fixed_order) {
  probe* a = make_probe("a");
  EXPECT_THAT(journal(), ElementsAre("p:awake"));  // awake runs before the label was set
  journal().clear();
  // A delay of 0 does not call at once: the tick waits for the timer pass, after the updates, and
  // so bears the time of that frame, 0.02. The routine on the next line does run at once up to its
  // first wait, which puts ping0 ahead of start.
  a->invoke("tick", 0);
  a->start_routine(a->ping());
  t.w.step(0.02f);
  EXPECT_THAT(journal(), ElementsAre("a:ping0", "a:start", "a:update", "a:tick@0.020000", "a:ping1",
                                     "a:late"));
}

TEST_F(world_test, component_made_during_update_starts_next_frame_and_skips_this_update) {
  probe* a = make_probe("a");
  t.w.step(0.02f);
  journal().clear();
  make_probe("b");
  // Starts have a pass of their own before the updates, so b:start comes ahead of a:update
  // although a is the older one.
  t.w.step(0.02f);
  EXPECT_THAT(journal(),
              ElementsAre("p:awake", "b:start", "a:update", "b:update", "a:late", "b:late"));
  (void)a;
}

TEST_F(world_test, components_made_by_the_hundred_during_the_passes_join_in_the_order_made) {
  auto* m = t.w.create_object("maker")->add_component<maker>();
  // Lets the maker start and run a frame with nothing to make, so the next frame holds only the
  // work set below.
  t.w.step(0.02f);
  m->in_update = 300;  // many more than the lists hold room for
  m->in_late_update = 2;
  journal().clear();
  t.w.step(0.02f);
  // Keeps only the update lines, since 302 new probes also journal their awake and other calls.
  auto updates = [] {
    std::vector<std::string> seen;
    for (const std::string& e : journal())
      if (e.ends_with(":update")) seen.push_back(e);
    return seen;
  };
  // None of the new probes updates in the frame that made it, not even those added while the
  // update pass was still running.
  EXPECT_THAT(updates(), ::testing::IsEmpty());
  journal().clear();
  t.w.step(0.02f);
  std::vector<std::string> want;
  for (int i = 300; i > 0; --i) want.push_back("u" + std::to_string(i) + ":update");
  // The two from the late pass were made after the 300, so they come last.
  want.insert(want.end(), {"l2:update", "l1:update"});
  EXPECT_EQ(updates(), want);
}

// Copies of a tree and components made one by one join the update list in the order made.
TEST_F(world_test, copies_made_during_the_update_pass_join_the_next_frame_in_the_order_made) {
  probe* original = make_probe("copy");
  auto* m = t.w.create_object("maker")->add_component<maker>();
  m->original = &original->object();
  m->in_update = 3;  // a probe, a copy, a probe
  t.w.step(0.02f);
  journal().clear();
  t.w.step(0.02f);
  std::vector<std::string> updates;
  for (const std::string& e : journal())
    if (e.ends_with(":update")) updates.push_back(e);
  // The first "copy" is the original, made before the maker. The second is its copy, which carries
  // the same label and stands where u2 would have been.
  EXPECT_THAT(updates, ElementsAre("copy:update", "u3:update", "copy:update", "u1:update"));
}

// Wakes resting components from inside the update pass.
class waker : public typed_component<waker> {
 public:
  static constexpr const char* type_name = "test_waker";
  // Emptied after the wake, so each entry is woken once and a component put to rest later is left
  // alone.
  std::vector<component*> sleepers;
  void update() override {
    journal().push_back("waker:update");
    for (component* c : sleepers) c->set_resting(false);
    sleepers.clear();
  }
};

// Woken in the middle of a pass, a resting component updates at its old place: in this frame
// when that place comes later in the pass, from the next frame otherwise.
TEST_F(world_test, a_resting_component_skips_both_passes_and_wakes_at_its_old_place) {
  probe* a = make_probe("a");
  auto* w = t.w.create_object("waker")->add_component<waker>();
  probe* c = make_probe("c");
  a->set_resting(true);  // before its start: it starts, then rests
  t.w.step(0.02f);
  // Unlike a, this one has already been through a frame when it is put to rest.
  c->set_resting(true);
  journal().clear();
  t.w.step(0.02f);
  EXPECT_THAT(journal(), ElementsAre("waker:update"));
  journal().clear();
  w->sleepers = {a, c};
  t.w.step(0.02f);
  // The pass had gone by a's place when the waker ran, so a misses this update. The late pass had
  // not begun, so a takes part in it within the same frame.
  EXPECT_THAT(journal(), ElementsAre("waker:update", "c:update", "a:late", "c:late"));
  journal().clear();
  t.w.step(0.02f);
  EXPECT_THAT(journal(), ElementsAre("a:update", "waker:update", "c:update", "a:late", "c:late"));
}

TEST_F(world_test, inactive_object_starts_when_first_activated_and_gets_enable_calls) {
  scene_object* parent = t.w.create_object("parent");
  probe* p = make_probe("c", parent);
  // The probe is awake but not started, and still hears of the switch: the disable call does not
  // wait for a start.
  parent->set_active(false);
  t.frames(3);
  EXPECT_THAT(journal(), ElementsAre("p:awake", "c:disable"));
  journal().clear();
  parent->set_active(true);
  t.w.step(0.02f);
  // Enable comes from set_active itself, before the step. The start that three inactive frames
  // held back then comes ahead of the first update.
  EXPECT_THAT(journal(), ElementsAre("c:enable", "c:start", "c:update", "c:late"));
  journal().clear();
  p->set_enabled(false);
  t.w.step(0.02f);
  EXPECT_THAT(journal(), ElementsAre("c:disable"));
}

TEST_F(world_test, a_disabled_component_waits_through_other_switching_and_starts_once_enabled) {
  probe* flashing = make_probe("f");
  probe* waiting = make_probe("w");
  waiting->set_enabled(false);
  t.w.step(0.02f);
  // Four switches leave f enabled as it began. Each one changes the set of running components
  // while w still waits for its start, and none may start w or drop it.
  for (int i = 0; i < 4; ++i) {
    flashing->set_enabled(!flashing->enabled());
    t.w.step(0.02f);
  }
  journal().clear();
  waiting->set_enabled(true);
  t.w.step(0.02f);
  // w updates after f because it was made after f; being enabled late does not move it.
  EXPECT_THAT(journal(),
              ElementsAre("w:enable", "w:start", "f:update", "w:update", "f:late", "w:late"));
}

TEST_F(world_test, destroyed_objects_read_empty_at_once_and_stop_getting_calls) {
  probe* a = make_probe("a");
  probe* child = make_probe("child", &a->object());
  // Both kinds of reference are taken before the destroy, one to the object itself and one to a
  // component on its child.
  object_ref obj = &a->object();
  ref<probe> child_ref = child;
  t.w.step(0.02f);
  journal().clear();
  // The child goes with its parent, so the count has to fall by two, and before any frame has run.
  size_t before = t.w.object_count();
  t.w.destroy(&a->object());
  EXPECT_FALSE(obj);
  EXPECT_FALSE(child_ref);
  EXPECT_EQ(t.w.object_count(), before - 2);
  EXPECT_EQ(t.w.find("child"), nullptr);
  t.frames(2);
  // The journal was cleared before the destroy, so this covers the destroy itself as well as the
  // two frames after it.
  EXPECT_TRUE(journal().empty());
  // A new object reusing the slot is not the old one.
  probe* again = make_probe("again");
  EXPECT_FALSE(obj);
  EXPECT_TRUE(ref<probe>(again));
}

// Writes down the calls it takes part in; the others it leaves as they are.
class diary_system : public world_system {
 public:
  // The diary is kept by reference, so all systems write into one list and their turns can be
  // compared.
  diary_system(std::string name, bool frames, bool steps, std::vector<std::string>& diary)
      : name_(std::move(name)), frames_(frames), steps_(steps), diary_(diary) {}
  void before_frame(world& w) override {
    // Passing the call to the base does what a class without this override would do, so one class
    // can stand for systems that take part and for those that don't.
    if (frames_) diary_.push_back(name_ + " before");
    else world_system::before_frame(w);
  }
  void fixed_step(world& w, float dt) override {
    if (steps_) diary_.push_back(name_ + " step");
    else world_system::fixed_step(w, dt);
  }
  void on_object_destroyed(scene_object& o) override {
    if (steps_) diary_.push_back(name_ + " destroyed " + o.name());
    else world_system::on_object_destroyed(o);
  }

 private:
  std::string name_;
  bool frames_, steps_;
  std::vector<std::string>& diary_;
};

// Systems that leave a call as it is stop being asked, and those that take part keep their
// turn in the order they were added, a system added after the first frames too.
TEST_F(world_test, systems_get_the_calls_they_take_part_in_in_the_order_added) {
  std::vector<std::string> diary;
  t.w.add_system(std::make_unique<diary_system>("a", true, false, diary));
  t.w.add_system(std::make_unique<diary_system>("b", false, true, diary));
  t.w.add_system(std::make_unique<diary_system>("c", true, true, diary));
  // A frame exactly one fixed step long gives one step call per system, which keeps the diary
  // countable.
  t.w.step(world::fixed_step_seconds);
  t.w.step(world::fixed_step_seconds);
  t.w.add_system(std::make_unique<diary_system>("d", true, true, diary));
  // The destroy is told at once, between frames, so its lines come before the third frame's
  // "before" lines. Only systems with steps set write it: b, c and d, but not a.
  t.w.destroy(t.w.create_object("x"));
  t.w.step(world::fixed_step_seconds);
  EXPECT_THAT(diary, ElementsAre("a before", "c before", "b step", "c step",  //
                                 "a before", "c before", "b step", "c step",  //
                                 "b destroyed x", "c destroyed x", "d destroyed x",
                                 "a before", "c before", "d before", "b step", "c step",
                                 "d step"));
}

TEST_F(world_test, destroy_after_delay_counts_game_time) {
  probe* a = make_probe("a");
  object_ref r = &a->object();
  t.w.destroy(&a->object(), 1.0f);
  // 0.98 s stops one frame of 0.02 s short of the delay, and the step after it reaches 1.0 s.
  t.step(0.98);
  EXPECT_TRUE(r);
  t.step(0.02);
  EXPECT_FALSE(r);
}

TEST_F(world_test, tags_are_indexed_in_creation_order_and_skip_inactive_objects) {
  std::vector<scene_object*> made;
  for (int i = 0; i < 4; ++i) {
    made.push_back(t.w.create_object("o" + std::to_string(i)));
    made.back()->set_tag("Player");
  }
  // Keeps its tag and is only passed over by the lookups while inactive.
  made[1]->set_active(false);
  made[0]->set_tag("dead_plane");
  made[0]->set_tag("Player");  // back in its creation place, not at the end
  EXPECT_THAT(t.w.find_all_with_tag("Player"), ElementsAre(made[0], made[2], made[3]));
  // The list is right straight after the destroy, with no frame in between.
  t.w.destroy(made[2]);
  EXPECT_THAT(t.w.find_all_with_tag("Player"), ElementsAre(made[0], made[3]));
  EXPECT_EQ(t.w.find_with_tag("Player"), made[0]);
  EXPECT_TRUE(t.w.find_all_with_tag("nothing").empty());
}

TEST_F(world_test, tags_keep_creation_order_through_mass_removal_and_re_tagging) {
  std::vector<scene_object*> made;
  for (int i = 0; i < 100; ++i) {
    made.push_back(t.w.create_object("o" + std::to_string(i)));
    made.back()->set_tag("Player");
  }
  std::vector<scene_object*> kept;
  // Of each ten objects, number 3 is left alone, number 7 loses its tag and gets it back, and the
  // other eight are destroyed. So 20 of 100 remain, with gaps on both sides of each.
  for (int i = 0; i < 100; ++i) {
    if (i % 10 == 3) {
      kept.push_back(made[i]);
      continue;
    }
    if (i % 10 == 7) {
      made[i]->set_tag("dead_plane");  // gone from the list, then back into its place
      made[i]->set_tag("Player");
      kept.push_back(made[i]);
      continue;
    }
    t.w.destroy(made[i]);
  }
  EXPECT_EQ(t.w.find_all_with_tag("Player"), kept);
  // The lookup above ran with the removals still fresh. This lets a frame end before a new object
  // joins, which must land behind all the old ones.
  t.frames(1);
  scene_object* late = t.w.create_object("late");
  late->set_tag("Player");
  kept.push_back(late);
  EXPECT_EQ(t.w.find_all_with_tag("Player"), kept);
  EXPECT_EQ(t.w.find_with_tag("Player"), made[3]);
}

TEST_F(world_test, template_copy_remaps_inner_references_and_keeps_outer_ones) {
  scene_object* outside = t.w.create_object("outside");
  scene_object* tmpl = t.w.create_object("plane");
  scene_object* gun = t.w.create_object("gun", tmpl);
  auto* root_probe = tmpl->add_component<probe>();
  auto* gun_probe = gun->add_component<probe>();
  // The references cover both kinds: root and gun point at each other inside the tree, and the gun
  // also points at an object outside it. A copy must aim the first kind at its own parts, or using
  // the copy would act on the template.
  root_probe->target = gun;
  root_probe->peer = gun_probe;
  gun_probe->target = outside;
  gun_probe->peer = root_probe;
  tmpl->set_active(false);

  scene_object* copy = t.w.instantiate(*tmpl, {1, 2, 3}, quat_from_euler({0, 90, 0}));
  scene_object* copy_gun = copy->find_child("gun");
  ASSERT_NE(copy_gun, nullptr);
  auto* copy_root = copy->get_component<probe>();
  auto* copy_gun_probe = copy_gun->get_component<probe>();
  EXPECT_EQ(copy_root->target.get(), copy_gun);
  EXPECT_EQ(copy_root->peer.get(), copy_gun_probe);
  EXPECT_EQ(copy_gun_probe->peer.get(), copy_root);
  EXPECT_EQ(copy_gun_probe->target.get(), outside);
  EXPECT_FALSE(copy->active_self());  // copies of inactive templates stay inactive
  EXPECT_NEAR(copy->position().y, 2, 1e-5);
  EXPECT_NEAR(copy->euler_angles().y, 90, 1e-3);
}

TEST_F(world_test, transforms_follow_parents_and_detaching_keeps_world_position) {
  scene_object* parent = t.w.create_object("parent");
  parent->set_position({10, 0, 0});
  parent->set_euler_angles({0, 90, 0});
  scene_object* child = t.w.create_object("child", parent);
  // A turn of 90 degrees about y carries +z to +x, so the local (0, 0, 5) becomes (5, 0, 0), and
  // the parent's 10 makes it 15.
  child->set_local_position({0, 0, 5});
  EXPECT_NEAR(glm::length(child->position() - vec3(15, 0, 0)), 0, 1e-4);
  child->set_parent(nullptr);
  EXPECT_NEAR(glm::length(child->position() - vec3(15, 0, 0)), 0, 1e-4);
  EXPECT_EQ(&child->root(), child);
  // Attaching keeps the world position just as detaching does, so the local position is worked out
  // anew from the parent.
  child->set_parent(parent);
  EXPECT_EQ(&child->root(), parent);
  EXPECT_NEAR(glm::length(child->position() - vec3(15, 0, 0)), 0, 1e-4);
}

// A move by a world offset lands where setting the moved position would, bit for bit, under
// each kind of parent, also when the last move was never read.
TEST_F(world_test, a_move_by_an_offset_lands_where_setting_the_position_would_bit_for_bit) {
  struct parent_case {
    const char* name;
    vec3 at, angles, scale;
    bool has_parent;
  };
  const parent_case cases[] = {{"no parent", {}, {}, {1, 1, 1}, false},
                               {"a group at the origin", {}, {}, {1, 1, 1}, true},
                               {"a moved group", {3.3f, -1, 7}, {}, {1, 1, 1}, true},
                               {"a turned and scaled parent", {3, 1, -2}, {10, 70, 5}, {2, 1, 0.5f}, true}};
  for (const parent_case& c : cases) {
    SCOPED_TRACE(c.name);
    scene_object* parent = nullptr;
    if (c.has_parent) {
      parent = t.w.create_object("parent");
      parent->set_position(c.at);
      parent->set_euler_angles(c.angles);
      parent->set_local_scale(c.scale);
    }
    scene_object* moved = t.w.create_object("moved", parent);
    scene_object* set = t.w.create_object("set", parent);
    for (scene_object* o : {moved, set}) o->set_local_position({0.1f, 2.7f, -3.3f});
    for (int i = 0; i < 20; ++i) {
      // Fractions a float can't hold exactly, so a different order of the sums would show in the
      // last bits.
      const vec3 offset(0.37f * i, -0.011f, 1.0f / (i + 3));
      moved->translate(offset);
      // Reads the position before each write, so this object never has an unread move behind it.
      // The other one does after the skipped checks: at i = 1 it carries the moves of both 0 and
      // 1.
      set->set_position(set->position() + offset);
      if (i % 3 == 0) continue;  // leave a few moves unread
      // Bits are compared because == takes 0 and -0 as equal, and a tolerance would hide the
      // rounding this test is about.
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(bit_cast<std::uint32_t>(moved->position()[k]),
                  bit_cast<std::uint32_t>(set->position()[k]))
            << "move " << i << " axis " << k;
    }
  }
}

TEST_F(world_test, angles_written_one_after_another_turn_as_each_would_alone_bit_for_bit) {
  // Each write changes some of the angles; the object must not keep a part of an earlier one.
  struct write_case {
    const char* name;
    vec3 angles;
  };
  // Each row is set against the one before it: "bank only" keeps pitch and heading, "heading only"
  // the other two. The negative zeros matter because -0 == 0 although their bits differ, so a
  // comparison by value would take such a write for no change.
  const write_case writes[] = {
      {"first write", {10, 20, 30}},
      {"bank only", {10, 20, 31.5f}},
      {"bank again", {10, 20, -200}},
      {"pitch only", {11, 20, -200}},
      {"heading only", {11, 359, -200}},
      {"zero pitch after a pitch", {0, 359, 5}},
      {"negative zero pitch", {-0.0f, 359, 5}},
      {"negative zero heading", {-0.0f, -0.0f, 5}},
      {"past straight up", {120, -0.0f, 5}},
      {"pitch and heading, bank kept", {12, 30, 5}},
      {"negative zero bank", {12, 30, -0.0f}},
      {"zero bank", {12, 30, 0}},
      {"back to the first", {10, 20, 30}},
  };
  scene_object* o = t.w.create_object("aircraft");
  scene_object* other = t.w.create_object("other");
  for (const write_case& w : writes) {
    SCOPED_TRACE(w.name);
    // Other angles on another object, so that anything kept between writes and shared by objects
    // would give a wrong result here.
    other->set_local_euler_angles(w.angles + vec3(1, 2, 3));  // between two writes of o's
    o->set_local_euler_angles(w.angles);
    // Built from this row alone, with no memory of earlier rows.
    quat want = glm::normalize(quat_from_euler(w.angles));
    quat got = o->local_rotation();
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(bit_cast<std::uint32_t>(got[k]), bit_cast<std::uint32_t>(want[k])) << "part " << k;
  }
}

TEST_F(world_test, children_of_a_group_at_the_origin_follow_it_once_it_moves_or_turns) {
  scene_object* group = t.w.create_object("group");
  scene_object* child = t.w.create_object("child", group);
  child->set_position({1, 2, 3});
  child->set_euler_angles({10, 20, 0});
  // Compared exactly: under a parent with no offset, turn or scale, local and world position are
  // the same numbers.
  EXPECT_EQ(child->local_position(), vec3(1, 2, 3));
  EXPECT_NEAR(child->euler_angles().y, 20, 1e-4);
  group->set_position({10, 0, 0});
  EXPECT_NEAR(glm::length(child->position() - vec3(11, 2, 3)), 0, 1e-5);
  group->set_position({0, 0, 0});
  group->set_euler_angles({0, 90, 0});
  // The quarter turn takes (x, z) to (z, -x), so (1, 2, 3) goes to (3, 2, -1), and the heading of
  // 20 becomes 110.
  EXPECT_NEAR(glm::length(child->position() - vec3(3, 2, -1)), 0, 1e-4);
  EXPECT_NEAR(child->euler_angles().y, 110, 1e-3);
  child->set_position({0, 0, 5});
  // The same turn backwards: the world's (0, 0, 5) is (-5, 0, 0) to the group. With the scale of 2
  // and the turn undone below, that local position puts the child at x = -10.
  EXPECT_NEAR(glm::length(child->local_position() - vec3(-5, 0, 0)), 0, 1e-4);
  group->set_local_scale(vec3(2));
  group->set_euler_angles({0, 0, 0});
  EXPECT_NEAR(glm::length(child->position() - vec3(-10, 0, 0)), 0, 1e-4);
}

TEST_F(world_test, lookups_by_kind_give_live_components_in_order_on_crowded_objects) {
  scene_object* o = t.w.create_object("crowded");
  scene_object* child = t.w.create_object("child", o);
  // Indexed by id, and the destroyed ones stay in it, so later lines must pick only entries that
  // still live.
  std::vector<tally*> tallies;
  // More components than an object keeps beside itself: the rest are found all the same.
  for (int i = 0; i < 7; ++i) {
    o->add_component<probe>();
    tallies.push_back(o->add_component<tally>());
    tallies.back()->id = i;
  }
  child->add_component<tally>()->id = 99;
  EXPECT_EQ(o->get_component<tally>(), tallies[0]);
  t.w.destroy_component(tallies[0]);
  t.w.destroy_component(tallies[5]);
  EXPECT_EQ(o->get_component<tally>(), tallies[1]);  // at once, before the frame ends
  // Looks through the object's own components first and then the child's, which is why 99 stays
  // last even after id 7 is added.
  auto ids = [&] {
    std::vector<int> out;
    for (tally* c : o->get_components_in_children<tally>()) out.push_back(c->id);
    return out;
  };
  EXPECT_THAT(ids(), ElementsAre(1, 2, 3, 4, 6, 99));
  t.frames(1);  // the destroyed ones are released
  o->add_component<tally>()->id = 7;
  EXPECT_THAT(ids(), ElementsAre(1, 2, 3, 4, 6, 7, 99));
  // Seven probes and seven tallies, less the two released, plus the new one. The child's tally is
  // not counted.
  EXPECT_EQ(o->components().size(), 13u);
  // Stops short of 5, which is already released. With 6 gone as well, id 7 is the only tally left
  // on the object.
  for (int i = 1; i < 5; ++i) t.w.destroy_component(tallies[i]);
  t.w.destroy_component(tallies[6]);
  t.frames(1);
  EXPECT_EQ(o->get_component<tally>()->id, 7);
  // The loop added a probe first, and removing tallies has not moved it from the front.
  EXPECT_EQ(o->get_component<probe>(), o->components().front().get());
}

TEST_F(world_test, parts_read_between_moves_follow_every_move_of_their_parent) {
  // Many children and grandchildren, some read after each move and some left unread: each
  // reads where its parent's latest move put it.
  scene_object* body = t.w.create_object("body");
  std::vector<scene_object*> parts;
  for (int i = 0; i < 40; ++i) {
    scene_object* part = t.w.create_object("part", body);
    part->set_local_position({static_cast<float>(i), 0, 0});
    scene_object* tip = t.w.create_object("tip", part);
    tip->set_local_position({0, 1, 0});
    parts.push_back(part);
    parts.push_back(tip);
  }
  for (int move = 1; move <= 6; ++move) {
    body->set_position({0, 0, static_cast<float>(10 * move)});
    // The heading switches between 90 and 0, so a position kept from the previous move is wrong in
    // direction as well as distance.
    body->set_euler_angles({0, move % 2 ? 90.0f : 0.0f, 0});
    // The stride is the number of the move. Move 1 reads all 80, move 2 only the parts at even
    // places, move 3 a mix of parts and tips, so what was left unread changes from move to move.
    for (std::size_t i = 0; i < parts.size(); i += move) {
      scene_object* part = parts[i]->name() == "tip" ? parts[i]->parent() : parts[i];
      // A part has no turn or scale of its own, so its tip lies at the part's local position plus
      // (0, 1, 0) as seen from the body.
      vec3 local = part->local_position() + (parts[i] == part ? vec3(0) : vec3(0, 1, 0));
      vec3 read = parts[i]->position();  // before the body is read again
      EXPECT_NEAR(glm::length(read - body->transform_point(local)), 0, 1e-4)
          << "move " << move << ", part " << i;
    }
  }
}

TEST_F(world_test, messages_call_every_receiver_and_ignore_missing_methods) {
  probe* a = make_probe("a");
  a->object().add_component<probe>()->label = "a2";
  t.w.send_message(a->object(), "add", 500);
  // Passes 1, so the check for 500 below also shows that the unknown name reached no other method.
  t.w.send_message(a->object(), "no_such_method", 1);
  EXPECT_FLOAT_EQ(a->last_arg, 500);
  EXPECT_THAT(journal(), ::testing::Contains("a2:add"));
}

TEST_F(world_test, find_by_name_and_path_sees_only_active_objects) {
  scene_object* hud = t.w.create_object("HUD");
  scene_object* g = t.w.create_object("grounp0", hud);
  // A path with a leading slash is followed from the root, while a bare name finds the object at
  // any depth.
  EXPECT_EQ(t.w.find("/HUD/grounp0"), g);
  EXPECT_EQ(t.w.find("grounp0"), g);
  // Switches off only the parent; the child drops out of the lookup because an ancestor is
  // inactive.
  hud->set_active(false);
  EXPECT_EQ(t.w.find("grounp0"), nullptr);
}

}  // namespace
}  // namespace af
