/*
 * Plays sounds through the OpenAL system into memory and judges them mainly by their measured
 * loudness. A test calls start() first, which makes the device and the camera, then speaker() for
 * each sound, and then listen(), which steps the world, mixes as much sound as the step lasted and
 * gives the loudness of each ear. Results are held against fixed thresholds or against an earlier
 * measurement. One test at the end opens a real device by a name that does not exist.
 */
#include "platform/al/al_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/audio/audio_source.h"
#include "platform/render/camera.h"
#include "test_world.h"

namespace af {
namespace {

constexpr int rate = 44100;
// The world advances by this much for every frames_per_step of sound: 44100 x 0.02 = 882. Change
// the three together, or the world's clock and the sound drift apart.
constexpr double frame_seconds = 0.02;
constexpr int frames_per_step = 882;  // rate x frame_seconds
// Any sound played at full volume near the listener is far above this; silence is 0.
constexpr double audible = 500;
// In units of 16-bit samples, like audible. A little above 0, so that a trace of rounding does not
// count as sound.
constexpr double silent = 2;
// Measurements that are compared with each other last this long. Over a whole loop the loudness is
// the same wherever in the loop the listening starts.
constexpr double engine_loop_seconds = 2;

struct loudness {
  double left = 0;
  double right = 0;
  // The louder ear and not the sum, so a sound on one side only still counts in full.
  double both() const { return std::max(left, right); }
};

// A loopback device mixing into memory, a camera at the origin looking along +z.
class al_audio_test : public ::testing::Test {
 protected:
  // Called by each test and not from a SetUp(), because the volume tests pass their own levels.
  void start(float master = 1, float effects = 1) {
    std::unique_ptr<al_audio> a = al_audio::open_loopback(t.w.log, master, effects, rate);
    ASSERT_TRUE(a->has_device());
    // Taken before the move: the world owns the system from then on, and this pointer stays good
    // as long as the world keeps it.
    audio = a.get();
    t.w.add_system(std::move(a));
    eye = t.w.create_object("camera");
    eye->set_tag(camera::main_tag);
    eye->add_component<camera>();
  }
  // Nothing calls play() here: the source starts by itself once the world steps. The world owns
  // the object, so the returned pointer ends with it.
  audio_source* speaker(const std::string& clip, vec3 at, bool loop = true, float volume = 1) {
    scene_object* o = t.w.create_object(clip);
    o->set_position(at);
    auto* s = o->add_component<audio_source>();
    s->clip = clip;
    s->loop = loop;
    s->volume = volume;
    return s;
  }
  // Steps the world for `seconds`, mixing each frame; the RMS of each channel.
  loudness listen(double seconds) {
    double left = 0, right = 0;
    long n = 0;
    // The small margin absorbs the error of adding 0.02 again and again; without it a sum just
    // short of 0.2 would run an eleventh frame. The time must be above 0, or the mean is divided
    // by no samples.
    for (double done = 0; done < seconds - 1e-9; done += frame_seconds) {
      // The step comes before the mixing, so whatever a test has just changed has reached the
      // audio system when the samples are made.
      t.w.step(frame_seconds);
      std::vector<std::int16_t> mix = audio->render(frames_per_step);
      // The samples alternate left and right, and n counts the pairs. The squares are summed as
      // doubles, since an integer sum would soon overflow.
      for (std::size_t i = 0; i + 1 < mix.size(); i += 2) {
        left += double(mix[i]) * mix[i];
        right += double(mix[i + 1]) * mix[i + 1];
        ++n;
      }
    }
    return {std::sqrt(left / n), std::sqrt(right / n)};
  }

