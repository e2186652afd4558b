#include "platform/store/progress_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>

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

// Another process (the command line, a second game) may hold the lock for a moment; a first open
// by several processes at once waits its turn. A lock held longer than this makes the file
// unusable for this run.
constexpr int busy_timeout_ms = 3000;
constexpr auto open_retry_limit = std::chrono::seconds(5);
constexpr auto open_retry_pause = std::chrono::milliseconds(20);
constexpr const char* in_memory_name = ":memory:";
// Checkpoints run at scene loads. A WAL left at this many pages (4 KiB each) after one, because
// another process was reading, is emptied at the next; a run that never loads a scene copies
// its WAL in the write that reaches twice this, and the file shrinks back to this size.
constexpr int large_wal_pages = 1024;
constexpr int large_wal_bytes = large_wal_pages * 4096;

// Marks the file as this game's store ("AIRF"), and the layout of its one table.
constexpr std::uint32_t our_application_id = 0x41495246;
constexpr int our_format = 1;

// STRICT and the checks keep the file to what the game can read back: one 32-bit integer or one
// text per key.
constexpr std::string_view our_table = R"(progress (
  key TEXT PRIMARY KEY NOT NULL,
  int_value INTEGER CHECK (int_value BETWEEN -2147483648 AND 2147483647),
  text_value TEXT,
  CHECK ((int_value IS NULL) <> (text_value IS NULL))
) STRICT, WITHOUT ROWID)";
const std::string create_table_sql = "CREATE TABLE IF NOT EXISTS " + std::string(our_table);
// The definition as SQLite keeps it in the schema of a file the game made: the statement without
// its "IF NOT EXISTS".
const std::string our_table_definition = "CREATE TABLE " + std::string(our_table);

// Why a file cannot serve as the store. A damaged file has to make room for a fresh one; a busy
// one is tried again; any other trouble (permissions, I/O) leaves the file where it is.
struct fault {
  bool damaged = false;
  bool busy = false;
  std::string reason;
};

