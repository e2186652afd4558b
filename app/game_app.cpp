#include "game_app.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "frontend/store_keys.h"
#include "platform/content_loader.h"

namespace af {

namespace {
// A headless run with no stop condition still ends.
constexpr double default_headless_seconds = 3600;
}  // namespace

std::filesystem::path data_dir_for(const launch_options& options) {
  return options.data_dir.empty() ? default_data_dir() : std::filesystem::path(options.data_dir);
}

game_app::game_app(const launch_options& options) : options_(options) {
  register_components();
  std::filesystem::path content =
      options.content_dir.empty() ? std::filesystem::path(AIRFIGHT_CONTENT_DIR)
                                  : std::filesystem::path(options.content_dir);
  world_ = std::make_unique<world>(content);
  if (!options.log_file.empty() && !world_->log.open_file(options.log_file))
    std::fprintf(stderr, "airfight: cannot open log file %s\n", options.log_file.c_str());
  world_->random.reseed(options.seed);
  store_ = progress_store::open(data_dir_for(options) / progress_store::file_name, world_->log);
  world_->store = store_.get();
}

game_app::~game_app() {
  world_.reset();
  store_.reset();
}

bool game_app::should_stop() const {
  if (!options_.until_scene.empty() && world_->scene_name() == options_.until_scene) return true;
  double limit = options_.seconds.value_or(default_headless_seconds);
  return world_->time.precise_time() + 1e-6 >= limit;
}

int game_app::run() {
  auto started = std::chrono::steady_clock::now();
  try {
    world_->load_scene_now(options_.scene);
    while (!should_stop()) world_->step(options_.dt);
  } catch (const content_error& e) {
    std::fprintf(stderr, "airfight: %s\n", e.what());
    return 1;
  }
  wall_seconds_ =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%s\n", summary_json().c_str());
  return 0;
}

std::string game_app::summary_json() const {
  nlohmann::ordered_json j;
  j["scene"] = world_->scene_name();
  j["sim_seconds"] = world_->time.precise_time();
  j["wall_seconds"] = wall_seconds_;
  j["frames"] = world_->frame_count();
  j["money"] = store_->get_int(store_key::money);
  j["mission"] = store_->get_int(store_key::mission);
  return j.dump();
}

}  // namespace af
