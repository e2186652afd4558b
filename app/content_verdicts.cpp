/*
 * Remembers which content folders passed the check under which build, so that an unchanged pair is
 * not checked again. Construction reads the list from disk into passes_, passed() searches it in
 * memory, and record_pass() adds to it and rewrites the whole file. The build id comes from the
 * running binary's own ELF notes; without one nothing is read, found or written. Trouble with the
 * file costs no more than another check of the content.
 */
#include "content_verdicts.h"

#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <link.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/core/bounded_file.h"
#include "platform/core/log_service.h"
#include "platform/core/text_excerpt.h"

namespace af {

namespace {
namespace fs = std::filesystem;

constexpr std::string_view header = "airfight checked content 1";
constexpr std::size_t content_stamp_digits = 16;
constexpr std::size_t max_build_digits = 128;
// A full list stays far below this: a header line of 27 bytes and 16 passes of at most 128 + 1 +
// 16 + 1 bytes make 2363.
constexpr std::size_t max_file_bytes = 1 << 16;

bool hex_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The linker's build id of the running binary: the same bytes of code and data give the same
// id, any rebuild that changes them a new one.
std::string this_build_id() {
  std::string id;
#ifndef __EMSCRIPTEN__  // a page has no ELF notes: it keeps nothing
  // A callback result other than 0 ends the walk, so only the first object is looked at. If it has
  // no build id note, id stays empty and nothing is kept.
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_NOTE) continue;
          const char* at = reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr);
          const char* end = at + segment.p_memsz;
          // Name and descriptor are each padded to four bytes, so a size of 5 takes up 8 and a
          // size of 4 stays 4. Stepping by the bare sizes would misread the next note's header.
          auto aligned = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
          while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const char* name = at + sizeof(ElfW(Nhdr));
            const auto* desc =
                reinterpret_cast<const unsigned char*>(name + aligned(note->n_namesz));
            // The name's size counts its closing zero, hence 4 for three letters.
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
                std::string_view(name, 3) == "GNU") {
              auto& text = *static_cast<std::string*>(out);
              for (std::size_t b = 0; b < note->n_descsz; ++b) {
                char pair[3];
                // Two digits for each byte, leading zero included, so an id of 20 bytes gives 40
                // digits. They are lower case because hex_digits() takes no other when the file is
                // read back.
                std::snprintf(pair, sizeof pair, "%02x", desc[b]);
                text += pair;
              }
              return 1;
            }
            at = reinterpret_cast<const char*>(desc) + aligned(note->n_descsz);
          }
        }
        return 1;  // the first object is the binary itself
      },
      &id);
#endif
  return id;
}

// The XDG rule: a relative path there is to be ignored.
fs::path cache_dir() {
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  if (cache_home && cache_home[0] == '/') return fs::path(cache_home) / "airfight";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return fs::path(home) / ".cache" / "airfight";
  return {};
}
}  // namespace

content_verdicts::content_verdicts(fs::path file, std::string build, log_service& log)
    : file_(std::move(file)), build_(std::move(build)), log_(log) {
  if (!build_.empty()) read();
}

content_verdicts content_verdicts::for_this_build(log_service& log) {
  const fs::path dir = cache_dir();
  if (dir.empty()) return content_verdicts({}, {}, log);
  return content_verdicts(dir / file_name, this_build_id(), log);
}

// A damaged file is never trusted, not even in part: every line it holds is dropped.
void content_verdicts::read() {
  std::error_code ec;
  // No file yet is an ordinary first start and gets no note. The link itself is asked about, so a
  // dangling one still goes on to the read.
  if (!fs::exists(fs::symlink_status(file_, ec))) return;
  std::string problem;
  const std::optional<std::string> text =
      bounded_file{max_file_bytes, "a list of checked content"}.read(file_, problem);
  std::vector<pass> found;
  if (text) {
    std::string_view rest = *text;
    for (std::size_t line = 1; problem.empty() && !rest.empty(); ++line) {
      const std::size_t end = rest.find('\n');
      const std::string_view l = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      const std::size_t space = l.find(' ');
      const std::string_view build = l.substr(0, space);
      const std::string_view content =
          space == std::string_view::npos ? std::string_view() : l.substr(space + 1);
      // Comes before the other tests because write() ends each line with a newline: a last line
      // without one is incomplete, however well formed the rest of it looks.
      if (end == std::string_view::npos)
        problem = "line " + std::to_string(line) + " is cut off";
      else if (line == 1 && l != header)
        problem = "does not start with \"" + std::string(header) + "\"";
      else if (line > 1 &&
               (build.empty() || build.size() > max_build_digits || !hex_digits(build) ||
                content.size() != content_stamp_digits || !hex_digits(content)))
        problem = "line " + std::to_string(line) + " (\"" + text_excerpt(l) +
                  "\") is not a build id and a content stamp";
      else if (line > 1)
        found.push_back({std::string(build), std::string(content)});
    }
    // The loop does not run on an empty text, which would otherwise count as a good list. A header
    // line alone does count as one, with no passes.
    if (problem.empty() && text->empty()) problem = "is empty";
  }
  if (problem.empty()) {
    passes_ = std::move(found);
    return;
  }
  const std::string note =
      file_.string() + ": " + problem + "; it is ignored and the content checked again";
  std::fprintf(stderr, "airfight: %s\n", note.c_str());
  log_.warning("checked content: " + note);
}

bool content_verdicts::passed(const std::string& content) const {
  return std::any_of(passes_.begin(), passes_.end(),
                     [&](const pass& p) { return p.build == build_ && p.content == content; });
}

void content_verdicts::record_pass(const std::string& content) {
  if (build_.empty() || passed(content)) return;
  passes_.push_back({build_, content});
  // New passes join at the back, so the oldest is at the front: a 17th pass pushes out the first.
  if (passes_.size() > max_passes)
    passes_.erase(passes_.begin(), passes_.end() - static_cast<std::ptrdiff_t>(max_passes));
  if (!write()) log_.info("checked content: " + file_.string() + " cannot be written");
}

// Beside the file, then renamed over it, so a reader sees the old list or the new one whole.
bool content_verdicts::write() const {
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  if (ec) return false;
  fs::path written = file_;
  // The process id keeps games that start together from writing into the same unfinished file.
  written += ".new-" + std::to_string(::getpid());
  std::ofstream out(written, std::ios::binary | std::ios::trunc);
  out << header << '\n';
  for (const pass& p : passes_) out << p.build << ' ' << p.content << '\n';
  // Closing flushes the stream, so a full disk shows in its state before the rename can replace
  // the old list.
  out.close();
  if (out) fs::rename(written, file_, ec);
  if (out && !ec) return true;
  fs::remove(written, ec);
  return false;
}

}  // namespace af
