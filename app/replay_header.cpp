/*
 * Lets a recorded input script carry the flags and the content hash it was made with, so that the
 * script alone is enough to set up the same run. On the writing side, replay_header turns the
 * launch options into comment lines. On the reading side, with_replay_header takes the leading
 * comments of the script, accepts only flags from a fixed list, puts them in front of the user's
 * arguments and parses the whole again. It then compares the recorded content hash with that of
 * the content in use. A script without a header leaves the first parse as it was.
 */
#include "replay_header.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "game_app.h"
#include "platform/core/content_hash.h"
#include "platform/core/text_excerpt.h"

namespace af {

namespace {
// This is the form in the file, with the comment sign. replay_header cuts off the first two
// characters, so whatever writes its lines has to put them back for the header to be recognised.
constexpr std::string_view flags_start = "# airfight replay:";
constexpr std::string_view content_start = "# content:";
// 1 << 16 is 65536 bytes; a comment line that runs past this limit is dropped whole.
constexpr std::size_t max_header_bytes = 1 << 16;
constexpr std::size_t path_excerpt_bytes = 200;

// takes_value tells refused_header_flag whether the next word is a value to step over. A flag
// added to replay_flags needs an entry in the table too, or replays of new recordings are refused.
struct header_flag {
  std::string_view name;
  bool takes_value;
};
// Exactly what replay_flags writes.
constexpr std::array<header_flag, 9> header_flags = {{{"--seed", true},
                                                      {"--scene", true},
                                                      {"--host", true},
                                                      {"--mission", true},
                                                      {"--ace", false},
                                                      {"--plane", true},
                                                      {"--side-a", true},
                                                      {"--side-b", true},
                                                      {"--respawn", false}}};

std::string header_flag_names() {
  std::string names;
  for (const header_flag& f : header_flags) names += (names.empty() ? "" : ", ") + std::string(f.name);
  return names;
}

// The comment lines the first bytes of a file start with.
std::vector<std::string> leading_comments(const std::filesystem::path& file) {
  // Binary mode may leave a '\r' at the end of a line; words_after treats it as a blank.
  std::ifstream in(file, std::ios::binary);
  std::string head(max_header_bytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than the buffer puts the stream in a failed state, but gcount still gives the
  // bytes read. It is 0 if the file did not open, and no lines come back.
  head.resize(static_cast<std::size_t>(in.gcount()));
  std::vector<std::string> lines;
  std::string_view rest = head;
  while (rest.starts_with('#')) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;  // cut off by the read: not a whole line
    lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return lines;
}

// The line must begin with start, which both callers test first; substr would throw on a line
// shorter than it.
std::vector<std::string> words_after(std::string_view line, std::string_view start) {
  std::vector<std::string> words;
  std::string_view rest = line.substr(start.size());
  while (!rest.empty()) {
    const std::size_t begin = rest.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) break;
    rest.remove_prefix(begin);
    // After the last word find_first_of gives npos, the largest size_t, so min picks the end of
    // the text.
    const std::size_t end = std::min(rest.find_first_of(" \t\r"), rest.size());
    words.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return words;
}
// Empty when the header names the content in `dir`; else why not.
std::string other_content(const std::vector<std::string>& header,
                          const std::filesystem::path& dir) {
  std::error_code ec;
  // No content folder at all is the launch check's to name.
  if (!std::filesystem::is_directory(dir, ec)) return {};
  std::optional<std::string> recorded;
  // The first line with a well-formed hash wins; a content line with no word or several is passed
  // over.
  for (const std::string& line : header)
    if (!recorded) recorded = replay_header_content(line);
  if (!recorded) return "names no content hash (record the run again)";
  const std::string here = content_hash(dir);
  if (*recorded == here) return {};
  return "recorded with other content (" + text_excerpt(*recorded) + "; this content is " + here +
         ")";
}
}  // namespace

std::vector<std::string> replay_flags(const launch_options& o) {
  std::vector<std::string> f = {"--seed", std::to_string(o.seed), "--scene", o.scene, "--host",
                                o.host};
  if (o.mission) f.insert(f.end(), {"--mission", std::to_string(*o.mission)});
  if (o.ace) f.push_back("--ace");
  if (o.plane) f.insert(f.end(), {"--plane", std::to_string(*o.plane)});
  f.insert(f.end(), {"--side-a", std::to_string(o.side_a), "--side-b", std::to_string(o.side_b)});
  if (o.respawn) f.push_back("--respawn");
  return f;
}

std::vector<std::string> replay_header(const launch_options& o, const std::string& content) {
  std::string flags;
  // Words are joined by single spaces and split on blanks when read back, so a value has to be one
  // non-empty word to return unchanged.
  for (const std::string& f : replay_flags(o)) flags += " " + f;
  return {std::string(flags_start.substr(2)) + flags,
          std::string(content_start.substr(2)) + " " + content,
          "replay: airfight --headless --input-script THIS_FILE (flags given there win)"};
}

// A header with no flags after it gives an empty list, which still counts as a replay; nullopt
// means there is no header.
std::optional<std::vector<std::string>> replay_header_flags(std::string_view first_line) {
  if (!first_line.starts_with(flags_start)) return std::nullopt;
  return words_after(first_line, flags_start);
}

std::optional<std::string> replay_header_content(std::string_view line) {
  if (!line.starts_with(content_start)) return std::nullopt;
  std::vector<std::string> words = words_after(line, content_start);
  if (words.size() != 1) return std::nullopt;
  return words[0];
}

std::string refused_header_flag(const std::vector<std::string>& flags) {
  for (std::size_t i = 0; i < flags.size(); ++i) {
    auto known = std::find_if(header_flags.begin(), header_flags.end(),
                              [&](const header_flag& f) { return f.name == flags[i]; });
    if (known == header_flags.end())
      return text_excerpt(flags[i]) + " is not a flag a recording sets (only " +
             header_flag_names() + ")";
    // The value is stepped over unread, so in --seed 7 8 the 8 is tested as a flag and refused. If
    // the value is missing, i passes the end and the loop stops.
    if (known->takes_value) ++i;
  }
  return {};
}

parse_result with_replay_header(const std::vector<std::string>& args, parse_result parsed) {
  const std::string& script = parsed.options.input_script;
  if (!parsed.error.empty() || script.empty()) return parsed;
  // Only a plain file: opening a pipe would wait for a writer (the script reader refuses it).
  std::error_code ec;
  if (!std::filesystem::is_regular_file(script, ec)) return parsed;
  const std::vector<std::string> header = leading_comments(script);
  if (header.empty()) return parsed;
  // The flags must be on the very first line; the content hash may be on any of the leading
  // comment lines.
  std::optional<std::vector<std::string>> flags = replay_header_flags(header[0]);
  if (!flags) return parsed;
  const std::string origin = text_excerpt(script, path_excerpt_bytes) + ": the replay header: ";
  parse_result refused;
  if (std::string why = refused_header_flag(*flags); !why.empty()) {
    refused.error = origin + why;
    return refused;
  }
  // Header flags go first so that the user's come later and win: a header with --seed 7 and an
  // argument --seed 9 are parsed in that order.
  flags->insert(flags->end(), args.begin(), args.end());
  parse_result replay = parse_command_line(*flags);
  // The user's arguments have already parsed cleanly alone, so an error now involves the header,
  // and the message names the script.
  if (!replay.error.empty()) {
    replay.error = origin + replay.error;
    return replay;
  }
  replay.options.replay = true;
  // Uses the merged options, so the hash is taken from the content directory this run will really
  // use.
  if (std::string why = other_content(header, content_dir_for(replay.options)); !why.empty())
    replay.error = origin + why;
  return replay;
}

}  // namespace af