bool is_damage_code(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool is_busy_code(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

fault sqlite_fault(sqlite3* db, int rc, std::string_view step) {
  return {is_damage_code(rc), is_busy_code(rc), std::string(step) + ": " + sqlite3_errmsg(db)};
}

fault damage(std::string reason) { return {true, false, std::move(reason)}; }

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

// Before the first connection of the process: each would otherwise begin by laying out a cache of
// twenty pages, touching every one of them, for a file of two or three.
void skip_bulk_page_cache() {
  [[maybe_unused]] static const int refused_once_in_use =
      sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
}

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

std::optional<fault> run(sqlite3* db, const std::string& sql, std::string_view step) {
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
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
  return damage("integrity check: " + verdict);
}

std::optional<fault> read_pragma(sqlite3* db, const char* sql, std::int64_t& value) {
  int rc = SQLITE_OK;
  const statement_ptr statement = prepare(db, sql, rc);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return sqlite_fault(db, rc, sql);
  value = sqlite3_column_int64(statement.get(), 0);
  return std::nullopt;
}

struct schema_object {
  std::string type, name, sql;
};

std::optional<fault> read_schema(sqlite3* db, std::vector<schema_object>& objects) {
  int rc = SQLITE_OK;
  const statement_ptr statement =
      prepare(db, "SELECT type, name, sql FROM sqlite_schema ORDER BY name", rc);
  if (rc != SQLITE_OK) return sqlite_fault(db, rc, "reading the schema");
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
    objects.push_back({column_text(statement.get(), 0), column_text(statement.get(), 1),
                       column_text(statement.get(), 2)});
  if (rc != SQLITE_DONE) return sqlite_fault(db, rc, "reading the schema");
  return std::nullopt;
}

std::string describe(const std::vector<schema_object>& objects) {
  std::string text;
  for (const auto& o : objects) text += (text.empty() ? "" : ", ") + o.type + " " + o.name;
  return text;
}

// The id is a 32-bit field of the file header, which SQLite reads back signed.
std::string hex_id(std::int64_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x",
                static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  return text;
}

enum class origin { fresh, ours, previous_version };

// Ours: our application id, our format and exactly our table. A file of the version before the
// mark (no id, no version, exactly our table) is ours too, and an empty database is a new store.
// Anything else belongs to someone else, or is a table that only looks like ours.
std::optional<fault> identify(sqlite3* db, origin& found) {
  std::int64_t application_id = 0;
  std::int64_t format = 0;
  std::vector<schema_object> objects;
  if (auto f = read_pragma(db, "PRAGMA application_id", application_id)) return f;
  if (auto f = read_pragma(db, "PRAGMA user_version", format)) return f;
  if (auto f = read_schema(db, objects)) return f;
  const bool our_table = objects.size() == 1 && objects[0].type == "table" &&
                         objects[0].name == "progress" && objects[0].sql == our_table_definition;
  if (application_id == our_application_id) {
    if (format != our_format)
      return damage("store format " + std::to_string(format) + ", this game reads format " +
                    std::to_string(our_format));
    if (!our_table) return damage("its tables differ from the game's (" + describe(objects) + ")");
    found = origin::ours;
    return std::nullopt;
  }
  if (application_id != 0)
    return damage("application id " + hex_id(application_id) + " belongs to another program");
  if (format == 0 && objects.empty()) {
    found = origin::fresh;
    return std::nullopt;
  }
  if (format == 0 && our_table) {
    found = origin::previous_version;
    return std::nullopt;
  }
  return damage("not the game's store (user_version " + std::to_string(format) + ", holds " +
                (objects.empty() ? std::string("nothing") : describe(objects)) + ")");
}

// Retries while other processes hold the lock, for a first open by several at once.
std::optional<fault> run_when_free(sqlite3* db, const char* sql, std::string_view step) {
  const auto deadline = std::chrono::steady_clock::now() + open_retry_limit;
  for (;;) {
    auto f = run(db, sql, step);
    if (!f || !f->busy || std::chrono::steady_clock::now() >= deadline) return f;
    std::this_thread::sleep_for(open_retry_pause);
  }
}

// Creates the table of a new store and marks a new or previous-version file as ours, in one
// transaction so that another process opening at the same moment sees all of it or none.
std::optional<fault> mark_as_ours(sqlite3* db) {
  if (auto f = run_when_free(db, "BEGIN IMMEDIATE", "starting to mark the file")) return f;
  origin found = origin::fresh;
  auto f = identify(db, found);
  if (!f && found == origin::fresh) f = run(db, create_table_sql, "creating the table");
  if (!f)
    f = run(db,
            "PRAGMA application_id = " + std::to_string(our_application_id) +
                "; PRAGMA user_version = " + std::to_string(our_format),
            "marking the file");
  if (!f) f = run(db, "COMMIT", "marking the file");
  if (f) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return f;
}

// In one read transaction, so that a file another process marks meanwhile is seen before or after.
std::optional<fault> inspect(sqlite3* db, origin& found) {
  if (auto f = run(db, "BEGIN", "starting the checks")) return f;
  auto f = check_integrity(db);
  if (!f) f = identify(db, found);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return f;
}

std::optional<fault> configure(sqlite3* db) {
  sqlite3_busy_timeout(db, busy_timeout_ms);
  // Closing checkpoints and empties the WAL; a file that fails its checks keeps its WAL as found.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // Checks first: switching to WAL rewrites the header of a file that may not be ours.
  origin found = origin::fresh;
  if (auto f = inspect(db, found)) return f;
  // A new file holds nothing to lose: it is marked before it turns to WAL, without waiting for
  // the disk, so that its WAL starts empty and neither this start nor an exit that wrote nothing
  // waits for a sync (eight of them, tens of milliseconds on a busy disk). Power lost before the
  // marking reaches the disk leaves an empty file, or a damaged one that the next start moves
  // aside. For the same reason its rollback journal stays in memory: the marking and the switch
  // to WAL make and remove no journal file. A file that another process has turned to WAL
  // meanwhile is written through its WAL whatever this says.
  if (found == origin::fresh) {
    if (auto f = run(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY",
                     "setting synchronous"))
      return f;
    if (auto f = mark_as_ours(db)) return f;
  }
  if (auto f = run_when_free(db, "PRAGMA journal_mode=WAL", "switching to WAL")) return f;
  if (auto f = run(db, "PRAGMA synchronous=NORMAL", "setting synchronous")) return f;
  if (auto f = run(db,
                   "PRAGMA wal_autocheckpoint=" + std::to_string(2 * large_wal_pages) +
                       "; PRAGMA journal_size_limit=" + std::to_string(large_wal_bytes),
                   "setting the checkpoints"))
    return f;
  if (found == origin::previous_version)
    if (auto f = mark_as_ours(db)) return f;
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return std::nullopt;
}

bool exists_any(const fs::path& p) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(p, ignored));
}

