#pragma once
// A short name for the content a run plays: a recording carries it, so a replay over other
// scenes, templates or texts says so instead of flying a different battle.
#include <filesystem>
#include <string>

namespace af {

// 16 hex digits over the relative path and the bytes of every JSON file under `dir` (what the
// game reads), in path order; files beside them (generators, notes) do not count.
std::string content_hash(const std::filesystem::path& dir);

}  // namespace af
