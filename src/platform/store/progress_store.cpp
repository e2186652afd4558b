#include "platform/store/progress_store.h"

#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/core/log_service.h"

namespace af {
namespace fs = std::filesystem;
namespace {

struct database_closer {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct statement_finalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using database_ptr = std::unique_ptr<sqlite3, database_closer>;
using statement_ptr = std::unique_ptr<sqlite3_stmt, statement_finalizer>;

// Another process (the command line) may hold the write lock for a moment.
constexpr int busy_timeout_ms = 2000;
constexpr const char* in_memory_name = ":memory:";

// STRICT and the checks keep the file to what the game can read back: one 32-bit integer or one
// text per key.
constexpr const char* create_table_sql = R"(
CREATE TABLE IF NOT EXISTS progress (
  key TEXT PRIMARY KEY NOT NULL,
  int_value INTEGER CHECK (int_value BETWEEN -2147483648 AND 2147483647),
  text_value TEXT,
  CHECK ((int_value IS NULL) <> (text_value IS NULL))
) STRICT, WITHOUT ROWID)";

struct column {
  std::string_view name;
  std::string_view type;
  int primary_key_position;
};
constexpr std::array<column, 3> expected_columns = {
    {{"key", "TEXT", 1}, {"int_value", "INTEGER", 0}, {"text_value", "TEXT", 0}}};

// Why a file cannot serve as the store. A damaged file has to make room for a fresh one; any other
// trouble (permissions, locks, I/O) leaves the file where it is.
struct fault {
  bool damaged = false;
  std::string reason;
};

bool is_damage_code(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

fault sqlite_fault(sqlite3* db, int rc, std::string_view step) {
  return {is_damage_code(rc), std::string(step) + ": " + sqlite3_errmsg(db)};
}

// The table exists but its definition cannot be used: the file is ours only by name.
fault schema_fault(sqlite3* db, int rc, std::string_view step) {
  fault f = sqlite_fault(db, rc, step);
  f.damaged = f.damaged || (rc & 0xff) == SQLITE_ERROR;
  return f;
}

// Resets the statement when the call that used it ends, so that it never holds a read lock.
class statement_use {
 public:
  explicit statement_use(sqlite3_stmt* statement) : statement_(statement) {}
  ~statement_use() { sqlite3_reset(statement_); }
  statement_use(const statement_use&) = delete;
  statement_use& operator=(const statement_use&) = delete;
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

statement_ptr prepare(sqlite3* db, const char* sql, int& rc) {
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  return statement_ptr(raw);
}

void bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
  // An empty view may carry no pointer, which SQLite would bind as NULL instead of "".
  sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(),
                    static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string column_text(sqlite3_stmt* statement, int index) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
  return text ? std::string(text, sqlite3_column_bytes(statement, index)) : std::string();
}

// Columns: key, int_value, text_value.
progress_store::entry read_entry(sqlite3_stmt* statement) {
  progress_store::entry e;
  e.key = column_text(statement, 0);
  if (sqlite3_column_type(statement, 1) == SQLITE_INTEGER) {
    e.int_value = sqlite3_column_int(statement, 1);
  } else {
    e.type = progress_store::entry::kind::text;
    e.text_value = column_text(statement, 2);
  }
  return e;
}

std::optional<fault> run(sqlite3* db, const char* sql, std::string_view step) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return std::nullopt;
  return sqlite_fault(db, rc, step);
}

std::optional<fault> check_integrity(sqlite3* db) {
  int rc = SQLITE_OK;
  const statement_ptr statement = prepare(db, "PRAGMA integrity_check", rc);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return sqlite_fault(db, rc, "integrity check");
  const std::string verdict = column_text(statement.get(), 0);
  if (verdict == "ok") return std::nullopt;
  return fault{true, "integrity check: " + verdict};
}

std::string describe(const std::vector<std::string>& columns) {
  std::string text;
  for (const auto& c : columns) text += (text.empty() ? "" : ", ") + c;
  return text;
}

// A file without the table is a new store; one with a table of another shape is not ours.
std::optional<fault> check_shape(sqlite3* db) {
  int rc = SQLITE_OK;
  const statement_ptr statement =
      prepare(db, "SELECT name, type, pk FROM pragma_table_info('progress')", rc);
  if (rc != SQLITE_OK) return sqlite_fault(db, rc, "reading the table shape");
  std::vector<std::string> found;
  bool matches = true;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    const std::string name = column_text(statement.get(), 0);
    const std::string type = column_text(statement.get(), 1);
    const int primary_key_position = sqlite3_column_int(statement.get(), 2);
    const std::size_t i = found.size();
    matches = matches && i < expected_columns.size() && name == expected_columns[i].name &&
              type == expected_columns[i].type &&
              primary_key_position == expected_columns[i].primary_key_position;
    found.push_back(name + " " + type);
  }
  if (rc != SQLITE_DONE) return sqlite_fault(db, rc, "reading the table shape");
  if (found.empty() || (matches && found.size() == expected_columns.size())) return std::nullopt;
  return fault{true, "table progress has the wrong shape (" + describe(found) + ")"};
}

std::optional<fault> configure(sqlite3* db) {
  sqlite3_busy_timeout(db, busy_timeout_ms);
  // Closing checkpoints and empties the WAL; a file that fails its checks keeps its WAL as found.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // Checks first: switching to WAL rewrites the header of a file that may not be ours.
  if (auto f = check_integrity(db)) return f;
  if (auto f = check_shape(db)) return f;
  if (auto f = run(db, "PRAGMA journal_mode=WAL", "switching to WAL")) return f;
  if (auto f = run(db, "PRAGMA synchronous=NORMAL", "setting synchronous")) return f;
  const int rc = sqlite3_exec(db, create_table_sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return schema_fault(db, rc, "creating the table");
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return std::nullopt;
}

bool exists_any(const fs::path& p) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(p, ignored));
}

