/*
 * Queues jobs and runs each finished job's done inside hand_back. With threads, mutex_ guards both
 * queues and wake_ rouses run; under Emscripten hand_back does the work itself.
 */
#include "platform/web/background_worker.h"

namespace af {

#ifdef __EMSCRIPTEN__
background_worker::background_worker() = default;

void background_worker::submit(std::function<void()> work, std::function<void()> done) {
  waiting_.push_back({std::move(work), std::move(done)});
}

void background_worker::hand_back() {
  std::deque<job> jobs;
  // Jobs submitted from within these calls land in the emptied queue and wait for the next
  // hand_back.
  jobs.swap(waiting_);
  for (job& j : jobs) {
    j.work();
    j.done();
  }
}
#else
background_worker::background_worker() = default;

// The thread starts with the first job: most runs never give the worker one.
void background_worker::submit(std::function<void()> work, std::function<void()> done) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back({std::move(work), std::move(done)});
  }
  if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  wake_.notify_one();
}

void background_worker::hand_back() {
  std::vector<std::function<void()>> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
  }
  // Run outside the lock, so a done may call submit without deadlock.
  for (auto& d : done) d();
}

void background_worker::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (wake_.wait(lock, stop, [this] { return !waiting_.empty(); })) {
    job next = std::move(waiting_.front());
    waiting_.pop_front();
    // Unlocked during work, so submit and hand_back need not wait for a slow job.
    lock.unlock();
    next.work();
    lock.lock();
    finished_.push_back(std::move(next.done));
  }
}
#endif

}  // namespace af
