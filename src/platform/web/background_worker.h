#pragma once
// One thread that runs slow jobs (decoding, parsing) away from the frame, in the order they
// came. A job's `done` runs on the thread that calls hand_back, so the game sees results only
// between its frames. The thread starts with the first job. Destroying the worker waits for the
// job in hand and drops the rest.
#include <deque>
#include <functional>
#include <vector>
#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#endif

namespace af {

class background_worker {
 public:
  background_worker();
  background_worker(const background_worker&) = delete;
  background_worker& operator=(const background_worker&) = delete;

  // `work` runs on the worker and may touch only what it owns or shares with `done`.
  void submit(std::function<void()> work, std::function<void()> done);
  // Runs the `done` of every job finished since the last call.
  void hand_back();

 private:
  struct job {
    std::function<void()> work;
    std::function<void()> done;
  };
  std::deque<job> waiting_;
  // The page has no threads: there hand_back runs the waiting jobs on the frame's thread.
#ifndef __EMSCRIPTEN__
  void run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::vector<std::function<void()>> finished_;
  // Last: it stops and joins before the queues it reads go.
  std::jthread thread_;
#endif
};

}  // namespace af
