/*
 * Checks input scripts from both ends: what the parser refuses, and what an accepted script does
 * to a running world. The parsing tests feed text or files straight to parse or from_file and
 * examine the error, which carries the source name and, for a faulty line, its number. The fixture
 * tests hand the parsed script to a test world as a system, step frames of 0.02 s and read the
 * resulting state from the world's input service. Script time is thus counted in frames: a line at
 * 0.1 takes effect in the fifth.
 */
#include "platform/input/input_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "platform/test_components.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "test_world.h"

namespace af {
namespace {

using ::testing::HasSubstr;

struct bad_script {
  std::string_view text;
  const char* message;  // expected in the error, after "moves.txt:<line>: "
  int line;
};

TEST(input_script_parse, bad_lines_name_the_file_the_line_and_the_fault) {
  // Two limits show in the numbers: 1e39 is too large for a float and fails as a bad x, while
  // 1e300 passes as a time and fails only because the next line goes back to 1. The NUL case gives
  // its length by hand: 13 bytes for the first line plus 9 up to and including the NUL, where a
  // plain literal would have stopped short of it.
  const bad_script cases[] = {
      {"0 key down j\n1 key down J\n", "unknown key 'J'", 2},
      {"# warm-up\n\n0 key sideways j\n", "expected down or up", 3},
      {"x key down j\n", "bad time 'x'", 1},
      {"-1 key down j\n", "0 seconds or more", 1},
      {"2 key down j\n1 key up j\n", "time goes back (1 after 2)", 2},
      {"0 button down 16\n", "button 16 is outside 0..15", 1},
      {"0 button down two\n", "bad button number 'two'", 1},
      {"0 axis Horizontal 1.5\n", "neither none nor a number in -1..1", 1},
      {"0 axis Sideways 1\n", "unknown axis 'Sideways'", 1},
      {"0 touch begin 0 100\n", "missing y", 1},
      {"0 touch begin -1 100 100\n", "touch ids start at 0", 1},
      {"0 touch lift 0\n", "expected touch begin, move, end or cancel", 1},
      {"0 touch end 0 9\n", "unexpected '9'", 1},
      {"0 click\n", "missing object name", 1},
      {"0 jump\n", "unknown action 'jump'", 1},
      {"0\n", "missing action", 1},
      {"0 axis Horizontal nan\n", "neither none nor a number in -1..1", 1},
      {"0 axis Vertical -inf\n", "neither none nor a number in -1..1", 1},
      {"inf key down j\n", "the time must be a finite number", 1},
      {"nan key down j\n", "the time must be a finite number", 1},
      {"0 touch begin 0 nan 10\n", "the x must be a finite number", 1},
      {"0 touch move 0 10 inf\n", "the y must be a finite number", 1},
      {"0 touch begin 0 1e39 10\n", "bad x '1e39'", 1},
      {"0 frame 0\n", "frame duration 0 is outside 0.001..1 s", 1},
      {"0 frame 2\n", "frame duration 2 is outside", 1},
      {"0 frame nan\n", "the frame duration must be a finite number", 1},
      {"0 frame 0.02 x\n", "unexpected 'x'", 1},
      {"0 end now\n", "unexpected 'now'", 1},
      {"0 mouse press\n", "expected mouse move, down or up", 1},
      {"0 mouse move 5\n", "missing y", 1},
      {"0 stick 0.5 1.5\n", "stick value must lie in -1..1", 1},
      {"0 stick 0.5 nan\n", "the stick value must be a finite number", 1},
      {"0 deadzone 0.95 0.1\n", "dead zone must lie in 0..0.9", 1},
      {"0 screen 0 720\n", "screen size must lie in 1..16384 pixels", 1},
      {"0 screen 1280.5 720\n", "bad screen width '1280.5'", 1},
      {std::string_view("0 key down j\n0 key up\0 j\n", 22), "a NUL byte in the line", 2},
      {"1e300 key down j\n1 key up j\n", "time goes back (1 after 1e+300)", 2},
      {"0 key down \x1b[2J\n", "unknown key '\\x1b[2J'", 1},
      // Found by fuzzing: every byte of a long word escaped made a 230-byte message.
      {"1 \xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8"
       "\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8\xd8 3\n",
       "unknown action '\\xd8\\xd8", 1},
  };
  for (const bad_script& c : cases) {
    try {
      // Building the string from the view keeps embedded NUL bytes, which going through a char
      // pointer would cut off.
      input_script::parse(std::string(c.text), "moves.txt");
      // A non-fatal failure, so one wrongly accepted script does not hide the cases after it.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const input_script_error& e) {
      std::string prefix = "moves.txt:" + std::to_string(c.line) + ": ";
      EXPECT_THAT(e.what(), ::testing::StartsWith(prefix)) << c.text;
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.text;
      // The limit bites in the last case: 40 bytes escaped as four characters each make 160, so
      // the quoted word has to be shortened with its escapes counted.
      EXPECT_LE(std::string_view(e.what()).size(), 120u) << e.what();
    }
  }
}

// The parser keeps track of which touch ids are down, so a script with too many fingers fails when
// it is read and not in the middle of a run.
TEST(input_script_parse, at_most_ten_fingers_are_down_at_once) {
  std::string ten;
  for (int id = 0; id < 10; ++id) ten += "0 touch begin " + std::to_string(id) + " 5 5\n";
  // Ending touch 3 leaves nine down, which makes room for id 10. The limit is on fingers down
  // together, not on how many ids a script uses.
  EXPECT_NO_THROW(input_script::parse(ten + "1 touch end 3\n1 touch begin 10 5 5\n", "f.txt"));
  EXPECT_NO_THROW(input_script::parse(ten + "1 touch begin 9 5 5\n", "f.txt")) << "one already down";
  try {
    input_script::parse(ten + "1 touch cancel 11\n1 touch begin 10 5 5\n", "f.txt");
    ADD_FAILURE() << "an eleventh finger was taken";
  } catch (const input_script_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("f.txt:12: touch 10 would be finger 11 down at once (at most 10)"));
  }
}

TEST(input_script_parse, a_huge_bad_line_is_quoted_short) {
  const std::string line = "0 key down " + std::string(10'000'000, 'q') + "\n";
  try {
    input_script::parse(line, "moves.txt");
    FAIL() << "accepted a 10 MB key name";
  } catch (const input_script_error& e) {
    // Ten million bytes of key name must shrink to a short quote that ends in dots, so the message
    // stays readable in a log.
    EXPECT_LT(std::string_view(e.what()).size(), 100u);
    EXPECT_THAT(e.what(), HasSubstr("unknown key 'qqqq"));
    EXPECT_THAT(e.what(), HasSubstr("...'"));
  }
}

// Files that are no script: each would be read forever or fail only after a long wait.
TEST(input_script_file, refuses_what_is_not_a_script_file) {
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // directory.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("airfight-script-files-" + std::to_string(getpid()));
  // Leftovers of an earlier run with the same process id have to go first, because mkfifo fails
  // when its path already exists.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto fifo = dir / "pipe";
  // Opening a pipe for reading blocks while nobody has it open for writing, so the kind of file
  // must be checked before the open.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto big = dir / "big.txt";
  std::ofstream{big};
  // One byte over the limit, the smallest size that must be refused. The file has to exist before
  // it can be resized, hence the empty stream above.
  std::filesystem::resize_file(big, (16u << 20) + 1);
  struct row {
    std::filesystem::path file;
    const char* message;
  };
  const row rows[] = {
      {dir, "is a directory"},
      {"/dev/zero", "is not a regular file"},
      {fifo, "is not a regular file"},
      {big, "larger than 16 MiB"},
  };
  for (const row& r : rows) {
    try {
      input_script::from_file(r.file);
      ADD_FAILURE() << "read " << r.file;
    } catch (const input_script_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(r.file.string() + ": " + r.message));
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(input_script_parse, missing_file_is_named) {
  EXPECT_THROW(
      {
        try {
          input_script::from_file("/nonexistent/moves.txt");
        } catch (const input_script_error& e) {
          EXPECT_THAT(e.what(), HasSubstr("/nonexistent/moves.txt"));
          // Thrown on after the text has been checked, so that EXPECT_THROW still sees the
          // exception and can check its type.
          throw;
        }
      },
      input_script_error);
}

class input_script_test : public ::testing::Test {
 protected:
  // Syntax errors come out of this call, while faults that depend on the scene, such as a click on
  // an object that is not there, come out of a later step.
  void run(const std::string& text) {
    t.w.add_system(std::make_unique<input_script>(input_script::parse(text, "test.txt")));
  }
  // Game time of each frame in which `seen` holds, over `frames` frames.
  template <class F>
  std::vector<float> frames_where(int frames, F seen) {
    std::vector<float> at;
    for (int i = 0; i < frames; ++i) {
      t.w.step(0.02f);
      // The state is read after the step, so the first frame is seen at 0.02 and not at 0. With a
      // time scale of 0 the recorded times stay the same and just their count is of use.
      if (seen(t.w.input)) at.push_back(t.w.time.time());
    }
    return at;
  }
  test_world t;
};

TEST_F(input_script_test, lines_reach_the_game_in_the_frame_of_their_time) {
  run("# a short burst of fire\n"
      "0.1 key down j   # trigger\n"
      "\n"
      "0.2 key up j\n"
      "0.2 button down 3\n");
  auto held = frames_where(15, [](const input_service& in) { return in.get_key("j"); });
  // Down at 0.1 and up at 0.2 gives the frames at 0.10, 0.12, 0.14, 0.16 and 0.18: the frame of
  // the release no longer counts as held.
  ASSERT_EQ(held.size(), 5u);
  EXPECT_NEAR(held.front(), 0.1f, 1e-5f);
  EXPECT_NEAR(held.back(), 0.18f, 1e-5f);
  EXPECT_TRUE(t.w.input.get_joystick_button(3));
}

TEST_F(input_script_test, axis_lines_fix_the_value_until_none) {
  run("0 axis Vertical -0.5\n"
      "0.1 axis Vertical none\n");
  t.w.step(0.02f);
  t.w.step(0.02f);
  EXPECT_EQ(t.w.input.get_axis("Vertical"), -0.5f);
  t.step(0.1);
  // With the fixed value gone the axis falls back to keys and stick. Both are at rest here, hence
  // 0.
  EXPECT_EQ(t.w.input.get_axis("Vertical"), 0.0f);
}

TEST_F(input_script_test, touch_lines_move_a_finger) {
  run("0 touch begin 2 100 200\n"
      "0.04 touch move 2 150 200\n"
      "0.08 touch end 2\n");
  std::vector<touch_phase> phases;
  for (int i = 0; i < 7; ++i) {
    t.w.step(0.02f);
    for (const touch& f : t.w.input.touches()) phases.push_back(f.phase);
  }
  using p = touch_phase;
  // Begin in frame 1, move in frame 2 (0.04 s), no event in frame 3 and end in frame 4 (0.08 s).
  // The three frames after that must add no phase.
  EXPECT_THAT(phases, ::testing::ElementsAre(p::began, p::moved, p::stationary, p::ended));
}

TEST_F(input_script_test, click_presses_and_releases_at_the_centre_of_the_picture) {
  scene_object* target = t.w.create_object("shop");
  auto* receiver = target->add_component<testing::probe>();
  scene_object* button = t.w.create_object("buy");
  // The rectangle is x, y, width and height, so its centre is 100 + 40 / 2 = 120 and 50 + 20 / 2 =
  // 60, where the pointer is expected below.
  button->add_component<ui_image>()->rect = vec4(100, 50, 40, 20);
  auto* b = button->add_component<ui_button>();
  b->handler = "add";
  b->target = target;
  b->arg = 3;
  b->has_arg = true;
  t.w.add_system(std::make_unique<ui_input>());
  run("0.1 click buy\n");

  auto pressed = frames_where(10, [](const input_service& in) { return in.pointer_pressed(); });
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_NEAR(pressed[0], 0.1f, 1e-5f);
  EXPECT_EQ(t.w.input.pointer_position(), vec2(120, 60));
  // The press alone does not run the handler. It runs on the release, which still falls within the
  // ten frames stepped above.
  EXPECT_EQ(receiver->last_arg, 3.0f);
}

// A pause button: stops game time and shows its panel, as the battle's pause button does.
class pause_on_click : public typed_component<pause_on_click> {
 public:
  static constexpr const char* type_name = "test_pause_on_click";
  // Used without a check when the click comes, so it must be set before the script runs.
  object_ref panel;
  void on_click() override {
    world().time.time_scale = 0;
    panel->set_active(true);
  }
};

TEST_F(input_script_test, lines_count_unscaled_time_so_they_reach_a_paused_game) {
  run("0.1 key down j\n");
  t.w.time.time_scale = 0;
  auto held = frames_where(6, [](const input_service& in) { return in.get_key("j"); });
  EXPECT_EQ(held.size(), 2u);  // fed in frame 5 (0.1 s unscaled), held in frames 5 and 6
  EXPECT_EQ(t.w.time.precise_time(), 0.0);
}

TEST_F(input_script_test, a_click_reaches_a_button_that_a_click_of_the_same_time_showed) {
  scene_object* panel = t.w.create_object("panel");
  scene_object* resume = t.w.create_object("resume");
  resume->add_component<ui_image>()->rect = vec4(600, 300, 80, 40);
  auto* counter = resume->add_component<testing::probe>();
  auto* b = resume->add_component<ui_button>();
  b->handler = "tick";
  b->target = resume;
  // As a child of the hidden panel the button is inactive too. Looking it up before the first
  // click has finished would find no active object of that name and throw.
  resume->set_parent(panel);
  panel->set_active(false);
  scene_object* pause = t.w.create_object("pause");
  pause->add_component<ui_image>()->rect = vec4(10, 10, 40, 40);
  pause->add_component<pause_on_click>()->panel = panel;
  pause->add_component<ui_button>();
  t.w.add_system(std::make_unique<ui_input>());
  run("0.1 click pause\n0.1 click resume\n0.1 key down j\n");

  t.frames(6);  // the pause click's press in frame 5, its release (and the handler) in frame 6
  EXPECT_TRUE(panel->active_self());
  EXPECT_EQ(counter->count, 0);
  EXPECT_FALSE(t.w.input.get_key("j"));  // waits behind the second click, in order
  // The second click needs a press frame and a release frame of its own, and the key line follows
  // it. Game time is stopped by now, so this also shows that waiting lines do not depend on it.
  t.frames(2);
  EXPECT_EQ(counter->count, 1);
  EXPECT_TRUE(t.w.input.get_key("j"));
}

TEST_F(input_script_test, click_on_a_missing_object_names_the_line) {
  run("0 key down j\n0.04 click nowhere\n");
  // The name is looked up when the click falls due, not when the script is parsed: this frame at
  // 0.02 s passes, and the error comes once 0.04 s is reached.
  t.w.step(0.02f);
  try {
    t.step(0.1);
    FAIL() << "clicked nothing without complaint";
  } catch (const input_script_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("test.txt:2: no active object named 'nowhere'"));
  }
}

TEST_F(input_script_test, reads_a_file) {
  auto path = std::filesystem::temp_directory_path() / "airfight_input_script_test.txt";
  std::ofstream(path) << "0 key down k\n";
  t.w.add_system(std::make_unique<input_script>(input_script::from_file(path)));
  // The file is deleted before the first frame, so from_file must have read the whole script by
  // the time it returns.
  std::filesystem::remove(path);
  t.frames(2);
  EXPECT_TRUE(t.w.input.get_key("k"));
}

}  // namespace
}  // namespace af
