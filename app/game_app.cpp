#include "game_app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "autopilot.h"
#include "content_check.h"
#include "content_verdicts.h"
#include "battle/flow/ingame_ui.h"
#include "battle/flow/loading.h"
#include "battle/flow/skirmish.h"
#include "controls_overlay.h"
#include "platform/core/bit_cast.h"
#include "platform/core/content_hash.h"
#include "platform/core/content_loader.h"
#include "platform/core/text_excerpt.h"
#include "platform/desktop/desktop_module.h"
#include "platform/host/desktop_host.h"
#include "platform/input/input_script.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui_input.h"
#include "platform/web/web_service.h"
#include "presentation/FPSCounter.h"
#include "progress/store_keys.h"
#include "replay_header.h"
#include "services/qxuniad.h"

namespace af {

namespace {
// A headless run ends after this much unscaled time (which runs on while the game is paused)
// beyond its --seconds of game time, or after this much when it has none.
constexpr double unscaled_limit_seconds = 3600;
constexpr const char* skirmish_scene = "skirmish";
// A frame longer than this (a stall, a dragged window) counts as this long.
constexpr double max_frame_seconds = 0.25;
constexpr double min_frame_seconds = 0.001;
constexpr const char* installed_content = "share/airfight/content";
constexpr std::size_t path_excerpt_bytes = 200;
constexpr int output_failure_exit = 1;
// How often writes the store refused (a full disk) are tried again while the game runs.
constexpr double store_retry_seconds = 10;
constexpr int progress_lost_exit = 1;

// FNV-1a over the exact positions of everything that flies: two runs agree only if every
// aircraft and missile is where it was in the other run.
std::string flying_state_hash(const world& w) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::uint32_t bits) {
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  for (const char* tag : {"Player", "dead_plane", "missile"})
    for (const scene_object* o : w.find_all_with_tag(tag)) {
      vec3 p = o->position();
      for (int i = 0; i < 3; ++i) mix(af::bit_cast<std::uint32_t>(p[i]));
    }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}
}  // namespace

void apply_launch_parameters(const launch_options& o) {
  if (o.mission) {
    loading::select_mission = *o.mission;
    loading::select_stage = *o.mission / loading::missions_per_stage;
    loading::bosstype = loading::boss_type_of(*o.mission % loading::missions_per_stage);
    loading::acefight = false;
  }
  if (o.ace) loading::acefight = true;
  if (o.plane) loading::plane_id = *o.plane;
}

// Installed, the content lies at ../share/airfight/content from the binary; in the build tree
// it is the source tree's.
std::filesystem::path default_content_dir() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path installed = self.parent_path().parent_path() / installed_content;
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  return AIRFIGHT_CONTENT_DIR;
}

std::filesystem::path data_dir_for(const launch_options& options) {
  return options.data_dir.empty() ? default_data_dir() : std::filesystem::path(options.data_dir);
}

std::filesystem::path content_dir_for(const launch_options& options) {
  return options.content_dir.empty() ? default_content_dir()
                                     : std::filesystem::path(options.content_dir);
}

game_app::game_app(const launch_options& options) : options_(options) {
  register_components();
  world_ = std::make_unique<world>(content_dir_for(options));
  if (!options.log_file.empty() && !world_->log.open_file(options.log_file))
    throw output_file_error("--log: " + text_excerpt(options.log_file, path_excerpt_bytes) +
                            ": cannot be opened for writing");
  world_->random.reseed(options.seed);
  world_->input.mouse_as_touch = options.mouse_touch;
  if (!options.record_file.empty()) {
    recorder_ = std::make_unique<input_recorder>(
        options.record_file, replay_header(options, content_hash(world_->content_dir())),
        world_->input, world_->time);
    world_->input.set_observer(recorder_.get());
  }
  world_->add_system(std::make_unique<physics_world>());
  world_->add_system(std::make_unique<ui_input>());
  world_->add_system(std::make_unique<web_service>());
  if (!options_.headless) open_window();
  world_->drawn = renderer_ != nullptr;
  world_->add_system(std::make_unique<controls_overlay>(settings_));
  if (options.host == "demo")
    host_ = std::make_unique<demo_host>(*world_, load_host_pages());
  else
    host_ = std::make_unique<desktop_host>(*world_, load_host_pages());
  attach_android_host(*world_, *host_);
  urls_ = make_url_opener();
  world_->urls = urls_.get();
  if (!options.input_script.empty()) {
    auto script = std::make_unique<input_script>(input_script::from_file(options.input_script));
    script_ = script.get();
    if (options.replay && !script_->has_end()) end_cut_short_replay();
    world_->add_system(std::move(script));
  }
  apply_launch_parameters(options);
  FPSCounter::shown = options.fps;
  if (options.autopilot || options.soak > 0) autopilot::attach(*world_);
  qxuniad::ad_server_setting = options.ad_server;
  skirmish::side_a_count = options.side_a;
  skirmish::side_b_count = options.side_b;
  skirmish::respawn = options.respawn;
  skirmish::furball = options.furball;
  store_ = progress_store::open(data_dir_for(options) / progress_store::file_name, world_->log);
  store_->set_range_rule(&range_of_key);
  keep_store(*store_);
  world_->store = store_.get();
  if (store_->read_only())
    std::fprintf(stderr,
                 "airfight: the progress store cannot be written: it shows what is saved, and "
                 "progress of this run will not be kept\n");
}

