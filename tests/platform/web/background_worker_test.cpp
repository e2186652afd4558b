/*
 * Checks that a background_worker runs its jobs in order on another thread, and that each job's
 * second function runs on the thread that calls hand_back(). Results therefore arrive only while
 * the test keeps calling it. The second test counts the process's threads to see when the worker's
 * thread begins and ends.
 */
#include "platform/web/background_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

namespace af {
namespace {

// Linux lists one directory entry here for each live thread.
std::size_t threads_of_this_process() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// Hands back until `finished` holds `count` results, for at most a few seconds.
void hand_back_until(background_worker& w, const std::vector<int>& finished, std::size_t count) {
  // A lost job ends the wait at the deadline instead of hanging the run, and the caller's check on
  // the results then fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (finished.size() < count && std::chrono::steady_clock::now() < deadline) {
    w.hand_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(background_worker, runs_jobs_in_order_away_from_the_caller_and_hands_results_back_to_it) {
  background_worker w;
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int> finished;
  // Both flags start true and are only ever and-ed, so one run on the wrong thread leaves them
  // false.
  std::atomic<bool> ran_elsewhere = true;
  std::atomic<bool> done_here = true;
  for (int i = 0; i < 3; ++i)
    w.submit([&] { ran_elsewhere = ran_elsewhere && std::this_thread::get_id() != caller; },
             [&, i] {
               done_here = done_here && std::this_thread::get_id() == caller;
               finished.push_back(i);
             });
  hand_back_until(w, finished, 3);
  EXPECT_EQ(finished, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(ran_elsewhere);
  EXPECT_TRUE(done_here);
}

// Every start makes the web service's workers; most runs never fetch a picture.
TEST(background_worker, starts_its_thread_only_with_the_first_job) {
  const std::size_t before = threads_of_this_process();
  std::optional<background_worker> w(std::in_place);
  EXPECT_EQ(threads_of_this_process(), before);
  std::vector<int> finished;
  w->submit([] {}, [&] { finished.push_back(1); });
  EXPECT_EQ(threads_of_this_process(), before + 1);
  hand_back_until(*w, finished, 1);
  EXPECT_EQ(finished.size(), 1u);
  // The count is compared straight after this, so destruction has to wait for the thread to end.
  w.reset();
  EXPECT_EQ(threads_of_this_process(), before);
}

}  // namespace
}  // namespace af
