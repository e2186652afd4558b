#include "platform/core/content_hash.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// The JSON files under `dir` (what the game reads), relative to it, in path order.
std::vector<fs::path> json_files(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".json")
      files.push_back(it->path().lexically_relative(dir));
  std::sort(files.begin(), files.end());
  return files;
}

std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
}  // namespace

std::string content_hash(const fs::path& dir) {
  fnv1a h;
  for (const fs::path& f : json_files(dir)) {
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
  fnv1a h;
  for (const fs::path& f : json_files(dir)) {
    struct stat st {};
    if (::stat((dir / f).c_str(), &st) != 0) return std::nullopt;
    const std::int64_t modified = nanoseconds(st.st_mtim);
    const std::int64_t changed = nanoseconds(st.st_ctim);
    if (modified >= settled_before || changed >= settled_before) return std::nullopt;
    char facts[128];
    std::snprintf(facts, sizeof facts, "%lld %lld %lld %llu %llu",
                  static_cast<long long>(st.st_size), static_cast<long long>(modified),
                  static_cast<long long>(changed), static_cast<unsigned long long>(st.st_ino),
                  static_cast<unsigned long long>(st.st_dev));
    h.add_piece(f.generic_string());
    h.add_piece(facts);
  }
  return h.hex();
}

}  // namespace af
