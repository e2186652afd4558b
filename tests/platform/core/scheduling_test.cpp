// Timed repeats, delayed calls, routines and the time scale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/test_components.h"
#include "test_world.h"

namespace af {
namespace {

using testing::probe;

class counting_routines : public typed_component<counting_routines> {
 public:
  static constexpr const char* type_name = "test_counting_routines";
  static void describe(describer<counting_routines>&) {}
  std::vector<double> resumed_at;
  bool finished = false;
  int* alive_locals = nullptr;

  routine waits(double seconds, int times) {
    struct guard {
      int* n;
      ~guard() {
        if (n) --*n;
      }
    } g{alive_locals};
    for (int i = 0; i < times; ++i) {
      co_await wait_seconds(seconds);
      resumed_at.push_back(world().time.precise_time());
    }
    finished = true;
  }
  routine waits_real(double seconds) {
    co_await wait_real_seconds(seconds);
    finished = true;
  }
};

// Starts a zero wait from its first update and notes the frames it started and resumed in.
class zero_wait_in_update : public typed_component<zero_wait_in_update> {
 public:
  static constexpr const char* type_name = "test_zero_wait_in_update";
  static void describe(describer<zero_wait_in_update>&) {}
  std::uint64_t started_in = 0;
  std::uint64_t resumed_in = 0;

