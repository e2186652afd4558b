/*
 * Test support that turns each engine callback it overrides into a line of text in one shared
 * journal, and exposes some fields and methods through its description. The journal is a
 * function-local static, so entries outlive the world that wrote them and stay until a test clears
 * them.
 */
#pragma once
// Small components that record what the engine does to them.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af::testing {

// Everything a probe sees goes to one journal, so tests can check the order across probes.
inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class probe : public typed_component<probe> {
 public:
  static constexpr const char* type_name = "test_probe";
  std::string label = "p";
  int count = 0;
  float last_arg = 0;
  object_ref target;
  ref<probe> peer;

  static void describe(describer<probe>& d) {
    d.field("label", &probe::label)
        .field("count", &probe::count)
        .field("target", &probe::target)
        .field("peer", &probe::peer)
        .method("tick", &probe::tick)
        .method("add", &probe::add)
        .method("ping", &probe::ping);
  }
  void awake() override { note("awake"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void late_update() override { note("late"); }
  void on_enable() override { note("enable"); }
  void on_disable() override { note("disable"); }
  void tick() {
    ++count;
    note("tick@" + std::to_string(world().time.time()));
  }
  void add(float v) {
    last_arg = v;
    note("add");
  }
  // The two notes fall on either side of the wait, so the journal shows where the resume lands
  // among the next frame's callbacks.
  routine ping() {
    note("ping0");
    co_await next_frame();
    note("ping1");
  }
  void note(const std::string& what) { journal().push_back(label + ":" + what); }
};

}  // namespace af::testing