fs::path with_suffix(fs::path p, std::string_view suffix) {
  p += suffix;
  return p;
}

constexpr std::array<std::string_view, 2> companion_suffixes = {"-wal", "-shm"};

// The first <file>.damaged-<n> that neither exists nor has companions.
fs::path free_damaged_name(const fs::path& file) {
  for (int n = 1;; ++n) {
    const fs::path candidate = with_suffix(file, ".damaged-" + std::to_string(n));
    bool taken = exists_any(candidate);
    for (auto suffix : companion_suffixes)
      taken = taken || exists_any(with_suffix(candidate, suffix));
    if (!taken) return candidate;
  }
}

// Keeps the damaged file and its WAL companions under a new name; nothing is ever deleted.
std::optional<fs::path> move_aside(const fs::path& file) {
  const fs::path target = free_damaged_name(file);
  std::error_code error;
  fs::rename(file, target, error);
  if (error) return std::nullopt;
  for (auto suffix : companion_suffixes) {
    const fs::path companion = with_suffix(file, suffix);
    if (exists_any(companion)) fs::rename(companion, with_suffix(target, suffix), error);
  }
  return target;
}

}  // namespace

struct progress_store::impl {
  database_ptr db;
  statement_ptr select_one, upsert, select_all;
  std::string name;
  log_service own_log;
  log_service* log = &own_log;
  // Writes the file refused (disk full...). Reads still see them, and every later successful write
  // tries them again.
  std::map<std::string, entry, std::less<>> unsaved;

  // Null, with the fault filled in, when the file cannot serve as the store.
  static std::unique_ptr<impl> connect(const std::string& file, fault& problem);
  std::optional<fault> prepare_statements();

  std::optional<entry> read(std::string_view key);
  void write(const entry& e);
  bool persist(const entry& e);
  void retry_unsaved();
  std::vector<entry> read_all();
  void report(std::string_view what);
};

std::unique_ptr<progress_store::impl> progress_store::impl::connect(const std::string& file,
                                                                    fault& problem) {
  auto state = std::make_unique<impl>();
  state->name = file;
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  state->db.reset(raw);
  std::optional<fault> found;
  if (rc != SQLITE_OK) found = sqlite_fault(raw, rc, "opening");
  if (!found) found = configure(raw);
  if (!found) found = state->prepare_statements();
  if (!found) return state;
  problem = *found;
  return nullptr;
}

std::optional<fault> progress_store::impl::prepare_statements() {
  int rc = SQLITE_OK;
  select_one =
      prepare(db.get(), "SELECT key, int_value, text_value FROM progress WHERE key = ?1", rc);
  if (rc == SQLITE_OK)
    upsert = prepare(db.get(),
                     "INSERT INTO progress (key, int_value, text_value) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (key) DO UPDATE SET int_value = excluded.int_value, "
                     "text_value = excluded.text_value",
                     rc);
  if (rc == SQLITE_OK)
    select_all =
        prepare(db.get(), "SELECT key, int_value, text_value FROM progress ORDER BY key", rc);
  if (rc == SQLITE_OK) return std::nullopt;
  return schema_fault(db.get(), rc, "preparing statements");
}

