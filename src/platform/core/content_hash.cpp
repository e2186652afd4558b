#include "platform/core/content_hash.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace af {

namespace {
namespace fs = std::filesystem;

// FNV-1a, 64 bits.
class fnv1a {
 public:
  void add(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      h_ ^= static_cast<unsigned char>(bytes[i]);
      h_ *= 1099511628211ull;
    }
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
  std::uint64_t h_ = 1469598103934665603ull;
};

// In one piece: byte by byte the reading would cost more than the hashing.
std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}
}  // namespace

std::string content_hash(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".json")
      files.push_back(fs::relative(it->path(), dir, ec));
  std::sort(files.begin(), files.end());
  fnv1a h;
  for (const fs::path& f : files) {
    h.add_piece(f.generic_string());
    h.add_piece(file_bytes(dir / f));
  }
  return h.hex();
}

}  // namespace af
