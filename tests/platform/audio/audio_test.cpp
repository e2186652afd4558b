/*
 * Checks the bookkeeping of sounds without any device: whether a source counts as playing, how
 * often it was started, how loud it should be heard, and which one-shots were played lately. The
 * play count matters beyond the playing flag, since it alone tells a restart from a clip that
 * plays on. Sources act on their own start only once the world steps.
 */
#include <gtest/gtest.h>

#include "platform/audio/audio_service.h"
#include "platform/audio/audio_source.h"
#include "test_world.h"

namespace af {
namespace {

class audio_test : public ::testing::Test {
 protected:
  audio_source* make_source(bool play_on_awake) {
    auto* s = t.w.create_object("speaker")->add_component<audio_source>();
    s->play_on_awake = play_on_awake;
    return s;
  }
  test_world t;
};

TEST_F(audio_test, play_on_awake_plays_at_start_and_on_every_enable_and_stops_on_disable) {
  audio_source* s = make_source(true);
  EXPECT_FALSE(s->is_playing());
  t.w.step(0.02f);
  EXPECT_TRUE(s->is_playing());
  s->set_enabled(false);
  EXPECT_FALSE(s->is_playing());
  s->set_enabled(true);
  EXPECT_TRUE(s->is_playing());
  // One play from the start and one from the enabling. The step that follows must not start it a
  // third time.
  EXPECT_EQ(s->play_count(), 2u);
  t.w.step(0.02f);
  EXPECT_EQ(s->play_count(), 2u);
}

TEST_F(audio_test, play_and_stop_by_hand_and_a_disabled_source_stays_silent) {
  audio_source* s = make_source(false);
  t.w.step(0.02f);
  EXPECT_FALSE(s->is_playing());
  s->play();
  s->play();
  EXPECT_TRUE(s->is_playing());
  EXPECT_EQ(s->play_count(), 2u) << "a second play restarts the clip";
  s->stop();
  EXPECT_FALSE(s->is_playing());
  s->set_enabled(false);
  s->play();
  EXPECT_FALSE(s->is_playing());
}

TEST_F(audio_test, volume_is_stored_as_written_and_clamped_where_it_is_heard) {
  audio_source* s = make_source(false);
  struct volume_case {
    float volume, listener, heard;
  };
  // The source's volume is clamped to 0 to 1 before the listener's is applied: 2 at 0.35 gives
  // 0.35 and not 0.7.
  for (volume_case c : {volume_case{-0.4f, 1, 0}, volume_case{1.6f, 1, 1},
                        volume_case{0.5f, 0.35f, 0.175f}, volume_case{2, 0.35f, 0.35f}}) {
    s->volume = c.volume;
    t.w.audio.listener_volume = c.listener;
    EXPECT_FLOAT_EQ(s->volume, c.volume);
    EXPECT_FLOAT_EQ(s->audible_volume(), c.heard) << c.volume << " x " << c.listener;
  }
}

TEST_F(audio_test, clips_played_at_a_point_are_kept_newest_last_up_to_the_limit) {
  audio_service& a = t.w.audio;
  a.play_clip_at_point("buy", {1, 2, 3}, 0.5f);
  ASSERT_EQ(a.recent_one_shots().size(), 1u);
  EXPECT_EQ(a.recent_one_shots().back().clip, "buy");
  EXPECT_EQ(a.recent_one_shots().back().position, vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(a.recent_one_shots().back().volume, 0.5f);
  // With "buy" this makes six more than the limit, so the oldest are dropped. The total still
  // counts them all, and the newest serial equals it, so serials start at 1 and are not reused.
  for (std::size_t i = 0; i < audio_service::recent_limit + 5; ++i)
    a.play_clip_at_point("hit" + std::to_string(i), {0, 0, 0});
  EXPECT_EQ(a.recent_one_shots().size(), audio_service::recent_limit);
  EXPECT_EQ(a.recent_one_shots().back().clip,
            "hit" + std::to_string(audio_service::recent_limit + 4));
  EXPECT_EQ(a.one_shot_count(), audio_service::recent_limit + 6);
  EXPECT_EQ(a.recent_one_shots().back().serial, a.one_shot_count());
}

}  // namespace
}  // namespace af
