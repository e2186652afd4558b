// The menu's host buttons in a run of the game: Quit ends it at once, Privacy opens its page.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

TEST(host_buttons_run, privacy_opens_its_page_and_quit_ends_the_game) {
  auto dir = fresh_dir("host-buttons");
  // The clicks are 0.1 s apart, each on a button that the one before should have made reachable.
  // Quit comes last because nothing after it would be run.
  std::ofstream(dir / "clicks.txt") << "3 click /menu/start/start\n3.1 click links_button\n"
                                       "3.2 click privacy\n3.3 click quit\n";
  run_result r = run_airfight("--headless --scene mainbar --seconds 30 --data-dir " +
                              dir.string() + " --log " + (dir / "log.txt").string() +
                              " --input-script " + (dir / "clicks.txt").string());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  auto s = nlohmann::json::parse(r.out.substr(r.out.find_last_of('{')));
  // The run is asked for 30 s and Quit is clicked at 3.3 s, so ending before 3.5 s can only come
  // from the button.
  EXPECT_LT(s["sim_seconds"].get<double>(), 3.5) << "Quit ends the run";
  std::stringstream log;
  log << std::ifstream(dir / "log.txt").rdbuf();
  // The expected address is read from the shipped settings, so a changed page needs no change
  // here.
  const auto pages =
      nlohmann::json::parse(std::ifstream(std::string(AIRFIGHT_CONTENT_DIR) + "/host/desktop.json"));
  EXPECT_NE(log.str().find("open url " + pages["privacy"].get<std::string>()), std::string::npos)
      << log.str();
}

}  // namespace
}  // namespace af::e2e
