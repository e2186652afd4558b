#include "platform/core/content_hash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/core/bounded_file.h"

namespace af {

namespace {
namespace fs = std::filesystem;

// Past what any content reader takes (16 MB), a file cannot be part of content that plays.
constexpr std::uintmax_t max_hashed_bytes = 16 << 20;

// FNV-1a, 64 bits.
class fnv1a {
 public:
  // In a local and eight bytes a turn: the bytes could alias the member, which would keep it in
  // memory, and the hash reads every byte of the content at every start.
  void add(const char* bytes, std::size_t n) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    std::uint64_t h = h_;
    auto step = [&h](unsigned char c) { h = (h ^ c) * prime; };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      step(b[i]);
      step(b[i + 1]);
      step(b[i + 2]);
      step(b[i + 3]);
      step(b[i + 4]);
      step(b[i + 5]);
      step(b[i + 6]);
      step(b[i + 7]);
    }
    for (; i < n; ++i) step(b[i]);
    h_ = h;
  }
  // With its length first, so no two sequences of pieces hash alike by moving a boundary.
  void add_piece(const std::string& s) {
    const std::string length = std::to_string(s.size()) + ":";
    add(length.data(), length.size());
    add(s.data(), s.size());
  }
  std::string hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h_));
    return text;
  }

 private:
  static constexpr std::uint64_t prime = 1099511628211ull;
  std::uint64_t h_ = 1469598103934665603ull;
};

// In one piece: byte by byte the reading would cost more than the hashing. What cannot be read
// counts as empty, as the game would find nothing there either.
std::string file_bytes(const fs::path& p) {
  std::string error;
  return bounded_file{max_hashed_bytes, "a content file"}.read(p, error).value_or("");
}

bool is_json(std::string_view name) { return name.ends_with(".json"); }

// Every JSON file under the folder open as `dir`, visited with its path relative to the top and
// its facts; subfolders are entered, links to folders are not (a link to a file counts as the
// file). Through descriptors and names, not whole paths: a start stamps every content file, and
// the kernel would walk each path from the root. False when a folder or file cannot be read.
template <class Visit>
bool walk_json_files(int dir, const std::string& prefix, Visit& visit) {
  DIR* listing = ::fdopendir(dir);
  if (!listing) {
    ::close(dir);
    return false;
  }
  bool complete = true;
  std::vector<std::string> subfolders;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (e->d_type == DT_DIR) {
      subfolders.emplace_back(name);
      continue;
    }
    // Some file systems do not tell the kind of an entry.
    const bool maybe_folder = e->d_type == DT_UNKNOWN;
    if (!maybe_folder && !is_json(name)) continue;
    struct stat st {};
    if (maybe_folder) {
      if (::fstatat(::dirfd(listing), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        complete = false;
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        subfolders.emplace_back(name);
        continue;
      }
      if (!is_json(name)) continue;
    }
    if (::fstatat(::dirfd(listing), e->d_name, &st, 0) != 0) {
      complete = false;
      continue;
    }
    if (S_ISREG(st.st_mode)) visit(prefix + std::string(name), st);
  }
  for (const std::string& sub : subfolders) {
    const int fd = ::openat(::dirfd(listing), sub.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    complete = fd >= 0 && walk_json_files(fd, prefix + sub + "/", visit) && complete;
  }
  ::closedir(listing);
  return complete;
}

template <class Visit>
bool walk_json_files(const fs::path& dir, Visit visit) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 && walk_json_files(fd, "", visit);
}

std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
}  // namespace

// In path order (component by component), which recorded hashes were taken in.
std::string content_hash(const fs::path& dir) {
  std::vector<fs::path> files;
  walk_json_files(dir, [&](const std::string& file, const struct stat&) { files.push_back(file); });
  std::sort(files.begin(), files.end());
  fnv1a h;
  for (const fs::path& f : files) {
    h.add_piece(f.generic_string());
    h.add_piece(file_bytes(dir / f));
  }
  return h.hex();
}

std::optional<std::string> content_stamp(const fs::path& dir,
                                         std::chrono::system_clock::time_point now) {
  const std::int64_t settled_before = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          now.time_since_epoch() - content_stamp_settle)
                                          .count();
  struct file_facts {
    std::string file;
    std::string facts;
  };
  std::vector<file_facts> files;
  bool settled = true;
  const bool complete = walk_json_files(dir, [&](const std::string& file, const struct stat& st) {
    const std::int64_t modified = nanoseconds(st.st_mtim);
    const std::int64_t changed = nanoseconds(st.st_ctim);
    if (modified >= settled_before || changed >= settled_before) settled = false;
    char facts[128];
    std::snprintf(facts, sizeof facts, "%lld %lld %lld %llu %llu",
                  static_cast<long long>(st.st_size), static_cast<long long>(modified),
                  static_cast<long long>(changed), static_cast<unsigned long long>(st.st_ino),
                  static_cast<unsigned long long>(st.st_dev));
    files.push_back({file, facts});
  });
  if (!complete || !settled) return std::nullopt;
  std::sort(files.begin(), files.end(),
            [](const file_facts& a, const file_facts& b) { return a.file < b.file; });
  fnv1a h;
  for (const file_facts& f : files) {
    h.add_piece(f.file);
    h.add_piece(f.facts);
  }
  return h.hex();
}

}  // namespace af
