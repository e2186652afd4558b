// Full screen on a real X server, with a window manager and without one: F11 (or a start in
// full screen) covers the whole screen from its top-left corner, so no part of the picture is
// cut off, and F11 again gives the window back.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/sdl_window.h"
#include "test_world.h"

// Starts an X server of its own and, in half of the cases, openbox, opens an sdl_window there, and
// compares what xwininfo reports with what the world's input holds. SetUp exports the display
// before anything connects to it, because both the window manager and SDL take it from the
// environment. The test then switches between window and full screen, and settle draws frames
// until X reports the expected size. TearDown ends things in the reverse order of their start.
extern char** environ;

namespace af {
namespace {

constexpr int screen_w = 1024;
constexpr int screen_h = 768;

// The pointers in argv lead into the strings of args, which is taken by value, so they stay valid
// until posix_spawnp returns. The child gets the current environ, so a variable set before the
// call reaches it. A failed start gives -1, which stop ignores.
pid_t spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The check matters beyond a failed start: kill with -1 would signal every process the user may
// signal, and 0 the test's own group. waitpid then blocks until the child has ended and been
// reaped.
void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The exit status is dropped, so a command that fails and one that prints nothing both give an
// empty string. Callers rely on that.
std::string output_of(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
  if (!p) return out;
  std::array<char, 512> buf;
  while (std::fgets(buf.data(), buf.size(), p.get())) out += buf.data();
  return out;
}

bool has_program(const std::string& name) {
  return !output_of("command -v " + name + " 2>/dev/null").empty();
}

// Where X itself has the game's window: absolute position and size.
struct x_geometry {
  int x = -1, y = -1, width = 0, height = 0;
};

std::optional<x_geometry> window_on(const std::string& display) {
  const std::string info = output_of("xwininfo -display " + display + " -name Airfight 2>/dev/null");
  // atoi skips the blanks after the key and stops at the line end, so "Width: 640" gives 640. An
  // absent key gives nullopt, so an empty reply is not read as a window at 0,0.
  auto number_after = [&](const std::string& key) -> std::optional<int> {
    auto at = info.find(key);
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(info.c_str() + at + key.size());
  };
  auto x = number_after("Absolute upper-left X:"), y = number_after("Absolute upper-left Y:");
  auto w = number_after("Width:"), h = number_after("Height:");
  if (!x || !y || !w || !h) return std::nullopt;
  return x_geometry{*x, *y, *w, *h};
}

struct screen_case {
  const char* name;
  bool window_manager;
  bool start_full;
  // GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
  friend void PrintTo(const screen_case& c, std::ostream* os) { *os << c.name; }
};

class fullscreen_x11 : public ::testing::TestWithParam<screen_case> {
 protected:
  void SetUp() override {
    if (!has_program("Xvfb") || !has_program("xwininfo")) GTEST_SKIP() << "no Xvfb here";
    if (GetParam().window_manager && !has_program("openbox")) GTEST_SKIP() << "no openbox here";
    // The number lies between 100 and 899, so that tests running side by side seldom meet on one
    // display: process 12345 gives 345 + 100, display ":445".
    const int number = 100 + getpid() % 800;
    display = ":" + std::to_string(number);
    xvfb = spawn({"Xvfb", display, "-screen", "0",
                  std::to_string(screen_w) + "x" + std::to_string(screen_h) + "x24",
                  "-nolisten", "tcp"});
    // The server makes this socket when it is ready for connections; the loop waits up to 100
    // times 50 ms, five seconds.
    const std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(socket)) << "Xvfb did not start";
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (GetParam().window_manager) {
      wm = spawn({"openbox", "--sm-disable"});
      // It owns the screen once it answers for the root window.
      for (int i = 0; i < 100; ++i) {
        if (output_of("xprop -display " + display + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                .find("window id") != std::string::npos)
          break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }
  void TearDown() override {
    // The window goes first, while the server it is connected to still runs; the server goes last.
    // Without a window manager wm is still -1 and stop returns at once.
    window.reset();
    stop(wm);
    stop(xvfb);
  }

  // Frames until X shows the window at that size, or two seconds.
  std::optional<x_geometry> settle(int width, int height) {
    std::optional<x_geometry> g;
    for (int i = 0; i < 100; ++i) {
      window->before_frame(t.w);
      window->swap();
      g = window_on(display);
      // Only the size ends the loop; the position is left to the test. If the size never comes,
      // the last geometry seen is returned, so the failed check prints the real numbers.
      if (g && g->width == width && g->height == height) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    window->before_frame(t.w);
    return g;
  }
  void press_f11() {
    // The event enters SDL's own queue, not X, so no keyboard focus is needed. It takes effect in
    // the frames that the next settle runs.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F11;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  std::string display;
  pid_t xvfb = -1, wm = -1;
  test_world t;
  std::unique_ptr<sdl_window> window;
};

TEST_P(fullscreen_x11, full_screen_covers_the_screen_from_its_corner_and_f11_gives_it_back) {
  window_options o;
  // Smaller than the screen both ways, so settle can't mistake one state for the other.
  o.width = 640;
  o.height = 360;
  o.fullscreen = GetParam().start_full;
  o.pace = false;
  o.vsync = false;
  try {
    window = std::make_unique<sdl_window>(o);
  } catch (const desktop_error& e) {
    GTEST_SKIP() << e.what();
  }
  if (!GetParam().start_full) {
    std::optional<x_geometry> windowed = settle(640, 360);
    ASSERT_TRUE(windowed);
    press_f11();
  }
  std::optional<x_geometry> full = settle(screen_w, screen_h);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->x, 0);
  EXPECT_EQ(full->y, 0) << "the top of the picture would be off the screen";
  EXPECT_EQ(full->width, screen_w);
  EXPECT_EQ(full->height, screen_h);
  EXPECT_EQ(t.w.input.screen_width(), screen_w) << "the game draws on the whole screen";
  EXPECT_EQ(t.w.input.screen_height(), screen_h);

  // For a start in full screen this is the first key press, and the window must still come to the
  // 640 by 360 from the options.
  press_f11();
  std::optional<x_geometry> back = settle(640, 360);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 640);
  EXPECT_EQ(back->height, 360);
  EXPECT_EQ(t.w.input.screen_width(), 640);
}

INSTANTIATE_TEST_SUITE_P(
    servers, fullscreen_x11,
    ::testing::Values(screen_case{"no_window_manager_f11", false, false},
                      screen_case{"openbox_f11", true, false},
                      screen_case{"no_window_manager_started_full", false, true},
                      screen_case{"openbox_started_full", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af
