// A run recorded with --record replays headless from its file alone to the same end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "under_ci.h"

namespace af::e2e {
namespace {

// Records runs of the binary into a file, plays that file back in a second process and compares
// the JSON summaries the two print, less the wall time, which differs from run to run. The replay
// gets its own data directory and no scene, mission or seed on its command line, so these have to
// come from the recording. Other tests take a short recording, alter its header, the content or
// its tail, and check the exit code, the message and the files left on disk.
nlohmann::json summary_but_wall_time(const run_result& r) {
  auto last = r.out.find_last_of('{');
  if (last == std::string::npos) return {};
  auto j = nlohmann::json::parse(r.out.substr(last));
  j.erase("wall_seconds");
  return j;
}

struct replay_case {
  std::string name;
  std::string flags;   // of the recorded run, besides --data-dir and --record
  std::string script;  // fed to the recorded run as its input script when not empty
};

void PrintTo(const replay_case& c, std::ostream* os) { *os << c.name; }

class replay_run : public ::testing::TestWithParam<replay_case> {};

// Both runs must exit with 0 before their summaries are compared, as a failed run may have printed
// none and two missing summaries would compare equal.
TEST_P(replay_run, ends_with_the_same_summary_and_state_hash) {
  const replay_case& c = GetParam();
  auto dir = fresh_dir("replay-" + c.name);
  std::string flags = c.flags;
  if (!c.script.empty()) {
    std::ofstream(dir / "script.txt") << c.script;
    flags += " --input-script " + (dir / "script.txt").string();
  }
  // Two separate data directories keep what the first run stores, such as a reward, from becoming
  // the starting state of the replay.
  std::filesystem::create_directories(dir / "first");
  std::filesystem::create_directories(dir / "again");
  const std::string recording = (dir / "run.txt").string();
  run_result recorded = run_airfight("--headless --data-dir " + (dir / "first").string() + " " +
                                     flags + " --record " + recording);
  ASSERT_EQ(recorded.exit_code, 0) << recorded.out;
  run_result replayed = run_airfight("--headless --data-dir " + (dir / "again").string() +
                                     " --input-script " + recording);
  ASSERT_EQ(replayed.exit_code, 0) << replayed.out;
  const auto want = summary_but_wall_time(recorded);
  EXPECT_EQ(summary_but_wall_time(replayed), want);
  // Guards against two runs that agree because they ended at once: at 0.02 s a frame, 100 frames
  // are 2 s of play.
  EXPECT_GT(want["frames"].get<int>(), 100);
  // Bounds the growth of the recording: a 30 s run at 0.02 s a frame has about 1500 frames, which
  // leaves some 133 bytes for each.
  EXPECT_LT(std::filesystem::file_size(recording), 200'000u);
}

INSTANTIATE_TEST_SUITE_P(
    runs, replay_run,
    ::testing::Values(
        replay_case{"autopilot_sortie",
                    "--scene test --mission 3 --seed 5 --autopilot --seconds 30", ""},
        replay_case{"autopilot_at_60_hz",
                    "--scene test --mission 0 --seed 11 --autopilot --dt 0.0166666 --seconds 20",
                    ""},
        replay_case{"scripted_pause_and_keys", "--scene test --mission 1 --seed 3 --seconds 12",
                    "0.5 key down j\n1 key up j\n1 axis Horizontal 0.6\n2 click pause_button\n"
                    "3 click resume_button\n3.5 key down escape\n3.6 key up escape\n"
                    "4.5 click resume_button\n5 mouse move 900 300\n5 mouse down\n5.2 mouse up\n"},
        replay_case{"mouse_as_touch_ace_duel",
                    "--scene test --mission 2 --ace --plane 1 --seed 8 --mouse-touch --seconds 8",
                    "1 mouse move 900 300\n1 mouse down\n1.1 mouse up\n1.2 mouse down\n"
                    "1.25 mouse up\n2 stick -0.8 0.5\n3 stick 0 0\n"}),
    [](const auto& info) { return info.param.name; });

// A sortie in a window, its frames as long as real time made them, replays headless.
TEST(replay_run, a_windowed_sortie_replays_headless_to_the_same_state_hash) {
  // The binary is a child process and inherits these variables. They stay set for later tests in
  // this process too.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  auto dir = fresh_dir("replay-window");
  std::ofstream(dir / "script.txt") << "1 key down f1\n1.1 key up f1\n2 key down f1\n"
                                       "2.1 key up f1\n2.5 click pause_button\n"
                                       "3 click resume_button\n";
  const std::string recording = (dir / "run.txt").string();
  // No --headless and no --dt here, so the frame lengths come from the clock and the replay can
  // match only if the recording carries them. stderr is merged into the output because the check
  // below searches it for the headless fallback.
  run_result windowed = run_airfight(
      "--scene test --mission 0 --autopilot --seed 5 --seconds 5 --config-dir " +
      (dir / "config").string() + " --data-dir " + (dir / "first").string() + " --input-script " +
      (dir / "script.txt").string() + " --record " + recording + " 2>&1");
  ASSERT_EQ(windowed.exit_code, 0) << windowed.out;
  // A run that fell back to headless would not test real frame times, so it must not count as a
  // pass: it fails under CI and is skipped elsewhere.
  if (windowed.out.find("running headless") != std::string::npos) {
    if (under_ci()) FAIL() << windowed.out;
    GTEST_SKIP() << "no OpenGL context: " << windowed.out;
  }
  run_result replayed = run_airfight("--headless --data-dir " + (dir / "again").string() +
                                     " --input-script " + recording);
  ASSERT_EQ(replayed.exit_code, 0) << replayed.out;
  EXPECT_EQ(summary_but_wall_time(replayed), summary_but_wall_time(windowed));
  EXPECT_TRUE(std::filesystem::exists(dir / "config" / "settings.json"));
}

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Drops the line ends, which write_lines puts back, so a recording can be read, edited by line and
// rewritten.
std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

void write_lines(const fs::path& p, const std::vector<std::string>& lines) {
  std::ofstream out(p);
  for (const std::string& l : lines) out << l << "\n";
}

// A few seconds of a scripted battle, recorded into dir/run.txt.
fs::path short_recording(const fs::path& dir) {
  std::ofstream(dir / "moves.txt") << "0.5 key down j\n1 key up j\n";
  const fs::path recording = dir / "run.txt";
  run_result r = run_airfight("--headless --scene test --mission 0 --seconds 3 --data-dir " +
                              (dir / "first").string() + " --input-script " +
                              (dir / "moves.txt").string() + " --record " + recording.string());
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a path.
  EXPECT_EQ(r.exit_code, 0) << r.out;
  return recording;
}

// A shared recording that names a flag beyond the run's start: the replay does not start, says
// which flag, and nothing it names is written, moved or fetched.
struct hostile_header_case {
  const char* name;
  const char* flags;  // added to the header's line; $D is the test's folder
  const char* named;
};
void PrintTo(const hostile_header_case& c, std::ostream* os) { *os << c.name; }

class hostile_header : public ::testing::TestWithParam<hostile_header_case> {};

// The recording is a good one until the flag is added, so the added flag is the one difference
// that can cause the refusal. The checks then cover the exit code, the flag named in the message
// and the disk.
TEST_P(hostile_header, is_refused_with_exit_2_before_anything_is_touched) {
  const hostile_header_case& c = GetParam();
  const fs::path dir = fresh_dir(std::string("hostile-") + c.name);
  const fs::path recording = short_recording(dir);
  const fs::path victim = dir / "victim.txt";
  std::ofstream(victim) << "the user's own file\n";
  std::vector<std::string> lines = lines_of(recording);
  std::string extra = c.flags;
  // Restarts the search from the front after each replacement, which ends because the directory's
  // path holds no $D of its own.
  for (std::size_t at; (at = extra.find("$D")) != std::string::npos;)
    extra.replace(at, 2, dir.string());
  // The header is the first line, and its flags are plain text separated by spaces. With "--log
  // $D/victim.txt" it ends in --log and the full path of the victim file.
  lines[0] += " " + extra;
  write_lines(recording, lines);
  run_result r = run_airfight("--headless --data-dir " + (dir / "again").string() +
                              " --input-script " + recording.string() + " 2>&1");
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_THAT(r.out, HasSubstr(recording.string() + ": the replay header: " + c.named +
                               " is not a flag a recording sets"));
  EXPECT_EQ(file_text(victim), "the user's own file\n");
  EXPECT_FALSE(fs::exists(dir / "moved"));
  // Nothing earlier in the test creates this directory, so its presence would mean that the
  // refused replay got as far as its data directory.
  EXPECT_FALSE(fs::exists(dir / "again")) << "the store was opened";
}

// The rows aim at what the test inspects: --record, --log and --screenshot at the victim file,
// --data-dir and --config-dir at the folder "moved". The remaining rows rest on the exit code and
// the message.
INSTANTIATE_TEST_SUITE_P(
    replays, hostile_header,
    ::testing::Values(
        hostile_header_case{"record_replaces_a_file", "--record $D/victim.txt", "--record"},
        hostile_header_case{"log_appends_to_a_file", "--log $D/victim.txt", "--log"},
        hostile_header_case{"data_dir_moves_the_store", "--data-dir $D/moved", "--data-dir"},
        hostile_header_case{"content_dir", "--content-dir $D", "--content-dir"},
        hostile_header_case{"config_dir", "--config-dir $D/moved", "--config-dir"},
        hostile_header_case{"ad_server", "--ad-server http://127.0.0.1:9", "--ad-server"},
        hostile_header_case{"soak", "--soak 5", "--soak"},
        hostile_header_case{"screenshot", "--screenshot $D/victim.txt --at 1", "--screenshot"}),
    [](const auto& info) { return std::string(info.param.name); });

// Plays one recording against three content directories: an exact copy, the same copy after an
// edit, and a path that does not exist.
TEST(replay_run, a_replay_of_other_content_says_so_and_does_not_start) {
  const fs::path dir = fresh_dir("replay-other-content");
  const fs::path recording = short_recording(dir);
  const fs::path content = dir / "content";
  fs::copy(AIRFIGHT_CONTENT_DIR, content, fs::copy_options::recursive);
  // The copy lies at another path than the content the recording was made with, so this run shows
  // that the location does not count.
  run_result same = run_airfight("--headless --content-dir " + content.string() + " --data-dir " +
                                 (dir / "same").string() + " --input-script " + recording.string());
  EXPECT_EQ(same.exit_code, 0) << "a copy of the same content is the same content";
  // A newline at the end leaves the JSON value as it was, so a comparison of parsed scenes would
  // miss this edit; the bytes of the file have to count.
  std::ofstream(content / "scenes" / "test.json", std::ios::app) << "\n";
  run_result other =
      run_airfight("--headless --content-dir " + content.string() + " --data-dir " +
                   (dir / "again").string() + " --input-script " + recording.string() + " 2>&1");
  EXPECT_EQ(other.exit_code, 2) << other.out;
  EXPECT_THAT(other.out, HasSubstr("the replay header: recorded with other content"));
  run_result none = run_airfight("--headless --content-dir " + (dir / "none").string() +
                                 " --input-script " + recording.string() + " 2>&1");
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_THAT(none.out, HasSubstr("--content-dir: no such directory"));
}

// A killed run leaves a recording without its end line: the replay stops at the last line
// instead of flying on unattended for an hour and paying for what nobody flew.
TEST(replay_run, a_recording_cut_short_stops_at_its_last_line) {
  const fs::path dir = fresh_dir("replay-cut-short");
  const fs::path recording = dir / "run.txt";
  run_result recorded = run_airfight(
      "--headless --scene test --mission 0 --seed 5 --autopilot "
      "--seconds 20 --data-dir " +
      (dir / "first").string() + " --record " + recording.string());
  ASSERT_EQ(recorded.exit_code, 0) << recorded.out;
  std::vector<std::string> kept;
  // Keeps the comment lines, the header among them, and the events before 10 s of a 20 s run,
  // which cuts off the end line. The "#" test must come first, since std::stod throws on text that
  // does not start with a number.
  for (const std::string& line : lines_of(recording))
    if (line.starts_with("#") || std::stod(line) < 10) kept.push_back(line);
  write_lines(recording, kept);
  run_result replayed = run_airfight("--headless --data-dir " + (dir / "again").string() +
                                     " --input-script " + recording.string() + " 2>&1");
  ASSERT_EQ(replayed.exit_code, 0) << replayed.out;
  EXPECT_THAT(replayed.out, HasSubstr("the recording has no end line"));
  // Needs the last kept line to be a timed event and not a comment, or std::stod throws and the
  // test fails.
  const double last = std::stod(kept.back());
  // The slack of 0.05 s allows for the frame in progress when the last line is reached: two and a
  // half frames of 0.02 s.
  EXPECT_LE(summary_but_wall_time(replayed)["sim_seconds"].get<double>(), last + 0.05);
}

// However the input script is named, recording onto it would erase it: refused before anything
// is opened for writing.
TEST(replay_run, recording_onto_the_input_script_is_refused_and_leaves_it_whole) {
  const fs::path dir = fresh_dir("record-onto-script");
  const fs::path script = dir / "moves.txt";
  const std::string moves = "0.5 key down j\n1 key up j\n";
  std::ofstream(script) << moves;
  // Comparing path strings would miss both links, and resolving symlinks would still miss the hard
  // link, which is a second name for the same file. The check has to compare file identity.
  fs::create_symlink(script, dir / "link.txt");
  fs::create_hard_link(script, dir / "hard.txt");
  // The folder must exist, or the path through "sub/.." would not resolve to the script.
  fs::create_directories(dir / "sub");
  for (const fs::path& record :
       {script, dir / "link.txt", dir / "hard.txt", dir / "sub" / ".." / "moves.txt"}) {
    run_result r = run_airfight("--headless --scene test --seconds 1 --data-dir " +
                                (dir / "data").string() + " --input-script " + script.string() +
                                " --record " + record.string() + " 2>&1");
    EXPECT_EQ(r.exit_code, 2) << record << r.out;
    EXPECT_THAT(r.out, HasSubstr("--record: " + record.string() + " is this run's input script"));
    // Checked after each spelling, so a failure names the path that damaged the script.
    EXPECT_EQ(file_text(script), moves) << record;
  }
}

// A recording or a log with a hole in it is no record of the run: the run ends, says so and
// exits non-zero.
TEST(replay_run, a_recording_or_log_that_cannot_be_written_ends_the_run) {
  // On Linux /dev/full can be opened, but writes to it fail as on a full disk, so the error
  // appears during the run and not when the file is opened.
  const fs::path dir = fresh_dir("full-disk");
  for (const char* flag : {"--record", "--log"}) {
    run_result r = run_airfight("--headless --scene test --mission 0 --autopilot --seconds 600 " +
                                std::string(flag) + " /dev/full --data-dir " +
                                (dir / "data").string() + " 2>&1");
    EXPECT_EQ(r.exit_code, 1) << flag << r.out;
    EXPECT_THAT(r.out, HasSubstr(std::string(flag) + ": /dev/full: the "));
    EXPECT_THAT(r.out, HasSubstr("could not be written whole"));
    // The summary holds "sim_seconds", so its absence shows that the run stopped on the error and
    // did not report a normal end.
    EXPECT_EQ(r.out.find("\"sim_seconds\""), std::string::npos) << "the run went on: " << r.out;
  }
}

}  // namespace
}  // namespace af::e2e
