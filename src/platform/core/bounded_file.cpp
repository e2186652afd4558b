/*
 * Reads a whole file into memory with an upper bound on its size, refusing anything but a regular
 * file. The file is opened first and then examined through its descriptor, so the checks and the
 * reading concern the same file even if the path is changed in between. Each refusal fills `error`
 * with a phrase and returns nullopt.
 */
#include "platform/core/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace af {

namespace {
// Closes the descriptor on every way out.
struct descriptor {
  int fd;
  ~descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The largest unit that divides the size evenly, so nothing is rounded: 16777216 gives "16 MiB",
// 1572864 gives "1536 KiB" and 1536 gives "1536 bytes".
std::string size_text(std::uintmax_t bytes) {
  constexpr std::uintmax_t mib = 1u << 20;
  constexpr std::uintmax_t kib = 1u << 10;
  if (bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  if (bytes % kib == 0) return std::to_string(bytes / kib) + " KiB";
  return std::to_string(bytes) + " bytes";
}
}  // namespace

std::optional<std::string> bounded_file::read(const std::filesystem::path& file,
                                              std::string& error) const {
  // Without O_NONBLOCK opening a pipe waits for a writer.
  descriptor d{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (d.fd < 0) {
    error = "cannot be opened (" + std::string(std::strerror(errno)) + ")";
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(d.fd, &st) != 0) {
    error = "cannot be read (" + std::string(std::strerror(errno)) + ")";
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "is a directory, not " + what;
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "is not a regular file (a device or a pipe?)";
    return std::nullopt;
  }
  const std::string too_big = "larger than " + size_text(max_bytes) + ", too big for " + what;
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
    error = too_big;
    return std::nullopt;
  }
  // Counted while reading: the file may grow meanwhile.
  std::string text;
  // Reserved only after the size check, so the reservation stays within max_bytes.
  text.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(d.fd, chunk, sizeof chunk);
    // A signal interrupted the read before any byte came; nothing is lost by asking again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot be read (" + std::string(std::strerror(errno)) + ")";
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(chunk, static_cast<std::size_t>(n));
    // Checked after each chunk, so the text outgrows the limit by at most one chunk of 64 KiB
    // before the read is given up.
    if (text.size() > max_bytes) {
      error = too_big;
      return std::nullopt;
    }
  }
}

}  // namespace af
