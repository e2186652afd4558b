#pragma once
// The content folders this build of the game has already checked whole, kept in a small file in
// the user's cache folder. The check builds every scene and template and costs most of a start;
// an unchanged folder read by an unchanged binary gives the same verdict, so it is given once.
// A folder is named by its content stamp (content_hash.h: what the file system says of each
// JSON file), a binary by its build id, so any edit, or a rebuild that may read fields
// differently, checks again. Only passes are kept: a broken folder is refused, and named, at
// every start.
//
// The file, one pass a line, newest last:
//   airfight checked content 1
//   <build id, hex> <content stamp>
// A file that does not read so is ignored with a note and written anew after the next pass.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace af {

class log_service;

class content_verdicts {
 public:
  static constexpr const char* file_name = "checked_content";
  static constexpr std::size_t max_passes = 16;  // a few content folders and builds side by side

  // Reads the file; a damaged one gets a note on stderr and in the log and is ignored. `build`
  // empty: nothing is known or kept (a binary without a build id).
  content_verdicts(std::filesystem::path file, std::string build, log_service& log);
  // In $XDG_CACHE_HOME/airfight, else ~/.cache/airfight, for the running binary's build id;
  // with neither a cache folder nor a build id it keeps nothing.
  static content_verdicts for_this_build(log_service& log);

  bool passed(const std::string& content) const;
  // Written whole or not at all: several games may start at once.
  void record_pass(const std::string& content);

 private:
  struct pass {
    std::string build;
    std::string content;
  };
  void read();
  bool write() const;

  std::filesystem::path file_;
  std::string build_;
  log_service& log_;
  std::vector<pass> passes_;
};

}  // namespace af
