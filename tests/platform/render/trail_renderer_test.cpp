#include "platform/render/trail_renderer.h"

#include <gtest/gtest.h>

#include "test_world.h"

namespace af {
namespace {

TEST(trail_renderer_test, records_the_path_while_enabled_and_drops_points_older_than_time) {
  test_world t;
  scene_object* o = t.w.create_object("piece");
  auto* trail = o->add_component<trail_renderer>();
  trail->time = 0.5f;
  for (int frame = 0; frame < 50; ++frame) {
    o->translate({1, 0, 0});
    t.w.step(0.02f);
  }
  // Half a second of 0.02 s frames, the newest where the object ended the frame.
  EXPECT_NEAR(static_cast<float>(trail->points().size()), 26.0f, 1.0f);
  EXPECT_FLOAT_EQ(trail->points().back().position.x, 50.0f);
  EXPECT_GE(trail->points().front().position.x, 50.0f - 26.0f);

  trail->set_enabled(false);
  std::size_t kept = trail->points().size();
  t.step(1.0);
  EXPECT_EQ(trail->points().size(), kept);
}

}  // namespace
}  // namespace af
