#pragma once
// A full disk for a test's child process: from the call on, the store's log of writes cannot
// grow, so the next write fails as on a full disk (the limit ends with the process). Gives the
// limit that makes room again.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

namespace af {

inline rlimit fill_the_disk(const std::filesystem::path& store_file) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit unlimited{};
  getrlimit(RLIMIT_FSIZE, &unlimited);
  std::filesystem::path wal = store_file;
  wal += "-wal";
  const rlimit full{static_cast<rlim_t>(std::filesystem::file_size(wal)), unlimited.rlim_max};
  setrlimit(RLIMIT_FSIZE, &full);
  return unlimited;
}

}  // namespace af
