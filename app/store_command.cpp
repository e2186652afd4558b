#include "store_command.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/char_conv.h"
#include "progress/store_keys.h"
#include "game_app.h"
#include "platform/core/log_service.h"
#include "platform/store/progress_store.h"

namespace af {

namespace {
// Exit codes: 0 done, 1 the store could not be used or a write was lost, 2 a value that the key
// cannot hold (bad usage is reported by the command line, also with 2).
constexpr int store_failed = 1;
constexpr int bad_value = 2;

std::optional<int> as_int(const std::string& s) {
  int v = 0;
  auto [end, ec] = af::from_chars(s.data(), s.data() + s.size(), v);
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
bool is_stored(const progress_store& store, const std::string& key) {
  const auto entries = store.list();
  return std::any_of(entries.begin(), entries.end(),
                     [&](const progress_store::entry& e) { return e.key == key; });
}
}  // namespace

int run_store_command(const launch_options& options) {
  log_service log;
  log.echo_to_stderr = true;
  const auto file = data_dir_for(options) / progress_store::file_name;
  std::string reason;
  const auto store = progress_store::open_file(file, log, reason);
  if (!store) {
    std::fprintf(stderr, "store: cannot use %s: %s\n", file.c_str(), reason.c_str());
    return store_failed;
  }
  const auto& c = options.store_command;
  if (c[0] == "list") {
    const auto entries = store->list();
    if (store->failed()) return store_failed;
    for (const auto& e : entries) std::printf("%s %s\n", e.key.c_str(), shown(e).c_str());
    return 0;
  }
  const std::string& key = c[1];
  key_type type = type_of_key(key);
  if (c[0] == "get") {
    const std::string value = stored_value(*store, key, type);
    const bool stored = is_stored(*store, key);
    if (store->failed()) return store_failed;
    // The game reads an absent key as this value too; only the note tells them apart.
    if (!stored) std::fprintf(stderr, "store get: %s is not stored\n", key.c_str());
    std::printf("%s\n", value.c_str());
    return 0;
  }
  const std::string& value = c[2];
  std::optional<int> number = as_int(value);
  if (type == key_type::integer && !number) {
    std::fprintf(stderr, "store set: %s holds a whole number, not \"%s\"\n", key.c_str(),
                 value.c_str());
    return bad_value;
  }
  const bool saved = type == key_type::text || (type == key_type::unknown && !number)
                         ? store->set_string(key, value)
                         : store->set_int(key, *number);
  if (saved) return 0;
  std::fprintf(stderr, "store set: %s was not saved\n", key.c_str());
  return store_failed;
}

}  // namespace af
