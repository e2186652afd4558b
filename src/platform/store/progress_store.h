#pragma once
// Everything the game remembers between runs: 32-bit integers and strings under text keys, kept in
// one SQLite file. Store trouble (a damaged file, a full disk) is logged and never reaches the
// game.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace af {

class log_service;

class progress_store {
 public:
  static constexpr std::string_view file_name = "progress.db";

  struct entry {
    enum class kind { integer, text };
    std::string key;
    kind type = kind::integer;
    int int_value = 0;
    std::string text_value;
  };

  // Creates the parent directories. A damaged file is kept beside it as <name>.damaged-<n> and a
  // fresh store begins; a file that cannot be used at all gives a store that lasts for this run.
  static std::unique_ptr<progress_store> open(const std::filesystem::path& file, log_service& log);
  static std::unique_ptr<progress_store> open_in_memory();

  ~progress_store();
  progress_store(const progress_store&) = delete;
  progress_store& operator=(const progress_store&) = delete;

  // Absent keys, and keys holding the other type, read as 0 and "".
  int get_int(std::string_view key) const;
  void set_int(std::string_view key, int value);
  std::string get_string(std::string_view key) const;
  void set_string(std::string_view key, std::string_view text);

  // Every key in key order.
  std::vector<entry> list() const;

 private:
  struct impl;
  explicit progress_store(std::unique_ptr<impl> state);
  std::unique_ptr<impl> impl_;
};

// $XDG_DATA_HOME/airfight, else $HOME/.local/share/airfight.
std::filesystem::path default_data_dir();

}  // namespace af
