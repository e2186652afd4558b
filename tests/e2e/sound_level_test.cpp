// How loud the game plays at full volume settings, heard through OpenAL's loopback mix: the
// battle loud enough that nobody has to turn the system volume up, the menu's music quieter
// than the battle and the mix never clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/flow/loading.h"
#include "e2e/run_binary.h"
#include "game_app.h"
#include "platform/al/al_audio.h"

namespace af {
namespace {

constexpr int mix_rate = 22050;
constexpr double mix_step_seconds = 0.02;

struct mix_level {
  double rms_dbfs = -200;
  double clipped_share = 0;  // of the samples at full scale
};

// The mix of `seconds` of the scene, from `skip` seconds on (after the fades in).
mix_level level_of(const std::string& scene, double skip, double seconds) {
  launch_options o;
  o.headless = true;
  o.scene = scene;
  o.mission = 0;
  o.autopilot = scene == "test";
  o.seed = 3;
  const std::filesystem::path dir = e2e::fresh_dir("level-" + scene);
  o.data_dir = dir.string();
  loading::reset_launch_parameters();
  mix_level level;
  {
    game_app app(o);
    world& w = app.game_world();
    std::unique_ptr<al_audio> a = al_audio::open_loopback(w.log, 1, 1, mix_rate);
    al_audio* audio = a.get();
    w.add_system(std::move(a));
    w.load_scene_now(o.scene);
    double sum = 0;
    std::int64_t count = 0, clipped = 0;
    while (w.time.precise_time() < skip + seconds) {
      w.step(mix_step_seconds);
      const std::vector<std::int16_t> mix =
          audio->render(static_cast<int>(mix_rate * mix_step_seconds));
      if (w.time.precise_time() < skip) continue;
      for (std::int16_t s : mix) {
        sum += static_cast<double>(s) * s;
        if (s >= 32767 || s <= -32767) ++clipped;
      }
      count += static_cast<std::int64_t>(mix.size());
    }
    const double rms = std::sqrt(sum / static_cast<double>(count)) / 32768.0;
    level.rms_dbfs = 20 * std::log10(std::max(rms, 1e-10));
    level.clipped_share = static_cast<double>(clipped) / static_cast<double>(count);
  }
  loading::reset_launch_parameters();
  std::filesystem::remove_all(dir);
  return level;
}

TEST(sound_level, the_battle_plays_loud_the_menu_quieter_and_nothing_clips) {
  const mix_level battle = level_of("test", 4, 20);
  const mix_level menu = level_of("mainbar", 1, 10);
  RecordProperty("battle_rms_dbfs", std::to_string(battle.rms_dbfs));
  RecordProperty("menu_rms_dbfs", std::to_string(menu.rms_dbfs));
  std::printf("battle %.1f dBFS RMS, menu %.1f dBFS RMS\n", battle.rms_dbfs, menu.rms_dbfs);
  EXPECT_GT(battle.rms_dbfs, -24.0);
  EXPECT_LT(battle.rms_dbfs, -12.0);
  EXPECT_LT(battle.clipped_share, 1e-4);
  EXPECT_GT(menu.rms_dbfs, battle.rms_dbfs - 18) << "the menu's music is heard";
  EXPECT_LT(menu.rms_dbfs, battle.rms_dbfs - 4) << "and quieter than the battle";
}

}  // namespace
}  // namespace af
