#pragma once
// The frame-rate readout: the mean of the per-frame rates over each interval of real time
// (it keeps counting while the game is paused), shown in the screen text on its own object.
#include "platform/core/component.h"

namespace af {

class FPSCounter : public typed_component<FPSCounter> {
 public:
  static constexpr const char* type_name = "FPSCounter";
  // Readouts made before the figure counts as settled.
  static constexpr int settling_readouts = 2;

  // Class-wide: the readout is measured always and shown only when asked for (--fps).
  static inline bool shown = false;

  float updateInterval = 1;
  float accum = 0;
  int frames = 0;
  float timeleft = 0;
  float fps = 15;
  double lastSample = 0;
  int gotIntervals = 0;

  static void describe(describer<FPSCounter>& d);
  void start() override;
  void update() override;

  float GetFPS() const { return fps; }
  bool HasFPS() const { return gotIntervals > settling_readouts; }

 private:
  void readout();
};

}  // namespace af