// A file name as the path of an SQLite URI: the characters that would end the path escaped.
std::string uri_path(const std::string& file) {
  std::string out;
  for (char c : file) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

fs::path with_suffix(fs::path p, std::string_view suffix) {
  p += suffix;
  return p;
}

constexpr std::array<std::string_view, 3> companion_suffixes = {"-wal", "-shm", "-journal"};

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
  using entries = std::map<std::string, entry, std::less<>>;

  database_ptr db;
  statement_ptr select_one, upsert, select_all;
  std::string name;
  log_service own_log;
  log_service* log = &own_log;
  range_rule ranges = nullptr;
  std::function<void()> saved_hook;
  bool failed = false;
  bool force_checkpoint = false;
  bool read_only = false;
  // An open transaction holds the file's write lock.
  bool locked = false;
  // Writes the file refused (disk full...). Reads still see them, and the next write the file
  // takes brings them along in its transaction.
  entries unsaved;
  // Writes of the open transaction, held back until it commits.
  std::optional<entries> batch;
  // What the file held for each key read while reads are held (none: absent).
  int holds = 0;
  std::map<std::string, std::optional<entry>, std::less<>> held;
  // Keys whose odd value has been logged already.
  std::set<std::string, std::less<>> reported;

  // Null, with the fault filled in, when the file cannot serve as the store.
  static std::unique_ptr<impl> connect(const std::string& file, fault& problem);
  static std::unique_ptr<impl> connect_once(const std::string& file, fault& problem);
  static std::unique_ptr<impl> connect_read_only(const std::string& file, fault& problem);
  std::optional<fault> prepare_statements();

  std::optional<entry> read(std::string_view key);
  void forget_held(std::string_view key);
  bool write(const entry& e);
  bool save(const entries& written);
  bool save_all(const entries& all);
  bool persist(const entry& e);
  std::vector<entry> read_all();
  void report(std::string_view what);
  void note_once(std::string_view key, const std::string& what);
};

// A busy file is opened again from the start: a lock that SQLite would not wait for (two first
// opens each switching to WAL) clears once the other process is done.
std::unique_ptr<progress_store::impl> progress_store::impl::connect(const std::string& file,
                                                                    fault& problem) {
  const auto deadline = std::chrono::steady_clock::now() + open_retry_limit;
  for (;;) {
    auto state = connect_once(file, problem);
    if (state || !problem.busy || std::chrono::steady_clock::now() >= deadline) return state;
    std::this_thread::sleep_for(open_retry_pause);
  }
}

