#pragma once
// Resumable routines: C++20 coroutines that start at once, run to their first wait, and are
// resumed by the scheduler. A routine is owned by a component and dies with its object.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace af {

// What a suspended routine waits for; the scheduler reads it after every suspension.
struct wait_request {
  enum class kind { game_seconds, real_seconds, next_frame, condition };
  kind what = kind::next_frame;
  double seconds = 0;
  std::function<bool()> ready;
};

class routine {
 public:
  struct promise_type {
    wait_request wait;
    routine get_return_object() {
      return routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };

  routine() = default;
  routine(routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  routine& operator=(routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  routine(const routine&) = delete;
  routine& operator=(const routine&) = delete;
  ~routine() { reset(); }

  bool done() const { return !h_ || h_.done(); }
  void resume() { h_.resume(); }
  const wait_request& wait() const { return h_.promise().wait; }

 private:
  explicit routine(std::coroutine_handle<promise_type> h) : h_(h) {}
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  std::coroutine_handle<promise_type> h_;
};

struct wait_awaiter {
  wait_request request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<routine::promise_type> h) {
    h.promise().wait = std::move(request);
  }
  void await_resume() const noexcept {}
};

// Resumes in the first frame at which this much game time has passed (0: the next frame).
inline wait_awaiter wait_seconds(double s) { return {{wait_request::kind::game_seconds, s, {}}}; }
// The same in real time, which runs while the game is paused.
inline wait_awaiter wait_real_seconds(double s) {
  return {{wait_request::kind::real_seconds, s, {}}};
}
inline wait_awaiter next_frame() { return {{wait_request::kind::next_frame, 0, {}}}; }
// Resumes in the first frame whose check finds the condition true.
inline wait_awaiter wait_until(std::function<bool()> ready) {
  return {{wait_request::kind::condition, 0, std::move(ready)}};
}

}  // namespace af
