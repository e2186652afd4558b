// Esc is the battle's pause button: it stops game time and shows the pause panel, whose resume
// button starts it again.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

TEST(escape_pause_run, escape_pauses_the_battle_until_resume_is_clicked) {
  auto dir = fresh_dir("escape-pause");
  std::ofstream(dir / "keys.txt") << "1 key down escape\n1.1 key up escape\n"
                                     "2 click resume_button\n";
  run_result r = run_airfight(
      "--headless --scene test --mission 0 --dt 0.02 --seconds 4 "
      "--data-dir " +
      dir.string() + " --input-script " + (dir / "keys.txt").string());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  auto s = nlohmann::json::parse(r.out.substr(r.out.find_last_of('{')));
  // The press in frame 50 pauses; game time stands still in frames 51 to 101, until the
  // resume button's release in frame 101: 200 running frames and 51 still ones.
  EXPECT_EQ(s["frames"], 251);
  EXPECT_EQ(s["scene"], "test");
}

}  // namespace
}  // namespace af::e2e