std::unique_ptr<progress_store::impl> progress_store::impl::connect_once(const std::string& file,
                                                                         fault& problem) {
  auto state = std::make_unique<impl>();
  state->name = file;
  skip_bulk_page_cache();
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

// Reading needs the shared-memory index beside the file, which a read-only folder or a full
// disk may not let SQLite make; then the file is read as it stands, without it.
std::unique_ptr<progress_store::impl> progress_store::impl::connect_read_only(
    const std::string& file, fault& problem) {
  for (const char* mode : {"mode=ro", "immutable=1"}) {
    auto state = std::make_unique<impl>();
    state->name = file;
    state->read_only = true;
    skip_bulk_page_cache();
    sqlite3* raw = nullptr;
    const std::string uri = "file:" + uri_path(file) + "?" + mode;
    const int rc =
        sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    state->db.reset(raw);
    sqlite3_busy_timeout(raw, busy_timeout_ms);
    origin found = origin::fresh;
    std::optional<fault> f;
    if (rc != SQLITE_OK) f = sqlite_fault(raw, rc, "opening read-only");
    if (!f) f = inspect(raw, found);
    if (!f && found != origin::fresh) f = state->prepare_statements();
    if (!f && found == origin::fresh) f = fault{false, false, "it holds nothing to show"};
    if (!f) return state;
    problem = *f;
    if (f->busy) break;  // a writer holds it: reading past its lock could see half a change
  }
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
  return sqlite_fault(db.get(), rc, "preparing statements");
}

std::optional<progress_store::entry> progress_store::impl::read(std::string_view key) {
  if (batch)
    if (const auto it = batch->find(key); it != batch->end()) return it->second;
  if (const auto it = unsaved.find(key); it != unsaved.end()) return it->second;
  if (holds > 0)
    if (const auto it = held.find(key); it != held.end()) return it->second;
  const statement_use use(select_one.get());
  bind_text(use.get(), 1, key);
  const int rc = sqlite3_step(use.get());
  std::optional<entry> found;
  if (rc == SQLITE_ROW) {
    found = read_entry(use.get());
  } else if (rc != SQLITE_DONE) {
    report("cannot read " + std::string(key));
    return std::nullopt;
  }
  if (holds > 0) held.emplace(std::string(key), found);
  return found;
}

void progress_store::impl::forget_held(std::string_view key) {
  if (const auto it = held.find(key); it != held.end()) held.erase(it);
}

bool progress_store::impl::write(const entry& e) {
  forget_held(e.key);
  if (batch) {
    batch->insert_or_assign(e.key, e);
    return true;
  }
  return save({{e.key, e}});
}

// The refused writes of earlier calls go along, so that everything lands in one transaction.
bool progress_store::impl::save(const entries& written) {
  entries all = unsaved;
  for (const auto& [key, e] : written) all.insert_or_assign(key, e);
  if (save_all(all)) {
    unsaved.clear();
    if (saved_hook) saved_hook();
    return true;
  }
  unsaved = std::move(all);
  return false;
}

// Inside the lock of an open transaction, or in a transaction of its own.
bool progress_store::impl::save_all(const entries& all) {
  const bool had_lock = std::exchange(locked, false);
  if (!had_lock &&
      sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    report("cannot write " + all.begin()->first);
    return false;
  }
  bool saved = true;
  for (auto it = all.begin(); saved && it != all.end(); ++it) saved = persist(it->second);
  if (saved && sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    report("cannot write " + all.begin()->first);
    saved = false;
  }
  if (!saved) sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  return saved;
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

std::vector<progress_store::entry> progress_store::impl::read_all() {
  entries found;
  const statement_use use(select_all.get());
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
    entry e = read_entry(use.get());
    found.insert_or_assign(e.key, std::move(e));
  }
  if (rc != SQLITE_DONE) report("cannot list the keys");
  for (const auto& [key, e] : unsaved) found.insert_or_assign(key, e);
  if (batch)
    for (const auto& [key, e] : *batch) found.insert_or_assign(key, e);
  std::vector<entry> list;
  list.reserve(found.size());
  for (auto& [key, e] : found) list.push_back(std::move(e));
  return list;
}

void progress_store::impl::report(std::string_view what) {
  // A read-only store refuses every write alike, and the open said so already.
  if (read_only && failed) return;
  failed = true;
  log->error("progress store " + name + ": " + std::string(what) + ": " + sqlite3_errmsg(db.get()));
}

void progress_store::impl::note_once(std::string_view key, const std::string& what) {
  if (!reported.insert(std::string(key)).second) return;
  log->warning("progress store " + name + ": " + std::string(key) + " " + what);
}

progress_store::progress_store(std::unique_ptr<impl> state) : impl_(std::move(state)) {}
progress_store::~progress_store() = default;

std::unique_ptr<progress_store> progress_store::open_file(const fs::path& file, log_service& log,
                                                          std::string& reason) {
  // A directory that cannot be made shows up as an open failure below.
  std::error_code ignored;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ignored);
  fault problem;
  auto state = impl::connect(file.string(), problem);
  if (!state && problem.damaged) {
    if (const auto kept = move_aside(file)) {
      log.error("progress store " + file.string() + " is damaged or not the game's (" +
                problem.reason + "); kept it as " + kept->string() + " and started a fresh store");
      state = impl::connect(file.string(), problem);
    } else {
      problem.reason += "; it could not be moved aside";
    }
  }
  if (!state && !problem.busy && fs::is_regular_file(file, ignored)) {
    fault read_problem;
    state = impl::connect_read_only(file.string(), read_problem);
    if (state)
      log.error("progress store " + file.string() + " cannot be written (" + problem.reason +
                "); it is open read-only: it shows what is saved, and progress of this run will "
                "not be kept");
  }
  if (!state) {
    reason = problem.reason;
    return nullptr;
  }
  state->log = &log;
  return std::unique_ptr<progress_store>(new progress_store(std::move(state)));
}

std::unique_ptr<progress_store> progress_store::open(const fs::path& file, log_service& log) {
  std::string reason;
  if (auto store = open_file(file, log, reason)) return store;
  log.error("progress store " + file.string() + " cannot be used (" + reason +
            "); progress of this run is kept in memory only");
  return open_in_memory(log);
}

std::unique_ptr<progress_store> progress_store::open_in_memory() {
  fault ignored;
  return std::unique_ptr<progress_store>(
      new progress_store(impl::connect(in_memory_name, ignored)));
}

std::unique_ptr<progress_store> progress_store::open_in_memory(log_service& log) {
  auto store = open_in_memory();
  store->impl_->log = &log;
  return store;
}

