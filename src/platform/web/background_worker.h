#pragma once
// One thread that runs slow jobs (decoding, parsing) away from the frame, in the order they
// came. A job's `done` runs on the thread that calls hand_back, so the game sees results only
// between its frames. Destroying the worker waits for the job in hand and drops the rest.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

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
  void run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<job> waiting_;
  std::vector<std::function<void()>> finished_;
  // Last: it stops and joins before the queues it reads go.
  std::jthread thread_;
};

}  // namespace af