// All of content before the first frame: a broken file ends the run before it starts.
void game_app::read_content() {
  content_verdicts verdicts = content_verdicts::for_this_build(world_->log);
  check_content(*world_, verdicts);
  // A skipped check leaves the templates to load at their first use; a window loads them now,
  // so that no frame of a battle waits for a file.
  if (!options_.headless) world_->load_templates();
  load_texts();
}

// A broken pages file leaves the host's link buttons without pages; the game still plays.
desktop_pages game_app::load_host_pages() {
  try {
    return desktop_pages::load(world_->content_dir());
  } catch (const content_error& e) {
    std::fprintf(stderr, "airfight: %s; the host's page buttons open nothing\n", e.what());
    world_->log.error(std::string("host pages: ") + e.what());
    return {};
  }
}

// The English texts, and the language: the flag's, else in a window the menu's last choice;
// headless runs show Chinese unless told, whatever the store holds. Without the file the labels
// show as they are; a broken one is a content error like any other.
void game_app::load_texts() {
  std::error_code ec;
  if (std::filesystem::exists(world_->content_dir() / text_table::english_file, ec)) {
    world_->texts = text_table::load(world_->content_dir());
  } else {
    std::fprintf(stderr, "airfight: %s: no such file; showing the labels as they are\n",
                 (world_->content_dir() / text_table::english_file).c_str());
    world_->log.error("texts: no " + (world_->content_dir() / text_table::english_file).string());
  }
  std::string name = options_.language;
  if (name.empty() && !options_.headless) name = store_->get_string(store_key::language);
  if (name.empty()) return;
  if (auto l = language_named(name))
    world_->texts.current = *l;
  else
    world_->log.warning("stored language '" + text_excerpt(name) +
                        "' is neither zh nor en; using zh");
}

// A recording that lost its end (the recorded run was killed) stops at its last line instead of
// flying on unattended, paying rewards the recorded run never earned.
void game_app::end_cut_short_replay() {
  const double last = script_->end_at_last_line();
  std::fprintf(stderr,
               "airfight: --input-script: %s: the recording has no end line (the recorded run "
               "was cut short); the replay stops at its last line, %g s in\n",
               text_excerpt(options_.input_script, path_excerpt_bytes).c_str(), last);
}

game_app::~game_app() {
  world_.reset();
  store_.reset();
}

std::vector<key_binding> game_app::bindings() const {
  std::vector<key_binding> b;
  for (std::size_t i = 0; i < key_actions.size(); ++i)
    for (const std::string& k : settings_.keys[i])
      b.push_back({k, std::string(key_actions[i].input_key)});
  return b;
}

// Settings are read for a window only, so headless runs play the same on every machine.
void game_app::load_settings_file() {
  std::filesystem::path file = settings_file(options_.config_dir);
  if (file.empty()) {
    std::fprintf(stderr, "airfight: no home directory for the settings; using the defaults\n");
    return;
  }
  settings_read read = load_settings(file);
  for (const std::string& e : read.errors) {
    std::fprintf(stderr, "airfight: settings: %s\n", e.c_str());
    world_->log.error("settings: " + e);
  }
  settings_ = read.values;
}

double game_app::next_frame_seconds() {
  if (script_)
    if (auto recorded = script_->frame_duration(world_->time.precise_real_time())) return *recorded;
  if (options_.headless || options_.dt_given) return options_.dt;
  auto now = std::chrono::steady_clock::now();
  double measured = std::chrono::duration<double>(now - last_frame_).count();
  last_frame_ = now;
  return std::clamp(snapped_to_refresh(measured), min_frame_seconds, max_frame_seconds);
}

// A frame measured within a little of a whole number of display refreshes lasted exactly that:
// the clock's jitter would otherwise make every frame's duration differ, which shakes the motion
// and fills a recording with one duration per frame.
double game_app::snapped_to_refresh(double measured) const {
  constexpr double snap_tolerance = 0.15;  // of one refresh
  double period = refresh_period();
  if (period <= 0) return measured;
  double refreshes = std::round(measured / period);
  if (refreshes >= 1 && std::abs(measured - refreshes * period) < snap_tolerance * period)
    return refreshes * period;
  return measured;
}

