// The whole game loop by clicks only: menu, stage, mission, battle, back to the menu, the coin
// shop, a purchase, an upgrade, and the next battle flown with them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

std::string stored(const std::string& dir, const std::string& key) {
  return run_airfight("--data-dir " + dir + " store get " + key).out;
}

std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first battle is back in the menu well before 40 s; each click waits for the one before.
// The run ends a few seconds into the second battle, before it can pay anything.
constexpr const char* journey = R"(# first sortie
3   click /menu/start/start
3.1 click mission_button
3.2 click stage_0
3.3 click mission_0
# back in the menu with 650 coins: aircraft 1 costs 3500
40  click /menu/start/start
40  click next
40  click plane_buy
# the refused purchase opened the coin shop
40  click coins_5000
40  click ShopBtn
40  click plane_buy
40  click upgrade_button
40  click up_mg
40  click upgrade_close
40  click mission_button
40  click stage_0
40  click mission_0
)";

TEST(menu_journey, a_win_buys_nothing_the_shop_credits_then_aircraft_1_flies_upgraded) {
  auto dir = fresh_dir("menu-journey");
  std::ofstream(dir / "journey.txt") << journey;
  run_result r = run_airfight("--headless --scene mainbar --autopilot --seconds 45 --data-dir " +
                              dir.string() + " --log " + (dir / "log.txt").string() +
                              " --input-script " + (dir / "journey.txt").string());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  auto summary = nlohmann::json::parse(r.out.substr(r.out.find_last_of('{')));
  EXPECT_EQ(summary["scene"], "test");

  const std::string log = file_text(dir / "log.txt");
  EXPECT_NE(log.find("player aircraft 0, machine gun damage 4\n"), std::string::npos);
  EXPECT_NE(log.find("notenough"), std::string::npos);
  // 650 won + 5000 credited - 3500 for the aircraft - 262 for the upgrade.
  EXPECT_EQ(stored(dir.string(), "money"), "1888\n");
  EXPECT_EQ(stored(dir.string(), "plane_id"), "1\n");
  EXPECT_EQ(stored(dir.string(), "lv1mg"), "1\n");
  // 4.5 x (1 + 1 x 0.025).
  EXPECT_NE(log.find("player aircraft 1, machine gun damage 4.6125\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace af::e2e
