#include "store_command.h"

#include <charconv>
#include <cstdio>

#include "frontend/store_keys.h"
#include "game_app.h"
#include "platform/core/log_service.h"
#include "platform/store/progress_store.h"

namespace af {

namespace {
std::optional<int> as_int(const std::string& s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string shown(const progress_store::entry& e) {
  return e.type == progress_store::entry::kind::text ? e.text_value : std::to_string(e.int_value);
}

// A key of the game reads as its type; any other key as whatever it holds.
std::string stored_value(const progress_store& store, const std::string& key, key_type type) {
  if (type == key_type::text) return store.get_string(key);
  if (type == key_type::unknown)
    for (const auto& e : store.list())
      if (e.key == key) return shown(e);
  return std::to_string(store.get_int(key));
}
}  // namespace

int run_store_command(const launch_options& options) {
  log_service log;
  log.echo_to_stderr = true;
  auto store = progress_store::open(data_dir_for(options) / progress_store::file_name, log);
  const auto& c = options.store_command;
  if (c[0] == "list") {
    for (const auto& e : store->list()) std::printf("%s %s\n", e.key.c_str(), shown(e).c_str());
    return 0;
  }
  const std::string& key = c[1];
  key_type type = type_of_key(key);
  if (c[0] == "get") {
    std::printf("%s\n", stored_value(*store, key, type).c_str());
    return 0;
  }
  const std::string& value = c[2];
  std::optional<int> number = as_int(value);
  if (type == key_type::integer && !number) {
    std::fprintf(stderr, "store set: %s holds a whole number, not \"%s\"\n", key.c_str(),
                 value.c_str());
    return 2;
  }
  if (type == key_type::text || (type == key_type::unknown && !number))
    store->set_string(key, value);
  else
    store->set_int(key, *number);
  return 0;
}

}  // namespace af
