// The menu against an advert server on 127.0.0.1, run from the command line: the advert shows
// and a scripted tap on it opens its link through the safe opener (logged headless).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/run_binary.h"
#include "platform/web/loopback_server.h"
#include "platform/web/test_pictures.h"

namespace af {
namespace {

// A file that cannot be opened gives an empty string instead of an error, so a run that wrote no
// log fails on the searches below.
std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(advert_run, the_menu_shows_the_servers_advert_and_a_tap_opens_its_link) {
  test::loopback_server server;
  std::string form;
  server.server.Post("/qxuniad/qxuniad.php", [&](const httplib::Request& q, httplib::Response& a) {
    // Written while the game runs and read only after its process has ended.
    form = q.body;
    a.set_content(R"({"time_space": 60, "ad_info": [{"id": "1",
                           "url": "https://store.example/game", "pic": ")" +
                      server.url("/ad.png") + R"(", "weight": 1}]})",
                  "application/json");
  });
  server.server.Get("/ad.png", [](const httplib::Request&, httplib::Response& a) {
    a.set_content(test::png_picture(1024, 8), "image/png");
  });
  // Both routes are registered before the server starts, so no request can arrive ahead of them.
  server.start();
  const auto dir = e2e::fresh_dir("advert");
  {
    // The inner block closes the script, so its text is on disk before the game opens it.
    std::ofstream script(dir / "tap.txt");
    // The press at 2.1 s and the release at 2.2 s fall within the 3 second run, and the advert
    // must already be up by then to take the tap.
    script << "2 mouse move 640 300\n2.1 mouse down\n2.2 mouse up\n";
  }
  const e2e::run_result r = e2e::run_airfight(
      "--headless --real-time --scene mainbar --seconds 3 --data-dir " + (dir / "data").string() +
      " --ad-server " + server.url("") + " --input-script " + (dir / "tap.txt").string() +
      " --log " + (dir / "log.txt").string());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string log = read_text(dir / "log.txt");
  // The whole body is compared, so an added field or another field order fails here too.
  EXPECT_EQ(form, "game_id=p3lynx&platform=android");
  EXPECT_NE(log.find("adverts: showing advert 0 https://store.example/game"), std::string::npos)
      << log;
  EXPECT_NE(log.find("open url https://store.example/game"), std::string::npos) << log;
  EXPECT_NE(r.out.find("\"adverts_shown\":1"), std::string::npos) << r.out;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace af