std::optional<progress_store::entry> progress_store::impl::read(std::string_view key) {
  if (const auto it = unsaved.find(key); it != unsaved.end()) return it->second;
  const statement_use use(select_one.get());
  bind_text(use.get(), 1, key);
  const int rc = sqlite3_step(use.get());
  if (rc == SQLITE_ROW) return read_entry(use.get());
  if (rc != SQLITE_DONE) report("cannot read " + std::string(key));
  return std::nullopt;
}

void progress_store::impl::write(const entry& e) {
  if (!persist(e)) {
    unsaved.insert_or_assign(e.key, e);
    return;
  }
  unsaved.erase(e.key);
  retry_unsaved();
}

bool progress_store::impl::persist(const entry& e) {
  const statement_use use(upsert.get());
  bind_text(use.get(), 1, e.key);
  if (e.type == entry::kind::integer) {
    sqlite3_bind_int(use.get(), 2, e.int_value);
    sqlite3_bind_null(use.get(), 3);
  } else {
    sqlite3_bind_null(use.get(), 2);
    bind_text(use.get(), 3, e.text_value);
  }
  if (sqlite3_step(use.get()) == SQLITE_DONE) return true;
  report("cannot write " + e.key);
  return false;
}

void progress_store::impl::retry_unsaved() {
  for (auto it = unsaved.begin(); it != unsaved.end();)
    it = persist(it->second) ? unsaved.erase(it) : std::next(it);
}

std::vector<progress_store::entry> progress_store::impl::read_all() {
  std::map<std::string, entry, std::less<>> found;
  const statement_use use(select_all.get());
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
    entry e = read_entry(use.get());
    found.insert_or_assign(e.key, std::move(e));
  }
  if (rc != SQLITE_DONE) report("cannot list the keys");
  for (const auto& [key, e] : unsaved) found.insert_or_assign(key, e);
  std::vector<entry> entries;
  entries.reserve(found.size());
  for (auto& [key, e] : found) entries.push_back(std::move(e));
  return entries;
}

void progress_store::impl::report(std::string_view what) {
  log->error("progress store " + name + ": " + std::string(what) + ": " + sqlite3_errmsg(db.get()));
}

progress_store::progress_store(std::unique_ptr<impl> state) : impl_(std::move(state)) {}
progress_store::~progress_store() = default;

std::unique_ptr<progress_store> progress_store::open(const fs::path& file, log_service& log) {
  // A directory that cannot be made shows up as an open failure below.
  std::error_code ignored;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ignored);
  fault problem;
  auto state = impl::connect(file.string(), problem);
  if (!state && problem.damaged) {
    if (const auto kept = move_aside(file)) {
      log.error("progress store " + file.string() + " is damaged (" + problem.reason +
                "); kept it as " + kept->string() + " and started a fresh store");
      state = impl::connect(file.string(), problem);
    } else {
      problem.reason += "; it could not be moved aside";
    }
  }
  if (!state) {
    log.error("progress store " + file.string() + " cannot be used (" + problem.reason +
              "); progress of this run will not be kept");
    state = impl::connect(in_memory_name, problem);
  }
  state->log = &log;
  return std::unique_ptr<progress_store>(new progress_store(std::move(state)));
}

std::unique_ptr<progress_store> progress_store::open_in_memory() {
  fault ignored;
  return std::unique_ptr<progress_store>(
      new progress_store(impl::connect(in_memory_name, ignored)));
}

int progress_store::get_int(std::string_view key) const {
  const auto e = impl_->read(key);
  return e && e->type == entry::kind::integer ? e->int_value : 0;
}

void progress_store::set_int(std::string_view key, int value) {
  impl_->write({std::string(key), entry::kind::integer, value, {}});
}

std::string progress_store::get_string(std::string_view key) const {
  auto e = impl_->read(key);
  return e && e->type == entry::kind::text ? std::move(e->text_value) : std::string();
}

void progress_store::set_string(std::string_view key, std::string_view text) {
  impl_->write({std::string(key), entry::kind::text, 0, std::string(text)});
}

std::vector<progress_store::entry> progress_store::list() const { return impl_->read_all(); }

fs::path default_data_dir() {
  // Relative XDG paths are to be ignored.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && data_home[0] == '/') return fs::path(data_home) / "airfight";
  const char* home = std::getenv("HOME");
  return fs::path(home && home[0] ? home : ".") / ".local" / "share" / "airfight";
}

}  // namespace af
