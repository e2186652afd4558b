#pragma once
// F1 shows a panel listing the controls over everything else, and F1 again takes it away. It is
// made of overlay pictures and labels like any screen, so headless runs and replays see the
// same objects come and go.
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/world.h"
#include "settings.h"

namespace af {

class controls_overlay : public world_system {
 public:
  static constexpr const char* toggle_key = "f1";
  static constexpr const char* object_name = "controls_overlay";

  explicit controls_overlay(const settings& s);

  void after_input(world& w) override;
  bool shown() const { return panel_.get() != nullptr; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void show(world& w);

  std::vector<std::string> lines_;
  object_ref panel_;  // empty when hidden; a scene load may take it too
};

}  // namespace af