  void update() override {
    if (started_in != 0) return;
    started_in = world().frame_count();
    start_routine(wait_zero());
  }
  routine wait_zero() {
    co_await wait_seconds(0);
    resumed_in = world().frame_count();
  }
};

struct scheduling_test : ::testing::Test {
  void SetUp() override { testing::journal().clear(); }
  template <class T>
  T* make() {
    return t.w.create_object("o")->add_component<T>();
  }
  test_world t;
};

TEST_F(scheduling_test, timed_repeat_fires_at_delay_plus_intervals_even_while_disabled) {
  probe* p = make<probe>();
  p->invoke_repeating("tick", 1.0f, 0.2f);
  t.step(0.98);
  EXPECT_EQ(p->count, 0);
  t.step(0.02);
  EXPECT_EQ(p->count, 1);
  p->set_enabled(false);
  t.step(1.0);
  EXPECT_EQ(p->count, 6);  // 1.0, 1.2, ... 2.0
  t.w.destroy(&p->object());
  t.step(1.0);  // nothing runs on a destroyed owner (it would crash under ASan)
}

TEST_F(scheduling_test, repeats_do_not_drift_with_uneven_frames) {
  probe* p = make<probe>();
  p->invoke_repeating("tick", 0.0f, 0.1f);
  for (int i = 0; i < 100; ++i) t.w.step(i % 2 ? 0.013f : 0.031f);
  // 100 frames, 2.2 s in all: calls at 0, 0.1, ... 2.2, none lost to frame jitter.
  EXPECT_EQ(p->count, 23);
}

TEST_F(scheduling_test, delayed_call_runs_once) {
  probe* p = make<probe>();
  p->invoke("tick", 0.5f);
  t.step(3);
  EXPECT_EQ(p->count, 1);
}

// Each way a timer stops for good takes it off the list within a frame; a repeat that runs on
// stays, and so does the other component's.
struct timer_end {
  const char* name;
  void (*end)(world&, probe&);
};
void PrintTo(const timer_end& e, std::ostream* os) { *os << e.name; }

class timer_list_test : public scheduling_test,
                        public ::testing::WithParamInterface<timer_end> {};

TEST_P(timer_list_test, a_timer_that_can_no_longer_run_leaves_the_list) {
  probe* ending = make<probe>();
  probe* staying = make<probe>();
  staying->invoke_repeating("tick", 0.0f, 0.1f);
  ending->invoke_repeating("tick", 0.0f, 0.1f);
  t.frames(2);
  ASSERT_EQ(t.w.timer_count(), 2u);
  GetParam().end(t.w, *ending);
  t.frames(1);
  EXPECT_EQ(t.w.timer_count(), 1u);
  const int before = staying->count;
  t.step(0.5);
  EXPECT_GT(staying->count, before) << "the repeat that stays still runs";
  EXPECT_EQ(t.w.timer_count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    ways_to_end, timer_list_test,
    ::testing::Values(
        timer_end{"cancelled", [](world&, probe& p) { p.cancel_invokes(); }},
        timer_end{"object_destroyed", [](world& w, probe& p) { w.destroy(&p.object()); }},
        timer_end{"component_destroyed", [](world& w, probe& p) { w.destroy_component(&p); }},
        timer_end{"delayed_call_ran",
                  [](world& w, probe& p) {
                    p.cancel_invokes();
                    w.step(0.02);  // the cancelled repeat is swept first
                    p.invoke("tick", 0.01f);
                  }}),
    [](const ::testing::TestParamInfo<timer_end>& info) { return std::string(info.param.name); });

// Each call of "again" asks for the next one a little later, from inside the timer pass.
class relay : public typed_component<relay> {
 public:
  static constexpr const char* type_name = "test_relay";
  static void describe(describer<relay>& d) { d.method("again", &relay::again); }
  std::vector<std::uint64_t> frames;
  void again() {
    frames.push_back(world().frame_count());
    if (frames.size() < 5) invoke("again", 0.05f);
  }
};

// With a repeat far off and nothing else due for many frames, calls asked for from inside the
// timer pass, from an update and from outside the frame still come in the first frame they are
// due, and two due in the same frame come in the order they were asked for.
TEST_F(scheduling_test, calls_come_when_due_however_far_off_the_other_timers_are) {
  probe* far = make<probe>();
  far->invoke_repeating("tick", 30.0f, 30.0f);
  t.frames(10);
  relay* chain = make<relay>();
  chain->invoke("again", 0.0f);
  t.frames(20);
  // Asked for at the end of frame 10 (due at once): frame 11, then 0.05 s on from each call.
  EXPECT_THAT(chain->frames, ::testing::ElementsAre(11, 14, 17, 20, 23));
  probe* second = make<probe>();
  probe* first = make<probe>();
  second->label = "second";
  first->label = "first";
  first->invoke("tick", 0.1f);
  second->invoke("tick", 0.1f);
  testing::journal().clear();
  t.step(0.2);
  std::vector<std::string> ticks;
  for (const std::string& line : testing::journal())
    if (line.find(":tick@") != std::string::npos) ticks.push_back(line.substr(0, line.find('@')));
  EXPECT_THAT(ticks, ::testing::ElementsAre("first:tick", "second:tick"));
  EXPECT_EQ(far->count, 0);
  t.step(30);
  EXPECT_EQ(far->count, 1);
}

TEST_F(scheduling_test, routine_waits_resume_in_the_first_frame_the_time_has_passed) {
  auto* c = make<counting_routines>();
  c->start_routine(c->waits(0.05, 2));
  t.frames(6);
  ASSERT_EQ(c->resumed_at.size(), 2u);
  EXPECT_NEAR(c->resumed_at[0], 0.06, 1e-6);  // 0.05 s falls between frames: the next one
  EXPECT_NEAR(c->resumed_at[1], 0.12, 1e-6);
  EXPECT_TRUE(c->finished);
}

TEST_F(scheduling_test, zero_wait_resumes_next_frame) {
  auto* c = make<counting_routines>();
  t.w.step(0.02f);
  c->start_routine(c->waits(0, 1));
  EXPECT_TRUE(c->resumed_at.empty());
  t.w.step(0.02f);
  ASSERT_EQ(c->resumed_at.size(), 1u);
}

// The routine pass of the frame comes after the updates: it must not take the new routine.
TEST_F(scheduling_test, zero_wait_started_in_an_update_resumes_next_frame) {
  auto* c = make<zero_wait_in_update>();
  t.frames(1);
  ASSERT_NE(c->started_in, 0u);
  EXPECT_EQ(c->resumed_in, 0u) << "not in the frame it started";
  t.frames(1);
  EXPECT_EQ(c->resumed_in, c->started_in + 1);
}

TEST_F(scheduling_test, routine_ends_with_its_owner_without_resuming_and_frees_its_locals) {
  int alive = 1;
  auto* c = make<counting_routines>();
  c->alive_locals = &alive;
  c->start_routine(c->waits(1, 1));
  t.step(0.5);
  t.w.destroy(&c->object());
  EXPECT_EQ(alive, 1);  // the frame lives until the end of the frame...
  t.w.step(0.02f);
  EXPECT_EQ(alive, 0);  // ...and is then destroyed, never resumed
  EXPECT_EQ(t.w.routine_count(), 0u);
  t.step(2);
}

TEST_F(scheduling_test, time_scale_zero_freezes_game_waits_while_real_time_runs) {
  auto* game = make<counting_routines>();
  auto* real = make<counting_routines>();
  game->start_routine(game->waits(1, 1));
  real->start_routine(real->waits_real(1));
  probe* p = make<probe>();
  p->invoke_repeating("tick", 0.5f, 0.5f);
  t.w.time.time_scale = 0;
  t.frames(100);
  EXPECT_FALSE(game->finished);
  EXPECT_TRUE(real->finished);
  EXPECT_EQ(p->count, 0);
  EXPECT_FLOAT_EQ(t.w.time.time(), 0);
  EXPECT_NEAR(t.w.time.real_time(), 2, 1e-4);
  t.w.time.time_scale = 1;
  t.step(1);
  EXPECT_TRUE(game->finished);
  EXPECT_EQ(p->count, 2);
}

TEST_F(scheduling_test, named_method_returning_a_routine_is_started_on_its_component) {
  probe* p = make<probe>();
  p->type().description.find_method("ping")->call(p, {});
  EXPECT_EQ(t.w.routine_count(), 1u);
  t.w.step(0.02f);
  EXPECT_EQ(t.w.routine_count(), 0u);
  EXPECT_THAT(testing::journal(), ::testing::Contains("p:ping1"));
}

}  // namespace
}  // namespace af
