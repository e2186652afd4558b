#pragma once
// Reading a file that someone outside names (an input script, the settings file): only a regular
// file of at most a given size. A pipe would wait for a writer and a device would never end, so
// the check is made on the opened file itself, before one byte is read.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace af {

struct bounded_file {
  std::uintmax_t max_bytes;
  std::string what;  // "an input script": names the file in the refusals

  // The whole text; nullopt with `error` set to a short reason ("is a directory, not an input
  // script", "larger than 16 MiB, too big for an input script").
  std::optional<std::string> read(const std::filesystem::path& file, std::string& error) const;
};

}  // namespace af
