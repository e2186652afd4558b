/*
 * Records the input fed to one world, replays the text into a second and compares what the game
 * could read in each frame. An input_recorder watches the input service as its observer and writes
 * the file; input_script parses that text, runs as a system of the second world and also supplies
 * the frame durations. The recording must be finished before the file is read.
 */
#include "platform/input/input_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/run_binary.h"
#include "platform/input/input_script.h"
#include "test_world.h"

namespace af {
namespace {

using ::testing::HasSubstr;

// What the game can read of the input service in one frame.
std::string frame_view(const input_service& in) {
  // Equal strings stand for equal frames, so state missing here goes unchecked; add a field when
  // the script starts to feed something new.
  std::ostringstream s;
  s << in.get_key("j") << in.get_key_down("f1") << in.get_joystick_button(3) << " "
    << in.get_axis("Horizontal") << " " << in.get_axis("Vertical") << " " << in.mouse_held()
    << in.pointer_position().x << "," << in.pointer_position().y << " " << in.screen_width() << "x"
    << in.screen_height() << " " << in.dead_zone().x;
  for (const touch& t : in.touches())
    s << " t" << t.id << ":" << static_cast<int>(t.phase) << "@" << t.position.x << ","
      << t.position.y;
  return s.str();
}

std::string read_all(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Everything fed, at uneven frame durations, comes back frame by frame from the recording.
TEST(input_recorder, a_recording_replays_every_frame_as_it_was) {
  const auto file = e2e::fresh_dir("recorder") / "rec.txt";
  // Nine frames. 1.0 / 60 has no short decimal form, so it shows whether the file keeps enough
  // digits.
  const double durations[] = {0.02, 0.02, 1.0 / 60, 0.0333, 0.0333, 0.0333, 0.02, 0.25, 0.02};
  using feed = std::function<void(input_service&)>;
  // The number is the frame before whose step the action runs. Actions of one frame run in list
  // order, which matters for the key_up and key_down of j in frame 2.
  const std::vector<std::pair<int, feed>> script = {
      {0,
       [](input_service& in) {
         in.set_dead_zone({0.1f, 0.3f});
       }},
      {0, [](input_service& in) { in.key_down("j"); }},
      {1,
       [](input_service& in) {
         in.set_stick({0.123456789f, -0.7f});
       }},
      {1,
       [](input_service& in) {
         in.touch_begin(2, {1000.25f, 30});
       }},
      {2,
       [](input_service& in) {
         in.key_up("j");
         in.key_down("j");  // waits for the next frame
         in.touch_move(2, {990, 31.5f});
       }},
      {3,
       [](input_service& in) {
         in.mouse_move({12.5f, 700});
       }},
      {3, [](input_service& in) { in.mouse_down(); }},
      {4,
       [](input_service& in) {
         in.mouse_up();
         in.key_down("f1");
         in.set_screen_size(1920, 1080);
       }},
      {5,
       [](input_service& in) {
         in.override_axis("Vertical", 0.25f);
         in.touch_end(2);
         in.button_down(3);
       }},
      {7, [](input_service& in) { in.clear_axis_override("Vertical"); }},
  };
  std::vector<std::string> recorded;
  {
    test_world t;
    input_recorder rec(file, {"a test"}, t.w.input, t.w.time);
    t.w.input.set_observer(&rec);
    for (int f = 0; f < static_cast<int>(std::size(durations)); ++f) {
      for (const auto& [at, act] : script)
        if (at == f) act(t.w.input);
      t.w.step(durations[f]);
      recorded.push_back(frame_view(t.w.input));
    }
    ASSERT_TRUE(rec.finish());
    t.w.input.set_observer(nullptr);
  }
  const std::string text = read_all(file);
  EXPECT_THAT(text, ::testing::StartsWith("# a test\n0 screen 1280 720\n0 deadzone 0.1 0.3\n"));
  EXPECT_THAT(text, HasSubstr("0 frame 0.02\n"));

  test_world t;
  auto owned = std::make_unique<input_script>(input_script::parse(text, "rec.txt"));
  // The world takes over the pointer, but the script itself stays where it is in memory, so this
  // reference can still be used in the loop.
  input_script& replay = *owned;
  t.w.add_system(std::move(owned));
  std::vector<std::string> replayed;
  std::vector<double> seconds;
  while (!replay.ended(t.w.time.precise_real_time())) {
    // A missing duration turns into 0 and stops the test, instead of a loop that makes no
    // progress.
    double dt = replay.frame_duration(t.w.time.precise_real_time()).value_or(0);
    ASSERT_GT(dt, 0);
    seconds.push_back(dt);
    t.w.step(dt);
    replayed.push_back(frame_view(t.w.input));
  }
  // Compared exactly, without a tolerance: each duration must come back as the same double.
  EXPECT_EQ(seconds, std::vector<double>(std::begin(durations), std::end(durations)));
  EXPECT_EQ(replayed, recorded);
}

TEST(input_recorder, an_unwritable_file_is_named) {
  test_world t;
  try {
    input_recorder rec("/nonexistent-dir/rec.txt", {}, t.w.input, t.w.time);
    ADD_FAILURE();
  } catch (const input_recorder_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("/nonexistent-dir/rec.txt: cannot write the recording"));
  }
}

}  // namespace
}  // namespace af
