#pragma once
// Runs the airfight binary the way a player or a script would.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace af::e2e {

struct run_result {
  int exit_code = -1;
  std::string out;  // stdout; stderr goes to the test log
};

inline run_result run_airfight(const std::string& args) {
  std::string cmd = std::string(AIRFIGHT_BINARY) + " " + args;
  run_result r;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  while (std::fgets(buf.data(), buf.size(), p)) r.out += buf.data();
  int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::filesystem::path fresh_dir(const std::string& name) {
  auto d = std::filesystem::temp_directory_path() /
           ("airfight-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

}  // namespace af::e2e
