// Values that read well but can never work, given to the binary: each is one short line on
// stderr and exit code 2, never an idle hour, an endless read or a 10 MB echo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

// Feeds the binary a table of bad arguments and input scripts and checks how it refuses them. A
// row's script, when it has one, is written into a fresh directory, beside a FIFO, and $D in the
// row's arguments becomes that directory's path. The shell discards stdout, so what the test
// measures is the text on stderr. A new case is one more row in the table at the end.
struct impossible {
  const char* name;
  std::string args;    // after --headless --data-dir; $D is a fresh directory
  std::string script;  // written to $D/s.txt when not empty
  const char* message;
};

void PrintTo(const impossible& c, std::ostream* os) { *os << c.name; }

class impossible_value : public ::testing::TestWithParam<impossible> {};

TEST_P(impossible_value, is_one_short_line_and_exit_2) {
  const impossible& c = GetParam();
  auto dir = fresh_dir(std::string("impossible-") + c.name);
  if (!c.script.empty()) std::ofstream(dir / "s.txt", std::ios::binary) << c.script;
  // Opening a FIFO to read blocks until a writer comes, and none does here, so the fifo_script row
  // passes only if the binary turns the file down instead of waiting on it.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::string args = c.args;
  for (auto at = args.find("$D"); at != std::string::npos; at = args.find("$D"))
    args.replace(at, 2, dir.string());
  // The order of the redirections matters: stderr joins the pipe first, then stdout goes to
  // /dev/null. Swapped, both would be lost.
  run_result r = run_airfight("--headless --seconds 5 --data-dir " + dir.string() + "/data " +
                              args + " 2>&1 >/dev/null");
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr(c.message));
  // The first newline must be the last character. Empty output would pass too, since 0 - 1 in
  // size_t equals npos; the substring check above rules that out.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  EXPECT_LT(r.out.size(), 300u);
}

const std::string huge_line = "0 key down " + std::string(10'000'000, 'z') + "\n";

// In nul_byte the length 14 counts 12 characters, the NUL and the newline; without it the string
// would end before the NUL.
INSTANTIATE_TEST_SUITE_P(
    binary, impossible_value,
    ::testing::Values(
        impossible{"plane_beyond_the_aircraft", "--scene test --plane 6", "",
                   "--plane: no aircraft 6"},
        impossible{"tiny_frame_duration", "--dt 1e-300", "", "--dt: expected seconds"},
        impossible{"empty_data_dir", "--data-dir ''", "", "--data-dir: needs a path"},
        impossible{"missing_content_dir", "--content-dir $D/none", "", "no such directory"},
        impossible{"missing_scene", "--until-scene hangar", "", "--until-scene: no scene hangar"},
        impossible{"nan_axis", "--input-script $D/s.txt", "0 axis Horizontal nan\n",
                   "s.txt:1: axis value 'nan'"},
        impossible{"infinite_time", "--input-script $D/s.txt", "inf key down j\n",
                   "s.txt:1: the time must be a finite number"},
        impossible{"nan_coordinate", "--input-script $D/s.txt", "0 touch begin 0 nan 5\n",
                   "s.txt:1: the x must be a finite number"},
        impossible{"nul_byte", "--input-script $D/s.txt", std::string("0 key down j\0\n", 14),
                   "s.txt:1: a NUL byte in the line"},
        impossible{"huge_bad_line", "--input-script $D/s.txt", huge_line, "unknown key 'zzz"},
        impossible{"directory_script", "--input-script $D", "", "is a directory"},
        impossible{"device_script", "--input-script /dev/zero", "", "is not a regular file"},
        impossible{"fifo_script", "--input-script $D/fifo", "", "is not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af::e2e
