/*
 * Exercises the progress store under process kills in two halves that share a journal file. The
 * run half draws an action, tries it on an in-memory model to learn the resulting values, writes
 * them to the journal, applies the same action to the real file and then writes "done". The check
 * half replays the journal into expected values and a coin sum, reads the database directly
 * through SQLite and compares the two. At most one change can be in doubt after a kill, and the
 * check settles it by writing its outcome to the journal, so runs and checks can alternate on the
 * same pair of files.
 */
#include "store_stress.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "battle/flow/battle_reward.h"
#include "battle/flow/loading.h"
#include "progress/coin_balance.h"
#include "progress/store_keys.h"
#include "game_app.h"
#include "platform/core/log_service.h"
#include "platform/store/progress_store.h"

namespace af {

namespace {
namespace fs = std::filesystem;

// Also returned by the run when the store or the journal cannot be opened or written.
constexpr int violation = 1;
constexpr int bad_journal = 2;

// A small hangar keeps every purchase within reach of the rewards.
constexpr int planes_for_sale = 4;
constexpr int plane_price_step = 2000;   // aircraft n costs n times this
constexpr int upgrade_price_step = 300;  // a level l upgrade costs l + 1 times this
// Exclusive bound: random() % max_kills gives 0 to 19 kills.
constexpr int max_kills = 20;
// The loading scene checkpoints the store between a menu's purchases and a battle's reward.
constexpr int changes_per_scene_load = 25;

// One transaction as the journal records it: the coins it moves and the values it leaves.
struct change {
  std::string kind;
  // Money after the change minus money before it, so negative for a purchase.
  std::int64_t delta = 0;
  // Absolute values rather than steps, so the check can compare them with the file directly.
  std::map<std::string, int> values;
};

using key_values = std::map<std::string, int>;

// --- the run ---------------------------------------------------------------------------------

class journal_writer {
 public:
  // O_APPEND lets a later run continue the journal an earlier one left, which the coin sum over
  // the whole history depends on.
  explicit journal_writer(const fs::path& file)
      : fd_(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}
  ~journal_writer() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The destructor closes the descriptor, so a copy would close it twice.
  journal_writer(const journal_writer&) = delete;
  journal_writer& operator=(const journal_writer&) = delete;
  bool is_open() const { return fd_ >= 0; }
  // One write: a kill leaves a whole line or, at worst, a fragment the check drops. A line
  // written is in the kernel's cache, which outlives a killed process, so no fsync: one per line
  // would make the kills land in fsync instead of in the store's commits and checkpoints.
  bool line(const std::string& text) {
    const std::string whole = text + "\n";
    // A short write counts as failure, and the run then stops before touching the store.
    return ::write(fd_, whole.data(), whole.size()) == static_cast<ssize_t>(whole.size());
  }

