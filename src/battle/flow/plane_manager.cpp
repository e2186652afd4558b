/*
 * Turns a data text into an aircraft's tuning and revives the aircraft after a death. setup_player
 * cuts the text into fields, picks one value list by aircraft index and hands it to apply_values;
 * setup_ai passes its whole text on as such a list. apply_values writes the numbers straight into
 * the plane, info and weapon components, reading them through value_reader, which logs the first
 * bad one. Both set-ups then wait a moment before putting an enabled AI into its manoeuvre action.
 * reborn refills hit points from the max_hp stored in plane_info.
 */
#include "battle/flow/plane_manager.h"

#include <cmath>
#include <limits>

#include "battle/ai/ai_sys.h"
#include "battle/ai/target_board.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/plane_info.h"
#include "battle/aircraft/plane_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "platform/core/char_conv.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "presentation/cam_sys.h"

namespace af {

namespace {

constexpr char field_separator = '/', list_separator = '?', value_separator = ',';
constexpr int name_field = 0, index_field = 5, lists_field = 8;
// Computer pilots get a share of the listed hit points.
constexpr float player_ai_hp_factor = 0.3f, computer_hp_factor = 0.35f, player_hp_factor = 1;
constexpr float settle_seconds = 0.5f, camera_delay = 1;

// The value list's layout: index and what it sets.
enum value : int {
  // Positions 1 to 3 are not read, yet they must be present in the list to keep the later ones in
  // place.
  hp = 0,
  speed = 4,
  rot = 5,
  enegy_max = 6,
  enegy_speed = 7,
  gun_damage = 8,
  gun_coolspeed = 9,
  shootgun_damage = 10,
  shootgun_reload = 11,
  sniper_damage = 12,
  sniper_reload = 13,
};

// Used for the log alone; a value added to the enum needs its case here, or its errors are
// reported as "unused".
const char* value_name(int i) {
  switch (i) {
    case hp:
      return "max_hp";
    case speed:
      return "plane_speed";
    case rot:
      return "plane_rot";
    case enegy_max:
      return "plane_enegy_max";
    case enegy_speed:
      return "plane_enegy_speed";
    case gun_damage:
      return "machinegun_damage";
    case gun_coolspeed:
      return "machinegun_coolspeed";
    case shootgun_damage:
      return "shootgun_damage";
    case shootgun_reload:
      return "shootgun_reload_max";
    case sniper_damage:
      return "sniper_damage";
    case sniper_reload:
      return "sniper_reload_max";
    default:
      return "unused";
  }
}

// The result has at least one piece: an empty text gives one empty string, and "a//b" gives "a",
// "" and "b". Empty pieces are kept because fields and values are found by position.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == separator)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// The whole text as a finite decimal number; `out` is left alone otherwise.
bool parse_number(const std::string& text, float& out) {
  const char* end = text.data() + text.size();
  float v = 0;
  auto [p, ec] = af::from_chars(text.data(), end, v);
  // Reading must end exactly at the end of the text, so "12x" fails, as does an empty text. The
  // isfinite test keeps out infinities and NaN.
  if (ec != std::errc() || p != end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Reads values in order for one routine, logging the first that is missing or bad.
class value_reader {
 public:
  // The list and the log are held by reference, so a reader must not outlive the values it was
  // given.
  value_reader(const std::vector<std::string>& values, log_service& log, const char* routine)
      : values_(values), log_(log), routine_(routine) {}
  bool number(int i, float& out) {
    if (i >= static_cast<int>(values_.size())) {
      fail(i, "is missing: the list has " + std::to_string(values_.size()) + " values");
      return false;
    }
    if (!parse_number(values_[static_cast<std::size_t>(i)], out)) {
      fail(i, "\"" + values_[static_cast<std::size_t>(i)] + "\" is not a number");
      return false;
    }
    return true;
  }
  // Truncated toward zero; out of the int range is an error.
  bool integer(int i, int& out, float factor = 1) {
    float v = 0;
    if (!number(i, v)) return false;
    // The factor is applied before the fraction is dropped: "50" with 0.35 gives 17.5 and is
    // stored as 17.
    v *= factor;
    // As a float the largest 32-bit int rounds up to 2147483648, which no longer fits, hence the
    // strict comparison. Without this test the cast below would be undefined for large values.
    if (!(std::abs(v) < static_cast<float>(std::numeric_limits<int>::max()))) {
      fail(i, "\"" + values_[static_cast<std::size_t>(i)] + "\" is too large");
      return false;
    }
    out = static_cast<int>(v);
    return true;
  }

 private:
  void fail(int i, const std::string& why) {
    log_.error(std::string("plane_manager ") + routine_ + ": value " + std::to_string(i) + " (" +
               value_name(i) + ") " + why);
  }
  const std::vector<std::string>& values_;
  log_service& log_;
  const char* routine_;
};

}  // namespace

// Both set-ups look their components up again and so do not depend on this having run. reborn does
// not: it uses the references found here or by a set-up.
void plane_manager::start() {
  plane_sys = object().get_component<af::plane_sys>();
  plane_info = object().get_component<af::plane_info>();
  ai_sys = object().get_component<af::ai_sys>();
}

bool plane_manager::join_group(const std::string& name, const char* routine_name) {
  // Stored before the search, so the name is kept even when no such group exists.
  grounp_name = name;
  scene_object* group = world().find(name);
  if (!group) {
    world().log.error(std::string("plane_manager ") + routine_name + ": no group object \"" + name +
                      "\"");
    return false;
  }
  object().set_parent(group);
  return true;
}

// Values go straight to their targets as they are read, with no undo, so the order of the reads
// decides what a bad text leaves changed. The pilot's name comes before all of them.
bool plane_manager::apply_values(const std::vector<std::string>& values, float hp_factor,
                                 const std::string& pilot, const char* routine_name) {
  af::plane_sys* ps = plane_sys.get();
  af::plane_info* info = plane_info.get();
  if (!ps || !info) {
    world().log.error(std::string("plane_manager ") + routine_name +
                      ": no plane_sys or plane_info on " + object().name());
    return false;
  }
  value_reader read(values, world().log, routine_name);
  af::machinegun_sys* gun = ps->machinegun_sys.get();
  info->player_name = pilot;
  if (gun) gun->playername = pilot;
  if (!read.integer(hp, info->max_hp, hp_factor)) return false;
  // Set-up leaves the aircraft at full health, counted after the pilot's factor.
  info->plane_hp = info->max_hp;
  // The first entry spells out std::pair so that the bare braces after it can take the same type.
  for (auto [i, target] : {std::pair{int(speed), &ps->plane_speed},
                           {int(rot), &ps->plane_rot},
                           {int(enegy_max), &ps->plane_enegy_max},
                           {int(enegy_speed), &ps->plane_enegy_speed}})
    if (!read.number(i, *target)) return false;
  // The machine-gun values go through locals, so they are checked even when no gun is fitted. The
  // shotgun and sniper values are read only with the weapon present: a list that ends after
  // position 9 is enough for an aircraft without either.
  int damage = 0;
  float other = 0;
  if (!read.integer(gun_damage, damage)) return false;
  if (gun) gun->machinegun_damage = damage;
  if (!read.number(gun_coolspeed, other)) return false;
  if (gun) gun->machinegun_coolspeed = other;
  if (af::shootgun_sys* s = ps->shootgun_sys.get()) {
    s->playername = pilot;
    if (!read.integer(shootgun_damage, s->shootgun_damage)) return false;
    if (!read.number(shootgun_reload, s->shootgun_reload_max)) return false;
  }
  if (af::sniper_sys* s = ps->sniper_sys.get()) {
    s->playername = pilot;
    if (!read.integer(sniper_damage, s->sniper_damage)) return false;
    if (!read.number(sniper_reload, s->sniper_reload_max)) return false;
  }
  return true;
}

// The texts are taken by value because the routine suspends: its own copies live as long as it
// does.
routine plane_manager::setup_player(std::string grounp_name_in, std::string plane_data_in) {
  constexpr const char* name = "setup_player";
  plane_sys = object().get_component<af::plane_sys>();
  plane_info = object().get_component<af::plane_info>();
  if (!join_group(grounp_name_in, name)) co_return;
  plane_data = plane_data_in;
  std::vector<std::string> fields = split(plane_data, field_separator);
  log_service& log = world().log;
  // Reading field 0 ahead of the size check is fine, since split returns at least one piece.
  log.info(fields[name_field]);
  auto field_error = [&](int f, const std::string& why) {
    log.error(std::string("plane_manager ") + name + ": field " + std::to_string(f) + " " + why);
  };
  if (fields.size() <= static_cast<std::size_t>(lists_field)) {
    // Names the first needed field that is absent: a text of 4 fields is reported for field 5, one
    // of 7 fields for field 8.
    field_error(static_cast<int>(fields.size()) <= index_field ? index_field : lists_field,
                "is missing: the text has " + std::to_string(fields.size()) + " fields");
    co_return;
  }
  const std::string& index_text = fields[index_field];
  int index = -1;
  auto [p, ec] = af::from_chars(index_text.data(), index_text.data() + index_text.size(), index);
  if (ec != std::errc() || p != index_text.data() + index_text.size() || index < 0) {
    field_error(index_field, "(aircraft index) \"" + index_text + "\" is not an index");
    co_return;
  }
  log.info(std::to_string(index));
  // With index 1 and the lists "100,0?200,0" the second list, "200,0", is the one used.
  std::vector<std::string> lists = split(fields[lists_field], list_separator);
  if (index >= static_cast<int>(lists.size())) {
    field_error(lists_field, "(aircraft value lists) has " + std::to_string(lists.size()) +
                                 " lists, none at index " + std::to_string(index));
    co_return;
  }
  log.info(lists[static_cast<std::size_t>(index)]);
  std::vector<std::string> values = split(lists[static_cast<std::size_t>(index)], value_separator);
  // Decides the hit points: a listed 1000 becomes 300 under an enabled AI and stays 1000 for a
  // person.
  const bool ai_on = ai_sys && ai_sys->enabled();
  if (!apply_values(values, ai_on ? player_ai_hp_factor : player_hp_factor, fields[name_field],
                    name))
    co_return;
  co_await wait_seconds(settle_seconds);
  // Tested again, because the AI may have been switched on or off during the wait.
  if (ai_sys && ai_sys->enabled()) ai_sys->action = ai_sys::manoeuvre;
}

routine plane_manager::setup_ai(std::string grounp_name_in, std::string plane_data_in) {
  constexpr const char* name = "setup_ai";
  ai_sys = object().get_component<af::ai_sys>();
  // Switched on before any check, so the AI stays enabled even when the set-up stops early.
  if (ai_sys) ai_sys->set_enabled(true);
  plane_sys = object().get_component<af::plane_sys>();
  plane_info = object().get_component<af::plane_info>();
  if (!join_group(grounp_name_in, name)) co_return;
  plane_data = plane_data_in;
  // The split list is a temporary that lasts until the call returns; that suffices because
  // apply_values does not suspend.
  if (!apply_values(split(plane_data, value_separator), computer_hp_factor, computer_name, name))
    co_return;
  co_await wait_seconds(settle_seconds);
  if (ai_sys && ai_sys->enabled()) ai_sys->action = ai_sys::manoeuvre;
}

// The aircraft is moved first and revived after time_in seconds, so it spends the wait at its
// respawn point, still marked dead.
routine plane_manager::reborn(float time_in, int pos_id) {
  if (pos_id >= 0 && pos_id < static_cast<int>(reborn_points.size())) {
    if (scene_object* point = reborn_points[static_cast<std::size_t>(pos_id)].get()) {
      object().set_position(point->position());
      object().set_rotation(point->rotation());
      // Follows both writes to the transform and is skipped when the aircraft has not moved.
      target_board::note_change(world());
    }
  }
  co_await wait_seconds(time_in);
  af::plane_info* info = plane_info.get();
  if (info) {
    info->dead = false;
    info->client_dead = false;
    info->plane_hp = info->max_hp;
    if (af::cam_sys* cam = info->cam_sys.get()) start_routine(cam->findplayer(camera_delay));
  }
  if (af::plane_sys* ps = plane_sys.get()) {
    // Zero means ready in each of these: no heat, no reload left and no boost energy used, which
    // the HUD shows as full bars.
    if (auto* gun = ps->machinegun_sys.get()) gun->machinegun_overheat_count = 0;
    if (auto* s = ps->sniper_sys.get()) s->sniper_reload = 0;
    if (auto* s = ps->shootgun_sys.get()) s->shootgun_reload = 0;
    ps->plane_enegy = 0;
  }
  if (ai_sys && ai_sys->enabled()) ai_sys->action = ai_sys::manoeuvre;
  world().log.info(reborn_line);
}

}  // namespace af
