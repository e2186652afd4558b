#pragma once
// Everything the game remembers between runs: 32-bit integers and strings under text keys, kept in
// one SQLite file marked as ours. Store trouble (a damaged or foreign file, a full disk) is logged;
// the game plays on with what it has in memory, and callers that care see each failure. Writes the
// file refused are kept and tried again (save_unsaved), so space that comes back loses nothing.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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

  // The range in which a key's integer has meaning; reads clamp into it.
  struct int_range {
    int low;
    int high;
  };
  using range_rule = std::optional<int_range> (*)(std::string_view key);

  // Creates the parent directories. A damaged file, or one that is not ours, is kept beside it as
  // <name>.damaged-<n> and a fresh store begins. A store that cannot be written (a read-only
  // folder, a full disk) but can be read is opened read-only: it shows what is saved and keeps
  // this run's writes in memory (read_only()). Null, with the reason, when the file cannot be
  // used at all (permissions, a directory in the way, a lock that never clears).
  static std::unique_ptr<progress_store> open_file(const std::filesystem::path& file,
                                                   log_service& log, std::string& reason);
  // As open_file, but a file that cannot be used gives a store that lasts for this run only.
  static std::unique_ptr<progress_store> open(const std::filesystem::path& file, log_service& log);
  static std::unique_ptr<progress_store> open_in_memory();
  static std::unique_ptr<progress_store> open_in_memory(log_service& log);

  ~progress_store();
  progress_store(const progress_store&) = delete;
  progress_store& operator=(const progress_store&) = delete;

  // Absent keys read as 0 and "". A key holding the other type reads the same, and so does a
  // key that cannot be read; both are logged.
  int get_int(std::string_view key) const;
  std::string get_string(std::string_view key) const;

  // False when the file refused the write (logged). The value is still read back in this run and
  // written with the next write the file takes.
  bool set_int(std::string_view key, int value);
  bool set_string(std::string_view key, std::string_view text);

  // Every key in key order, as stored: no ranges applied.
  std::vector<entry> list() const;

  // From now on integer reads of the keys the rule knows are clamped into their range; the first
  // clamp of each key is logged.
  void set_range_rule(range_rule rule);

  // Called after each write that reached the file: one outside a transaction, or a commit. The
  // browser copies the file to its lasting storage then.
  void on_saved(std::function<void()> hook);

  // True once a read or write of the file has failed since opening.
  bool failed() const;
  // Opened read-only: every write stays in memory for this run.
  bool read_only() const;
  // Writes the file refused, still held in memory only.
  bool has_unsaved() const;
  // Tries the refused writes again, in one transaction; true when none is left unsaved.
  bool save_unsaved();

  // Writes go to the WAL and never copy it into the file themselves, so that none waits for a
  // checkpoint in a battle; this copies it, for a moment where a pause goes unseen (a scene
  // load). It never waits for other processes reading the file, unless a checkpoint before it
  // left a large WAL behind: then it waits for them and empties the WAL.
  void checkpoint();

  // While one is held, a key read again comes from memory instead of the file: a frame in which
  // a thousand pilots read the same setting asks the file once. Writes through this store read
  // back at once; another process's writes show once the last hold is let go, and a transaction
  // reads the file afresh under its lock.
  class held_reads {
   public:
    explicit held_reads(progress_store& store);
    ~held_reads();
    held_reads(const held_reads&) = delete;
    held_reads& operator=(const held_reads&) = delete;

   private:
    progress_store& store_;
  };

  // Writes made while a transaction is open land in the file together when it commits, or not at
  // all: one destroyed uncommitted, or a process killed before the commit, leaves the file as it
  // was. Reads see the transaction's writes at once. It holds the file's write lock from its
  // start, so what it reads no other process changes before it commits: a balance read inside
  // one and written back loses no other process's coins. A transaction opened inside another
  // joins it: its writes land with the outer one's commit.
  class transaction {
   public:
    explicit transaction(progress_store& store);
    ~transaction();
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;
    // False when the file refused the writes: none of them is in the file, all are read back in
    // this run and written with the next write the file takes.
    bool commit();

   private:
    progress_store& store_;
    bool open_ = true;
    bool joined_ = false;
  };

 private:
  struct impl;
  explicit progress_store(std::unique_ptr<impl> state);
  std::unique_ptr<impl> impl_;
};

// $XDG_DATA_HOME/airfight, else $HOME/.local/share/airfight.
std::filesystem::path default_data_dir();

}  // namespace af
