// Any bytes as the progress store's file, as a damaged disk or another program may leave it: the
// game opens it (keeping it, or moving it aside for a fresh store), reads every key and writes a
// reward, and never crashes.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "progress/coin_balance.h"
#include "progress/store_keys.h"
#include "platform/core/log_service.h"
#include "platform/store/progress_store.h"

namespace {

namespace fs = std::filesystem;

// A plane index past any the hangar sells, to reach the composed keys too.
constexpr int planes_read = 12;
constexpr int event_tiers_read = 8;

// The store syncs its file on every write: a RAM disk, where there is one, runs inputs faster.
fs::path scratch_parent() {
  std::error_code ignored;
  return fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

class scratch_dir {
 public:
  scratch_dir() {
    std::string pattern = (scratch_parent() / "airfight-store-fuzz-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~scratch_dir() { fs::remove_all(path_); }
  // Empty again, so that the kept damaged files of earlier inputs do not pile up.
  fs::path fresh_file() const {
    for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
    return path_ / af::progress_store::file_name;
  }

 private:
  fs::path path_;
};

void read_every_key(const af::progress_store& store) {
  namespace key = af::store_key;
  for (auto k :
       {key::money, key::mission, key::plane_id, key::rating, key::help, key::video_money,
        key::next_multi, key::iap_count, key::ac_time_499, key::ac_time_999, key::ac_time_1999})
    store.get_int(k);
  for (auto k : {key::game_start_time, key::free_time, key::set_multi_time, key::start_time,
                 key::version_num})
    store.get_string(k);
  for (int plane = 0; plane < planes_read; ++plane)
    for (auto suffix : key::upgrade_suffixes) store.get_int(af::upgrade_key(plane, suffix));
  for (int tier = 0; tier < event_tiers_read; ++tier) store.get_int(af::event_reward_key(tier));
  for (const auto& e : store.list()) {
    store.get_int(e.key);
    store.get_string(e.key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const scratch_dir dir;
  const fs::path file = dir.fresh_file();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  af::log_service log;
  log.capture = true;
  const auto store = af::progress_store::open(file, log);
  store->set_range_rule(&af::range_of_key);
  read_every_key(*store);
  af::progress_store::transaction together(*store);
  store->set_int(af::store_key::mission, 1);
  af::credit_money(*store, 650);
  together.commit();
  return 0;
}
