/*
 * Averages frame rates over intervals of real time. start opens the first interval, update adds
 * each frame to it, and readout publishes the mean and opens the next.
 */
#include "presentation/FPSCounter.h"

#include <cstdio>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/ui_label.h"

namespace af {

void FPSCounter::describe(describer<FPSCounter>& d) {
  d.field("updateInterval", &FPSCounter::updateInterval, between(0, 3600))
      .field("accum", &FPSCounter::accum)
      .field("frames", &FPSCounter::frames)
      .field("timeleft", &FPSCounter::timeleft)
      .field("fps", &FPSCounter::fps)
      .field("gotIntervals", &FPSCounter::gotIntervals);
}

void FPSCounter::start() {
  if (auto* label = get_component<ui_label>()) label->set_enabled(shown);
  timeleft = updateInterval;
  lastSample = world().time.precise_real_time();
}

void FPSCounter::update() {
  const double now = world().time.precise_real_time();
  const auto d = static_cast<float>(now - lastSample);
  // A frame on the same clock reading as the last (the creation frame) has no rate.
  if (d <= 0) return;
  ++frames;
  lastSample = now;
  timeleft -= d;
  accum += 1 / d;
  if (timeleft > 0) return;
  readout();
}

void FPSCounter::readout() {
  // Frames of 0.01 s and 0.04 s give (100 + 25) / 2 = 62.5, the mean of the rates and not frames
  // over time. update counts a frame before calling here, so a fresh interval cannot divide by
  // zero.
  fps = accum / static_cast<float>(frames);
  if (auto* label = get_component<ui_label>()) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(fps));
    label->text = text;
  }
  timeleft = updateInterval;
  accum = 0;
  frames = 0;
  ++gotIntervals;
}

}  // namespace af
