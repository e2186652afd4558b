/*
 * Checks how the target board turns a world's tagged aircraft into a list with sides, positions
 * and enemy lists, and when that list is gathered afresh. The tests build aircraft under side
 * objects, ask for the list through the fixture, change the world and ask again. Within one frame
 * a change may show only once it is reported or the other pass asks, so the order of the steps
 * matters. Two of the tests copy an enemy list out and read it against a later gathering.
 */
#include "battle/ai/target_board.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/scene_object.h"
#include "test_world.h"

namespace af {
namespace {

// Both sides carry this one tag, so friend and enemy differ only by the object they hang under.
constexpr const char* tag = "Player";
using pass = target_board::pass;

class target_board_test : public ::testing::Test {
 protected:
  scene_object& aircraft(scene_object* parent, vec3 pos) {
    scene_object* o = t.w.create_object("aircraft", parent);
    o->set_tag(tag);
    o->set_position(pos);
    return *o;
  }
  // Tests call this again after a change instead of reading on through a reference they already
  // hold.
  const target_board::entry_list& now(pass p = pass::repeats) {
    return target_board::of(t.w).current(t.w, tag, p);
  }

  test_world t;
};

TEST_F(target_board_test, lists_the_tagged_active_objects_in_order_with_sides_and_positions) {
  scene_object& side_a = *t.w.create_object("side_a");
  scene_object& side_b = *t.w.create_object("side_b");
  scene_object& a1 = aircraft(&side_a, {1, 2, 3});
  scene_object& b1 = aircraft(&side_b, {4, 5, 6});
  scene_object& alone = aircraft(nullptr, {7, 8, 9});
  // Made after side_b's aircraft and the one without a parent, so the expected a1, b1, alone, a2
  // is the order of making; grouping by parent would put a2 second.
  scene_object& a2 = aircraft(&side_a, {10, 11, 12});
  // Tagged but inactive, while the next object is active but untagged: each misses one condition
  // and must stay off the list.
  aircraft(&side_b, {0, 0, 0}).set_active(false);
  t.w.create_object("untagged", &side_a);

  const auto& list = now();

  EXPECT_EQ(list.objects, (std::vector<scene_object*>{&a1, &b1, &alone, &a2}));
  ASSERT_EQ(list.sides.size(), 4u);
  EXPECT_EQ(list.sides[0], list.sides[3]);
  EXPECT_NE(list.sides[0], list.sides[1]);
  EXPECT_NE(list.sides[2], list.sides[0]);
  EXPECT_NE(list.sides[2], list.sides[1]);
  EXPECT_EQ(list.side_of(&side_a), list.sides[0]);
  EXPECT_EQ(list.side_of(&alone), list.sides[2]);
  EXPECT_EQ(list.side_of(t.w.create_object("elsewhere")), target_board::no_side);
  EXPECT_EQ(list.handles[1], b1.handle());
  EXPECT_EQ(vec3(list.x[3], list.y[3], list.z[3]), vec3(10, 11, 12));
}

// Gathered again whenever what it holds may have changed: each frame's passes, a destroyed
// object, a change the game reports, and in the starts pass any object made.
TEST_F(target_board_test, gathers_again_after_every_change_it_can_see) {
  scene_object& side = *t.w.create_object("side");
  scene_object& first = aircraft(&side, {0, 0, 0});
  scene_object& second = aircraft(&side, {0, 0, 10});
  // Gathers once up front, so that the checks below start from a list that has gone out of date.
  ASSERT_EQ(now().objects.size(), 2u);

  t.frames(1);
  first.set_position({5, 0, 0});
  EXPECT_EQ(now().x[0], 5) << "a new frame";
  // Moved again inside the same frame and not reported: asking for the other pass is what has to
  // bring the 6.
  first.set_position({6, 0, 0});
  EXPECT_EQ(now(pass::starts).x[0], 6) << "the other pass";

  aircraft(&side, {0, 0, 20});
  EXPECT_EQ(now(pass::starts).objects.size(), 3u) << "an object made in the starts pass";

  t.w.destroy(&second);
  EXPECT_EQ(now(pass::starts).objects.size(), 2u) << "a destroyed object";

  // With second destroyed and first retagged, the aircraft made in between is the one left.
  first.set_tag("dead_plane");
  target_board::note_change(t.w);
  EXPECT_EQ(now(pass::starts).objects.size(), 1u) << "a reported change of tag";
}

// The line-up count names the objects, their order and their sides: a pilot's kept list may
// stand for the board's packing while the count stays. Each side's packing holds the others.
TEST_F(target_board_test, the_line_up_count_changes_with_members_order_or_side_only) {
  scene_object& side_a = *t.w.create_object("side_a");
  scene_object& side_b = *t.w.create_object("side_b");
  scene_object& a1 = aircraft(&side_a, {1, 2, 3});
  aircraft(&side_b, {4, 5, 6});
  scene_object& a2 = aircraft(&side_a, {7, 8, 9});
  const std::uint64_t first = now().membership;
  EXPECT_NE(first, 0u);
  const auto& packed = now().enemies_packed(now().side_of(&side_a));
  // The entries are a1 at 0, side_b's aircraft at 1 and a2 at 2, so side_a's packing holds the
  // single index 1 and that aircraft's position.
  EXPECT_EQ(packed.entry, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(vec3(packed.x[0], packed.y[0], packed.z[0]), vec3(4, 5, 6));
  EXPECT_EQ(now().enemies_of(now().side_of(&side_a)).membership(), first);

  // The new frame makes the board gather again; without it the count could stay equal merely
  // because the old list came back.
  t.frames(1);
  a1.set_position({0, 0, 0});
  EXPECT_EQ(now().membership, first) << "only moved";

  struct change {
    const char* name;
    std::function<void()> make;
  };
  const change changes[] = {
      {"a new member", [&] { aircraft(&side_b, {0, 0, 1}); }},
      {"one of them leaves", [&] { a2.set_tag("dead_plane"); }},
      {"one of them changes side", [&] { a1.set_parent(&side_b, true); }},
  };
  // The changes pile up in one world, so each count is compared with the one just before it, not
  // with the first.
  std::uint64_t last = first;
  for (const change& c : changes) {
    c.make();
    target_board::note_change(t.w);
    EXPECT_NE(now().membership, last) << c.name;
    last = now().membership;
  }
}

// A pilot keeps the enemies of the gathering it searched on; the board's next gathering leaves
// that list as it was, and the board answers positions only for what it lists now.
TEST_F(target_board_test, a_kept_enemy_list_outlives_the_next_gathering_and_positions_are_current) {
  scene_object& side_a = *t.w.create_object("side_a");
  scene_object& side_b = *t.w.create_object("side_b");
  scene_object& a1 = aircraft(&side_a, {1, 0, 0});
  scene_object& b1 = aircraft(&side_b, {2, 0, 0});
  scene_object& b2 = aircraft(&side_b, {3, 0, 0});

  const auto& first = now();
  // Held by value and as long as the whole board: a target's place in it is its entry number on
  // the board.
  const target_board::target_list kept = first.enemies_of(first.side_of(&side_a));
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_FALSE(kept[0]) << "the own side's entry stays empty";
  EXPECT_EQ(kept[1].get(), &b1);
  EXPECT_EQ(kept[2].get(), &b2);

  t.frames(1);
  t.w.destroy(&b1);
  b2.set_position({30, 0, 0});
  aircraft(&side_b, {4, 0, 0});
  const auto& second = now();
  const target_board::target_list fresh = second.enemies_of(second.side_of(&side_a));
  EXPECT_EQ(fresh.size(), 3u);
  // The size alone proves little, as one aircraft went and one came. The board now lists a1, b2
  // and the newcomer, so a rewritten list would hold b2 at 1 instead of 2.
  ASSERT_EQ(kept.size(), 3u) << "what the pilot kept is not rewritten";
  EXPECT_FALSE(kept[1]) << "and reads the destroyed one as gone";
  EXPECT_EQ(kept[2].get(), &b2);

  vec3 at;
  // b2 has moved up from entry 2 to entry 1. The search from hint 0 finds it there and leaves the
  // hint one past it, at 2; a1 at entry 0 then lies behind the hint, which ends at 1.
  std::size_t hint = 0;
  ASSERT_TRUE(second.position_of(b2.handle(), hint, at)) << "not at the hinted entry";
  EXPECT_EQ(at, vec3(30, 0, 0));
  EXPECT_EQ(hint, 2u) << "past b2's entry";
  ASSERT_TRUE(second.position_of(a1.handle(), hint, at)) << "behind the hint";
  EXPECT_EQ(at, vec3(1, 0, 0));
  EXPECT_EQ(hint, 1u);
  hint = 0;
  EXPECT_FALSE(second.position_of(kept[1].raw, hint, at)) << "destroyed";
  EXPECT_EQ(hint, 0u) << "a miss leaves the hint where it was";
  // The list has three entries, so 7 cannot serve as an index; the search must still reach a1 at
  // entry 0.
  hint = 7;
  ASSERT_TRUE(second.position_of(a1.handle(), hint, at)) << "a hint past the end";
  a1.set_tag("dead_plane");
  target_board::note_change(t.w);
  hint = 0;
  EXPECT_FALSE(now().position_of(a1.handle(), hint, at)) << "no longer tagged";
  EXPECT_FALSE(now().position_of(raw_handle{}, hint, at)) << "the empty reference";
}

// The firing step walks a pilot's kept list beside the board: each entry where the hint says,
// and the walk back in step after an aircraft has left the board in between.
TEST_F(target_board_test, a_kept_list_walked_with_a_hint_finds_every_position_after_a_loss) {
  scene_object& side_a = *t.w.create_object("side_a");
  scene_object& side_b = *t.w.create_object("side_b");
  aircraft(&side_a, {1, 0, 0});
  std::vector<scene_object*> enemies;
  for (int i = 0; i < 4; ++i) enemies.push_back(&aircraft(&side_b, {10.0f * i, 0, 0}));
  const auto& first = now();
  const target_board::target_list kept = first.enemies_of(first.side_of(&side_a));

  t.frames(1);
  // The board now lists side_a's aircraft and the enemies at 0, 20 and 30: four entries against
  // five in the kept list.
  t.w.destroy(enemies[1]);
  const auto& second = now();
  std::vector<vec3> found;
  std::size_t hint = 0;
  for (const object_ref& target : kept) {
    vec3 at;
    // The own side's empty entry still matches a place on the board, so the hint is stepped over
    // it by hand. It goes to 1 here, to 2 after the first enemy, stays at 2 for the destroyed one,
    // then reaches 3 and 4.
    if (target.raw.index == 0) {
      ++hint;
      continue;
    }
    if (second.position_of(target.raw, hint, at)) found.push_back(at);
  }
  EXPECT_EQ(found, (std::vector<vec3>{{0, 0, 0}, {20, 0, 0}, {30, 0, 0}}));
  EXPECT_EQ(hint, second.objects.size());
}

}  // namespace
}  // namespace af