 private:
  int fd_;
};

// What the driver does next; applied first to an in-memory copy of the store to learn the values
// it leaves, then to the file.
struct action {
  enum class kind { reward, aircraft, upgrade, new_career } type = kind::reward;
  // Read for rewards; price, key and value below serve the two kinds of purchase. A new career
  // uses none of them.
  battle_outcome outcome;
  int price = 0;
  std::string key;
  int value = 0;
};

// The word the journal carries after "change". It is for people reading the messages; the check
// does not interpret it.
std::string kind_name(const action& a) {
  switch (a.type) {
    case action::kind::reward:
      return a.outcome.win ? "win" : "loss";
    case action::kind::aircraft:
      return "aircraft";
    case action::kind::upgrade:
      return "upgrade";
    case action::kind::new_career:
      return "new-career";
  }
  return "?";
}

// The quotient of mission by missions_per_stage is the stage and the remainder picks the boss
// type, so a mission number alone settles the battle.
battle_outcome battle_of(int mission, bool win, int kills) {
  return {win, mission / loading::missions_per_stage, mission,
          loading::boss_type_of(mission % loading::missions_per_stage), kills};
}

// Rewards half the time; purchases when affordable. Every mission won starts a new career, so
// that first wins keep coming.
action next_action(const progress_store& model, std::mt19937_64& random) {
  // Decisions read the model, not the file, so the same seed and the same starting values give the
  // same sequence of actions.
  const int progress = model.get_int(store_key::mission);
  const int money = model.get_int(store_key::money);
  const int owned = model.get_int(store_key::plane_id);
  // Tested first, so the reward branches below build battles for missions under mission_limit.
  if (progress >= mission_limit) return {action::kind::new_career, {}, 0, {}, 0};
  const auto pick = random() % 20;
  // plane_id is the highest aircraft owned, counting from 0. With 0 owned the next costs 2000,
  // with 2 it costs 6000, and at 3 the hangar is complete because 3 + 1 is not below 4.
  if (pick < 3 && owned + 1 < planes_for_sale && money >= (owned + 1) * plane_price_step)
    return {action::kind::aircraft,
            {},
            (owned + 1) * plane_price_step,
            std::string(store_key::plane_id),
            owned + 1};
  // Also reached by a pick under 3 whose aircraft could not be bought. An upgrade that is too dear
  // or already at its top level falls through to a reward, so each call yields an action.
  if (pick < 10) {
    const int plane = static_cast<int>(random() % static_cast<unsigned>(owned + 1));
    const auto suffix = store_key::upgrade_suffixes[random() % store_key::upgrade_suffixes.size()];
    const std::string key = upgrade_key(plane, suffix);
    const int level = model.get_int(key);
    // Level 0 to 1 costs 300, level 2 to 3 costs 900.
    const int cost = (level + 1) * upgrade_price_step;
    if (level < max_upgrade_level && money >= cost)
      return {action::kind::upgrade, {}, cost, key, level + 1};
  }
  // Of four equally likely draws, 0 is a loss, 1 a replay and 2 or 3 a first win; 1 becomes a
  // first win too while nothing has been won.
  const auto battle = random() % 4;
  const int kills = static_cast<int>(random() % max_kills);
  if (battle == 0) return {action::kind::reward, battle_of(progress, false, kills), 0, {}, 0};
  // Replays of won missions, when there are any; first wins otherwise.
  if (battle == 1 && progress > 0)
    return {action::kind::reward,
            battle_of(static_cast<int>(random() % static_cast<unsigned>(progress)), true, kills),
            0,
            {},
            0};
  return {action::kind::reward, battle_of(progress, true, kills), 0, {}, 0};
}

// The keys whose values go into the journal line. A key that a change writes but this list omits
// would show up in the check as a difference nobody committed. A new career resets what is stored,
// so there the list comes from the model itself.
std::vector<std::string> keys_touched(const progress_store& model, const action& a) {
  switch (a.type) {
    case action::kind::reward:
      return {std::string(store_key::money), std::string(store_key::mission)};
    case action::kind::aircraft:
    case action::kind::upgrade:
      return {std::string(store_key::money), a.key};
    case action::kind::new_career:
      break;
  }
  std::vector<std::string> keys;
  for (const auto& e : model.list()) keys.push_back(e.key);
  return keys;
}

// The game's own code for each change: the score screen's reward and the hangar's purchase.
void apply(progress_store& store, const action& a) {
  switch (a.type) {
    case action::kind::reward:
      pay_battle_reward(store, a.outcome);
      return;
    case action::kind::aircraft:
    case action::kind::upgrade:
      buy_with_money(store, a.price, a.key, a.value);
      return;
    case action::kind::new_career: {
      // One transaction around all the resets, so that a kill cannot leave half a career behind.
      progress_store::transaction restart(store);
      for (const auto& e : store.list()) store.set_int(e.key, 0);
      restart.commit();
      return;
    }
  }
}

// Writes the format parse_change reads back: an upgrade from level 1 gives "change upgrade -600
// A=400 B=2", where A and B stand for the keys. Keys must hold neither spaces nor '='.
std::string change_line(const change& c) {
  std::string text = "change " + c.kind + " " + std::to_string(c.delta);
  for (const auto& [key, value] : c.values) text += " " + key + "=" + std::to_string(value);
  return text;
}

// Loops until the process is killed; the returns inside are all failures.
int run(const launch_options& options, const fs::path& journal_file) {
  log_service log;
  log.echo_to_stderr = true;
  const fs::path file = data_dir_for(options) / progress_store::file_name;
  std::string reason;
  const auto store = progress_store::open_file(file, log, reason);
  journal_writer journal(journal_file);
  if (!store || !journal.is_open()) {
    std::fprintf(stderr, "store-stress: cannot use %s or %s%s\n", file.c_str(),
                 journal_file.c_str(), reason.empty() ? "" : (": " + reason).c_str());
    return violation;
  }
  // File and model get the same range rule, so a value is treated alike in both and the comparison
  // after each change is fair.
  store->set_range_rule(&range_of_key);
  const auto model = progress_store::open_in_memory();
  model->set_range_rule(&range_of_key);
  // Starts the model from what earlier runs left in the file.
  for (const auto& e : store->list()) model->set_int(e.key, e.int_value);
  std::mt19937_64 random(options.seed);
  for (long n = 1;; ++n) {
    const action a = next_action(*model, random);
    change c{kind_name(a), 0, {}};
    const int money_before = model->get_int(store_key::money);
    apply(*model, a);
    // Measured on the model rather than taken from the price, so it is right for rewards and for a
    // new career, where it is minus the whole balance.
    c.delta = std::int64_t{model->get_int(store_key::money)} - money_before;
    for (const auto& key : keys_touched(*model, a)) c.values[key] = model->get_int(key);
    // The line must precede the store's change. A kill in between leaves an unmarked change the
    // check can resolve; in the other order a change could land with no record of it.
    if (!journal.line(change_line(c))) {
      std::fprintf(stderr, "store-stress: cannot write %s\n", journal_file.c_str());
      return violation;
    }
    apply(*store, a);
    // Reads the values back before "done" is written, so the mark stands for a change seen in the
    // store and not just attempted.
    for (const auto& [key, value] : c.values)
      if (store->failed() || store->get_int(key) != value) {
        std::fprintf(stderr, "store-stress: the store refused %s (%s)\n", change_line(c).c_str(),
                     key.c_str());
        return violation;
      }
    if (!journal.line("done")) return violation;
    if (n % changes_per_scene_load == 0) store->checkpoint();
  }
}

// --- the check -------------------------------------------------------------------------------

struct journal_state {
  // The last committed value of each key; later changes overwrite earlier ones.
  key_values expected;
  std::int64_t money_sum = 0;
  long committed = 0;
  // A change read without its "done" or "lost" yet; after the last line, the one the kill left in
  // doubt.
  std::optional<change> pending;
};

std::optional<change> parse_change(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  change c;
  // The extraction of delta accepts a leading minus sign. A line missing one of the three leading
  // fields is refused.
  if (!(in >> word >> c.kind >> c.delta) || word != "change") return std::nullopt;
  while (in >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos) return std::nullopt;
    try {
      c.values[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return c;
}

// Needs a pending change. Used both for "done" lines and for a last change the check finds landed.
void commit(journal_state& s) {
  s.money_sum += s.pending->delta;
  for (const auto& [key, value] : s.pending->values) s.expected[key] = value;
  ++s.committed;
  s.pending.reset();
}

// A line cut short by the kill is dropped: its change never reached the store.
std::optional<journal_state> read_journal(const fs::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With no newline at all, rfind gives npos and npos + 1 wraps to 0, so a non-empty fragment is
  // emptied and an empty file is left alone. A "done" cut short is dropped too, which leaves its
  // change pending.
  if (const auto end = text.rfind('\n'); end + 1 != text.size()) {
    text.resize(end == std::string::npos ? 0 : end + 1);
    // The file is cut as well as the text, because the next line appended would otherwise join the
    // fragment.
    fs::resize_file(file, text.size());
  }
  journal_state s;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const bool outcome = line == "done" || line == "lost";
    // Changes and outcomes must alternate: an outcome needs a pending change, and a new change
    // needs none.
    if (outcome != s.pending.has_value()) {
      error = "line " + std::to_string(number) + " out of order: " + line;
      return std::nullopt;
    }
    if (line == "done") {
      commit(s);
    } else if (line == "lost") {
      s.pending.reset();
    } else if (!(s.pending = parse_change(line))) {
      error = "line " + std::to_string(number) + " is no change: " + line;
      return std::nullopt;
    }
  }
  return s;
}

// Closes the connection on each return path of read_store; unique_ptr skips it for a null handle.
struct sqlite_closer {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// The file as SQLite finds it, after its own recovery of the WAL; no file yet is an empty store.
bool read_store(const fs::path& file, key_values& found, std::string& error) {
  if (!fs::exists(file)) return true;
  sqlite3* raw = nullptr;
  // Opened for writing because recovering a WAL may need it, and without the create flag so that
  // the check makes no new database.
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  const std::unique_ptr<sqlite3, sqlite_closer> db(raw);
  std::vector<std::vector<std::string>> rows;
  const auto query = [&](const char* sql) {
    // The rows are shared by all the queries, so each one starts by dropping the previous result.
    rows.clear();
    return sqlite3_exec(
               db.get(), sql,
               [](void* out, int columns, char** values, char**) {
                 auto& table = *static_cast<std::vector<std::vector<std::string>>*>(out);
                 table.emplace_back();
                 for (int i = 0; i < columns; ++i)
                   table.back().push_back(values[i] ? values[i] : "");
                 // A nonzero return would make sqlite3_exec abort the query.
                 return 0;
               },
               &rows, nullptr) == SQLITE_OK;
  };
  if (rc != SQLITE_OK || !query("PRAGMA integrity_check")) {
    error = std::string("cannot check the file: ") + sqlite3_errmsg(db.get());
    return false;
  }
  // SQLite answers a sound file with the single row "ok"; otherwise the rows describe problems,
  // and the first is reported.
  if (rows.size() != 1 || rows[0][0] != "ok") {
    error = "integrity check: " + (rows.empty() ? std::string("no verdict") : rows[0][0]);
    return false;
  }
  if (!query("SELECT count(*) FROM sqlite_schema WHERE name = 'progress'")) {
    error = std::string("cannot read the schema: ") + sqlite3_errmsg(db.get());
    return false;
  }
  // A database without the table counts as an empty store, like a file that does not exist.
  if (rows[0][0] == "0") return true;
  if (!query("SELECT key, int_value FROM progress WHERE int_value IS NOT NULL")) {
    error = std::string("cannot read the store: ") + sqlite3_errmsg(db.get());
    return false;
  }
  for (const auto& row : rows) found[row[0]] = std::stoi(row[1]);
  return true;
}

// An absent key counts as 0, so a key not yet written equals one reset to 0.
int value_of(const key_values& values, const std::string& key) {
  const auto it = values.find(key);
  return it == values.end() ? 0 : it->second;
}

// Looks at the wanted keys alone; differences() is what notices extra ones in the file.
bool holds(const key_values& found, const key_values& wanted) {
  for (const auto& [key, value] : wanted)
    if (value_of(found, key) != value) return false;
  return true;
}

std::string differences(const key_values& found, const key_values& expected) {
  std::string text;
  // The union of both key sets, so a value present on one side alone is reported too. The mapped
  // values here are unused.
  key_values all = expected;
  all.insert(found.begin(), found.end());
  for (const auto& [key, ignored] : all)
    if (value_of(found, key) != value_of(expected, key))
      text += " " + key + " is " + std::to_string(value_of(found, key)) + ", committed " +
              std::to_string(value_of(expected, key)) + ";";
  return text;
}

int check(const launch_options& options, const fs::path& journal_file) {
  std::string error;
  auto journal = read_journal(journal_file, error);
  if (!journal) {
    std::fprintf(stderr, "store-stress check: %s: %s\n", journal_file.c_str(), error.c_str());
    return bad_journal;
  }
  key_values found;
  if (!read_store(data_dir_for(options) / progress_store::file_name, found, error)) {
    std::fprintf(stderr, "store-stress check: VIOLATION: %s\n", error.c_str());
    return violation;
  }
  std::string outcome = "none in doubt";
  if (journal->pending) {
    const change& last = *journal->pending;
    const bool landed = holds(found, last.values);
    key_values before;
    // The values the touched keys had before the last change, 0 for those not committed yet.
    for (const auto& [key, ignored] : last.values) before[key] = value_of(journal->expected, key);
    // All new values or all old ones are fine; a mixture means the change was split. A change that
    // leaves its keys as they were matches both and counts as landed.
    if (!landed && !holds(found, before)) {
      const std::string mission(store_key::mission);
      const bool first_win = value_of(last.values, mission) != value_of(before, mission);
      std::fprintf(stderr,
                   "store-stress check: VIOLATION: the last change landed in part%s (%s):%s\n",
                   first_win ? ", a first win's unlock and its coins apart" : "",
                   change_line(last).c_str(), differences(found, journal->expected).c_str());
      return violation;
    }
    // Built before commit(), which resets the pending change that `last` refers to.
    outcome = "the last (" + last.kind + ") " + (landed ? "landed" : "was lost");
    std::ofstream(journal_file, std::ios::app) << (landed ? "done" : "lost") << "\n";
    if (landed) commit(*journal);
  }
  const int money = value_of(found, std::string(store_key::money));
  // The sum starts at 0, so the journal must cover the store from its empty beginning. A win of
  // 500, an upgrade for 300 and a new career at 200 add up to 500 - 300 - 200 = 0.
  if (money != journal->money_sum) {
    std::fprintf(stderr,
                 "store-stress check: VIOLATION: money is %d, the committed changes sum to %lld\n",
                 money, static_cast<long long>(journal->money_sum));
    return violation;
  }
  // Runs after the pending change is settled, so a landed one is already among the expected
  // values.
  if (const std::string diff = differences(found, journal->expected); !diff.empty()) {
    std::fprintf(stderr, "store-stress check: VIOLATION:%s\n", diff.c_str());
    return violation;
  }
  std::printf("store-stress check: ok: %ld changes committed, money %d, mission %d; %s\n",
              journal->committed, money, value_of(found, std::string(store_key::mission)),
              outcome.c_str());
  return 0;
}
}  // namespace

int run_store_stress(const launch_options& options) {
  // The first word is the mode and the second the journal's path; a mode other than "run" checks.
  const auto& c = options.store_stress;
  return c[0] == "run" ? run(options, c[1]) : check(options, c[1]);
}

}  // namespace af
