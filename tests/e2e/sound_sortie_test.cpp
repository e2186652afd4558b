// A sortie heard through the sound backend flies exactly as a silent one: sound only reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "battle/flow/loading.h"
#include "e2e/run_binary.h"
#include "game_app.h"
#include "platform/al/al_audio.h"

namespace af {
namespace {

constexpr int mix_rate = 22050;
constexpr double mix_step_seconds = 0.02;

// The summary of a seeded autopilot sortie of mission 0, wall time left out.
std::string sortie_summary(bool heard) {
  launch_options o;
  o.headless = true;
  o.scene = "test";
  o.mission = 0;
  o.autopilot = true;
  o.seed = 3;
  std::filesystem::path dir = e2e::fresh_dir(heard ? "heard" : "silent");
  o.data_dir = dir.string();
  loading::reset_launch_parameters();
  game_app app(o);
  world& w = app.game_world();
  al_audio* audio = nullptr;
  if (heard) {
    std::unique_ptr<al_audio> a = al_audio::open_loopback(w.log, 1, 1, mix_rate);
    audio = a.get();
    w.add_system(std::move(a));
  }
  w.load_scene_now(o.scene);
  constexpr double seconds = 40;
  while (w.time.precise_time() < seconds) {
    w.step(mix_step_seconds);
    if (audio) audio->render(static_cast<int>(mix_rate * mix_step_seconds));
  }
  nlohmann::json summary = nlohmann::json::parse(app.summary_json());
  summary.erase("wall_seconds");
  loading::reset_launch_parameters();
  std::filesystem::remove_all(dir);
  return summary.dump();
}

TEST(sound_sortie, a_sortie_heard_through_openal_flies_as_a_silent_one) {
  std::string silent = sortie_summary(false);
  EXPECT_NE(silent.find("\"result\":\"win\""), std::string::npos) << silent;
  EXPECT_EQ(sortie_summary(true), silent);
}

}  // namespace
}  // namespace af