bool game_app::should_stop() const {
  if (window_closed()) return true;
  if (host_->exit_requested()) return true;
  if (screenshot_taken()) return true;
  // No window to take the picture: stop where it would have been taken.
  if (!renderer_ && options_.screenshot_at &&
      world_->time.precise_real_time() + 1e-6 >= *options_.screenshot_at)
    return true;
  if (!options_.until_scene.empty() && world_->scene_name() == options_.until_scene) return true;
  if (world_->scene_name() == skirmish_scene) {
    auto* fight = world_->find_component<skirmish>();
    if (fight && fight->over()) return true;
  }
  if (script_ && script_->ended(world_->time.precise_real_time())) return true;
  if (output_failed()) return true;
  // A window plays until it is closed.
  if (!options_.seconds && renderer_) return false;
  constexpr double time_epsilon = 1e-6;  // sums of frame durations are not exact
  const double unscaled_limit = options_.seconds.value_or(0) + unscaled_limit_seconds;
  if (world_->time.precise_real_time() + time_epsilon >= unscaled_limit) return true;
  return options_.seconds && world_->time.precise_time() + time_epsilon >= *options_.seconds;
}

void game_app::report_content_error(const content_error& e) {
  std::fprintf(stderr, "airfight: %s\n", e.what());
  failed_ = true;
}

// The summary's wall seconds are the run's, from the first scene's load on; reading the content
// before it is start-up.
void game_app::start() {
  if (!guarded([&] {
        read_content();
        started_ = std::chrono::steady_clock::now();
        world_->load_scene_now(options_.scene);
      }))
    return;
  last_frame_ = std::chrono::steady_clock::now();
  paced_from_ = last_frame_;
  if (options_.report_every) report_.emplace(*options_.report_every);
}

bool game_app::frame() {
  if (failed_ || should_stop()) return false;
  return guarded([&] {
    if (report_) report_->begin_frame();
    world_->step(next_frame_seconds());
    retry_unsaved_progress();
    if (report_) report_->end_frame(*world_);
    if (options_.real_time && options_.headless)
      std::this_thread::sleep_until(
          paced_from_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(world_->time.precise_real_time())));
  });
}

int game_app::finish() {
  finish_recording();
  if (failed_) return keeping_progress(1);
  if (output_failed()) return keeping_progress(report_output_failure());
  wall_seconds_ =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  std::printf("%s\n", summary_json().c_str());
  if (!options_.screenshot.empty() && !renderer_) {
    std::fprintf(stderr, "airfight: no screenshot taken: there is no window\n");
    return keeping_progress(1);
  }
  return keeping_progress(0);
}

void game_app::retry_unsaved_progress() {
  if (!store_->has_unsaved() || store_->read_only()) return;
  const double now = world_->time.precise_real_time();
  if (now < next_store_retry_) return;
  next_store_retry_ = now + store_retry_seconds;
  store_->save_unsaved();
}

int game_app::keeping_progress(int code) {
  if (store_->save_unsaved()) return code;
  std::fprintf(stderr,
               "airfight: progress not saved: the progress store refused this run's last "
               "changes (%s), and they are lost\n",
               store_->read_only() ? "it could not be written" : "the disk is full or failing");
  return code == 0 ? progress_lost_exit : code;
}

void game_app::finish_recording() {
  if (recorder_) recorder_->finish();
}

bool game_app::output_failed() const {
  return (recorder_ && recorder_->failed()) || world_->log.file_failed();
}

// A recording or a log with a hole in it is worse than none: the run ends and says so.
int game_app::report_output_failure() const {
  if (recorder_ && recorder_->failed())
    std::fprintf(stderr, "airfight: --record: %s: the recording could not be written whole\n",
                 text_excerpt(options_.record_file, path_excerpt_bytes).c_str());
  if (world_->log.file_failed())
    std::fprintf(stderr, "airfight: --log: %s: the log could not be written whole\n",
                 text_excerpt(options_.log_file, path_excerpt_bytes).c_str());
  return output_failure_exit;
}

std::string game_app::summary_json() const {
  nlohmann::ordered_json j;
  j["scene"] = world_->scene_name();
  j["sim_seconds"] = world_->time.precise_time();
  j["wall_seconds"] = wall_seconds_;
  j["frames"] = world_->frame_count();
  j["money"] = store_->get_int(store_key::money);
  j["mission"] = store_->get_int(store_key::mission);
  if (auto* fight = world_->find_component<skirmish>()) {
    j["kills_a"] = fight->kills_a();
    j["kills_b"] = fight->kills_b();
    j["alive_a"] = fight->alive_a();
    j["alive_b"] = fight->alive_b();
  }
  // The battle's outcome outlives its scene, so a run that ends in the menu still reports it.
  j["result"] = ingame_ui::battle_result;
  j["kills"] = ingame_ui::enemy_killed;
  j["total"] = ingame_ui::battle_total;
  j["reward"] = ingame_ui::battle_reward;
  if (qxuniad::showed_ad_id) j["adverts_shown"] = qxuniad::showed_ad_id->size() - 1;
  j["objects"] = world_->object_count();
  j["state_hash"] = flying_state_hash(*world_);
  return j.dump();
}

}  // namespace af