int progress_store::get_int(std::string_view key) const {
  const auto e = impl_->read(key);
  if (!e) return 0;
  if (e->type != entry::kind::integer) {
    impl_->note_once(key, "holds text, not a whole number; read as 0");
    return 0;
  }
  const auto range = impl_->ranges ? impl_->ranges(key) : std::nullopt;
  if (!range || (e->int_value >= range->low && e->int_value <= range->high)) return e->int_value;
  const int clamped = std::clamp(e->int_value, range->low, range->high);
  impl_->note_once(key, "holds " + std::to_string(e->int_value) + ", read as " +
                            std::to_string(clamped) + " (its range is " +
                            std::to_string(range->low) + ".." + std::to_string(range->high) + ")");
  return clamped;
}

std::string progress_store::get_string(std::string_view key) const {
  auto e = impl_->read(key);
  if (!e) return {};
  if (e->type != entry::kind::text) {
    impl_->note_once(key, "holds a whole number, not text; read as empty");
    return {};
  }
  return std::move(e->text_value);
}

bool progress_store::set_int(std::string_view key, int value) {
  return impl_->write({std::string(key), entry::kind::integer, value, {}});
}

bool progress_store::set_string(std::string_view key, std::string_view text) {
  return impl_->write({std::string(key), entry::kind::text, 0, std::string(text)});
}

std::vector<progress_store::entry> progress_store::list() const { return impl_->read_all(); }

void progress_store::set_range_rule(range_rule rule) { impl_->ranges = rule; }

void progress_store::on_saved(std::function<void()> hook) { impl_->saved_hook = std::move(hook); }

bool progress_store::failed() const { return impl_->failed; }

bool progress_store::read_only() const { return impl_->read_only; }

bool progress_store::has_unsaved() const { return !impl_->unsaved.empty(); }

bool progress_store::save_unsaved() {
  if (impl_->unsaved.empty()) return true;
  if (impl_->batch) return false;  // the transaction's commit brings them along
  return impl_->save({});
}

void progress_store::checkpoint() {
  if (impl_->read_only) return;
  const int mode = impl_->force_checkpoint ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE;
  int wal_pages = 0;
  int copied = 0;
  const int rc = sqlite3_wal_checkpoint_v2(impl_->db.get(), nullptr, mode, &wal_pages, &copied);
  // A busy checkpoint copied what it could; the rest waits for the next.
  if (rc != SQLITE_OK && !is_busy_code(rc)) impl_->report("cannot checkpoint");
  impl_->force_checkpoint = wal_pages >= large_wal_pages && copied < wal_pages;
  // The first write after a complete checkpoint starts the WAL over and syncs its header, which
  // takes milliseconds: that write is this one, of the format mark the file holds already.
  if (rc == SQLITE_OK && wal_pages > 0 && copied == wal_pages &&
      run(impl_->db.get(), "PRAGMA user_version = " + std::to_string(our_format),
          "starting the WAL over"))
    impl_->report("cannot start the WAL over");
}

// Locked before the first read: a transaction that only got the lock at its commit would write
// back values another process had changed since they were read.
progress_store::transaction::transaction(progress_store& store) : store_(store) {
  impl& state = *store_.impl_;
  if (state.batch) {
    joined_ = true;
    return;
  }
  state.batch.emplace();
  // Under the lock the file holds still: its values are read afresh.
  state.held.clear();
  if (state.read_only) return;
  state.locked =
      sqlite3_exec(state.db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!state.locked) state.report("cannot lock the file for a change");
}

progress_store::transaction::~transaction() {
  if (joined_ || !open_) return;
  impl& state = *store_.impl_;
  state.batch.reset();
  if (std::exchange(state.locked, false))
    sqlite3_exec(state.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool progress_store::transaction::commit() {
  if (joined_) return true;
  assert(open_ && "a transaction commits once");
  open_ = false;
  impl& state = *store_.impl_;
  const impl::entries written = std::move(*state.batch);
  state.batch.reset();
  if (!written.empty()) return state.save(written);
  if (std::exchange(state.locked, false))
    sqlite3_exec(state.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  return true;
}

progress_store::held_reads::held_reads(progress_store& store) : store_(store) {
  ++store_.impl_->holds;
}

progress_store::held_reads::~held_reads() {
  impl& state = *store_.impl_;
  if (--state.holds == 0) state.held.clear();
}

fs::path default_data_dir() {
  // Relative XDG paths are to be ignored.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && data_home[0] == '/') return fs::path(data_home) / "airfight";
  const char* home = std::getenv("HOME");
  return fs::path(home && home[0] ? home : ".") / ".local" / "share" / "airfight";
}

}  // namespace af
