#pragma once
// Short names for the content a run plays. A recording carries its hash, so a replay over other
// scenes, templates or texts says so instead of flying a different battle; the start-up check's
// kept verdicts go by its stamp, which costs no read of any file.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace af {

// 16 hex digits over the relative path and the bytes of every JSON file under `dir` (what the
// game reads), in path order; files beside them (generators, notes) do not count.
std::string content_hash(const std::filesystem::path& dir);

// The coarsest clock a file system keeps file times by (FAT's two seconds; others tick in
// milliseconds or finer).
inline constexpr std::chrono::seconds content_stamp_settle{2};

// 16 hex digits over the same files' relative paths and what the file system says of each: size,
// modification and change times, inode and device. Every write gives a file a new change time,
// which no program but the clock's owner can set back, and a file put in another's place comes
// with a new inode, so any edit gives a new stamp, unless it fell within the same tick of the
// file system's clock as the time the stamp holds. Hence none (nullopt) while any file was
// modified or changed within content_stamp_settle before `now`, or later.
std::optional<std::string> content_stamp(const std::filesystem::path& dir,
                                         std::chrono::system_clock::time_point now);

}  // namespace af