  test_world t;
  al_audio* audio = nullptr;
  scene_object* eye = nullptr;
};

TEST_F(al_audio_test, a_firing_machine_gun_is_heard_and_an_idle_one_is_not) {
  start();
  audio_source* gun = speaker("machinegun", vec3(0, 0, 20));
  gun->set_enabled(false);  // as the gun's trigger switches it
  EXPECT_LT(listen(0.2).both(), silent);
  gun->set_enabled(true);
  EXPECT_GT(listen(0.4).both(), audible);
  gun->set_enabled(false);
  // One frame is mixed and not judged, which leaves room for the sound to end before silence is
  // demanded.
  listen(frame_seconds);
  EXPECT_LT(listen(0.2).both(), silent);
  EXPECT_FALSE(t.w.log.contains("OpenAL error"));
}

struct side_case {
  std::string name;
  float camera_yaw;  // degrees about y
  vec3 source;
  bool right_louder;
  friend void PrintTo(const side_case& c, std::ostream* os) { *os << c.name; }
};

class al_audio_side_test : public al_audio_test, public ::testing::WithParamInterface<side_case> {};

TEST_P(al_audio_side_test, a_source_is_louder_in_the_ear_on_its_side) {
  start();
  eye->set_euler_angles(vec3(0, GetParam().camera_yaw, 0));
  speaker("engine", GetParam().source);
  loudness l = listen(0.4);
  ASSERT_GT(l.both(), audible);
  if (GetParam().right_louder)
    EXPECT_GT(l.right, 1.5 * l.left);
  else
    EXPECT_GT(l.left, 1.5 * l.right);
}

// Sides follow the camera and not the world. Turned by 180 degrees, its right is -x, so a source
// at x = -20 is on the right. Turned by 90 it looks along +x with -z on its right, which puts (15,
// 0, -15) ahead and to the right.
INSTANTIATE_TEST_SUITE_P(all, al_audio_side_test,
                         ::testing::Values(side_case{"on_the_right", 0, vec3(20, 0, 0), true},
                                           side_case{"on_the_left", 0, vec3(-20, 0, 0), false},
                                           side_case{"right_of_a_camera_turned_round", 180,
                                                     vec3(-20, 0, 0), true},
                                           side_case{"ahead_and_right_of_a_camera_turned_right", 90,
                                                     vec3(15, 0, -15), true}),
                         [](const auto& info) { return info.param.name; });

struct volume_case {
  std::string name;
  float master;
  float effects;
  float listener_volume;
  friend void PrintTo(const volume_case& c, std::ostream* os) { *os << c.name; }
};

class al_audio_volume_test : public al_audio_test,
                             public ::testing::WithParamInterface<volume_case> {};

TEST_P(al_audio_volume_test, a_zero_volume_anywhere_on_the_way_is_silent) {
  start(GetParam().master, GetParam().effects);
  t.w.audio.listener_volume = GetParam().listener_volume;
  speaker("engine", vec3(0, 0, 10));
  EXPECT_LT(listen(0.3).both(), silent);
}

// Each case sets one of the three levels to 0 and leaves the others at 1, so a level that is not
// applied shows up by itself.
INSTANTIATE_TEST_SUITE_P(all, al_audio_volume_test,
                         ::testing::Values(volume_case{"listener_volume", 1, 1, 0},
                                           volume_case{"master", 0, 1, 1},
                                           volume_case{"effects", 1, 0, 1}),
                         [](const auto& info) { return info.param.name; });

TEST_F(al_audio_test, the_listener_volume_scales_what_is_heard) {
  start();
  speaker("engine", vec3(0, 0, 10));
  double full = listen(engine_loop_seconds).both();
  t.w.audio.listener_volume = 0.35f;
  double battle = listen(engine_loop_seconds).both();
  EXPECT_NEAR(battle / full, 0.35, 0.05);
}

TEST_F(al_audio_test, forty_voices_share_thirty_two_sources_and_the_nearest_is_heard) {
  start();
  // Thirty-nine quieter loops far off on the left and one near on the right: with 32 sources,
  // eight voices must go without. Were the near one among them, the left ear would be the louder.
  for (int i = 0; i < 39; ++i) speaker("engine", vec3(-800, 0, 10.0f * i), true, 0.3f);
  speaker("engine", vec3(10, 0, 0));  // made last, so the creation order cannot pick it
  loudness l = listen(0.4);
  EXPECT_EQ(audio->sources_in_use(), al_audio::source_limit);
  EXPECT_GT(l.right, 1.5 * l.left) << "the near source on the right holds a source";
  EXPECT_FALSE(t.w.log.contains("OpenAL error"));
}

TEST_F(al_audio_test, an_aircraft_three_hundred_units_off_is_still_heard) {
  start();
  speaker("engine", vec3(0, 0, 300));
  EXPECT_GT(listen(0.4).both(), audible / 5);
}

// Two copies of one loop in step add up to twice the loudness of one; a copy that came back
// late or from the start would only partly add up. Quiet enough that the output's limiter
// stays out of it.
TEST_F(al_audio_test, a_loop_that_lost_its_source_comes_back_where_its_clock_says) {
  constexpr float quiet = 0.3f;
  start();
  speaker("engine", vec3(0, 0, 10), true, quiet);
  double one = listen(engine_loop_seconds).both();
  audio_source* twin = speaker("engine", vec3(0, 0, 10), true, quiet);
  listen(0.1);
  // Muted and not stopped, so the loop's own clock runs on while it has no source. The count of 1
  // below confirms that the source was really given up.
  twin->volume = 0;  // inaudible: its source goes to others
  listen(0.3);
  EXPECT_EQ(audio->sources_in_use(), 1u);
  twin->volume = quiet;
  listen(0.1);
  // In step, two equal waves double the loudness. Two unrelated ones would give only about 1.41
  // times, far outside the tolerance.
  EXPECT_NEAR(listen(engine_loop_seconds).both() / one, 2.0, 0.02);
}

TEST_F(al_audio_test, a_finished_clip_waits_for_its_play_count_to_grow) {
  start();
  audio_source* s = speaker("hit_0", vec3(0, 0, 10), false);  // 0.4 s long
  EXPECT_GT(listen(0.2).both(), audible / 5);
  // Together with the 0.2 s above this makes 0.5 s, past the clip's end at 0.4 s.
  listen(0.3);
  EXPECT_LT(listen(0.5).both(), silent) << "played once, though the source still plays";
  ASSERT_TRUE(s->is_playing());
  // The source reports playing even after the clip has ended, so that flag cannot ask for a
  // repeat. The higher play count does.
  s->play();
  EXPECT_GT(listen(0.2).both(), audible / 5);
}

struct silence_case {
  std::string name;
  std::function<void(audio_source&, world&)> act;
  friend void PrintTo(const silence_case& c, std::ostream* os) { *os << c.name; }
};

class al_audio_silence_test : public al_audio_test,
                              public ::testing::WithParamInterface<silence_case> {};

TEST_P(al_audio_silence_test, a_looping_sound_ends) {
  start();
  audio_source* s = speaker("engine", vec3(0, 0, 10));
  ASSERT_GT(listen(0.2).both(), audible);
  // One of the cases destroys the source's object, so s must not be used after this call.
  GetParam().act(*s, t.w);
  listen(frame_seconds);
  EXPECT_LT(listen(0.2).both(), silent);
}

INSTANTIATE_TEST_SUITE_P(
    all, al_audio_silence_test,
    ::testing::Values(silence_case{"stopped", [](audio_source& s, world&) { s.stop(); }},
                      silence_case{"disabled",
                                   [](audio_source& s, world&) { s.set_enabled(false); }},
                      silence_case{"object_switched_off",
                                   [](audio_source& s, world&) { s.object().set_active(false); }},
                      silence_case{"object_destroyed",
                                   [](audio_source& s, world& w) { w.destroy(&s.object()); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(al_audio_test, one_shots_play_once_and_interface_sounds_are_heard_from_anywhere) {
  start();
  t.w.audio.play_clip_at_point("hit_1", vec3(0, 0, 5));  // 0.4 s long
  EXPECT_GT(listen(0.2).both(), audible / 5);
  listen(0.3);
  EXPECT_LT(listen(0.3).both(), silent);
  // About 849 units from the origin, so only a sound that ignores distance is still heard in full.
  eye->set_position(vec3(600, 0, 600));
  t.w.audio.play_clip_at_point("ui_tick", vec3(0));
  EXPECT_GT(listen(0.1).both(), audible / 5) << "played at the origin, far from the camera";
}

TEST_F(al_audio_test, a_pause_holds_world_sounds_while_the_music_plays_on) {
  start();
  speaker("engine", vec3(0, 0, 10));
  listen(0.2);
  // Only the world's clock is held: listen() goes on stepping and mixing. The music is started
  // during the pause and must be heard all the same.
  t.w.time.time_scale = 0;
  listen(frame_seconds);
  EXPECT_LT(listen(0.2).both(), silent);
  speaker("battle_music", vec3(0));
  EXPECT_GT(listen(0.4).both(), audible / 5);
  t.w.time.time_scale = 1;
  EXPECT_GT(listen(0.2).both(), audible);
}

TEST_F(al_audio_test, an_unknown_clip_is_named_once_in_the_log_and_plays_nothing) {
  start();
  speaker("no_such_clip", vec3(0, 0, 10));
  // Ten frames pass with the clip missing in each, yet a single line may name it.
  EXPECT_LT(listen(0.2).both(), silent);
  int lines = 0;
  for (const std::string& line : t.w.log.captured) lines += line.find("no_such_clip") != line.npos;
  EXPECT_EQ(lines, 1);
}

TEST(al_audio_device_test, without_a_device_the_game_plays_silently_after_one_log_line) {
  test_world t;
  std::unique_ptr<al_audio> a = al_audio::open(t.w.log, 1, 1, "no such device");
  EXPECT_FALSE(a->has_device());
  t.w.add_system(std::move(a));
  t.w.create_object("speaker")->add_component<audio_source>()->clip = "engine";
  // A source wants to play in all ten frames, so a line logged per frame or per sound would break
  // the count of one.
  t.frames(10);
  ASSERT_EQ(t.w.log.captured.size(), 1u);
  EXPECT_NE(t.w.log.captured[0].find("plays silently"), std::string::npos);
}

}  // namespace
}  // namespace af
