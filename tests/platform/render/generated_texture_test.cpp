#include "platform/render/generated_texture.h"

#include <gtest/gtest.h>

#include <cmath>


#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace af {
namespace {

int alpha_at(const image_data& img, int x, int y) {
  return img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4 + 3];
}

int red_at(const image_data& img, int x, int y) {
  return img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
}

// Every picture the shipped content names.
std::set<std::string> content_texture_names() {
  std::set<std::string> out;
  std::regex field("\"texture\"\\s*:\\s*\"([^\"]+)\"");
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(AIRFIGHT_CONTENT_DIR))) {
    if (e.path().extension() != ".json") continue;
    std::stringstream text;
    text << std::ifstream(e.path()).rdbuf();
    std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), field), end; it != end; ++it)
      out.insert((*it)[1]);
  }
  return out;
}

std::vector<std::string> all_names() {
  std::set<std::string> names = content_texture_names();
  for (const char* n : {"white", "particle_soft", "particle_spark", "smoke", "noise"})
    names.insert(n);
  return {names.begin(), names.end()};
}

class texture_test : public ::testing::TestWithParam<std::string> {};

TEST_P(texture_test, is_made_whole_and_the_same_every_time) {
  image_data img = generate_texture(GetParam());
  ASSERT_GT(img.width, 0);
  ASSERT_GT(img.height, 0);
  ASSERT_EQ(img.rgba.size(), static_cast<std::size_t>(img.width) * img.height * 4);
  int seen = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) seen += alpha_at(img, x, y) > 0;
  EXPECT_GT(seen, 0) << "nothing to see";
  EXPECT_EQ(generate_texture(GetParam()).rgba, img.rgba);
}

INSTANTIATE_TEST_SUITE_P(content, texture_test, ::testing::ValuesIn(all_names()),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '/') c = '_';
                           return n;
                         });

TEST(generated_texture_test, content_names_pictures_that_exist) {
  EXPECT_FALSE(content_texture_names().empty());
  EXPECT_EQ(generate_texture("no_such_picture").width, 0);
  EXPECT_TRUE(generate_texture("no_such_picture").rgba.empty());
}

TEST(generated_texture_test, sprites_are_round_solid_in_the_middle_and_clear_at_the_corners) {
  for (const char* name : {"particle_soft", "particle_spark", "smoke"}) {
    image_data img = generate_texture(name);
    int mid = img.width / 2;
    EXPECT_GT(alpha_at(img, mid, mid), 200) << name;
    EXPECT_EQ(alpha_at(img, 0, 0), 0) << name;
    EXPECT_EQ(alpha_at(img, img.width - 1, img.height - 1), 0) << name;
    // Round: as clear a quarter in along the diagonal as it is straight out to the side.
    EXPECT_LT(alpha_at(img, img.width / 8, img.height / 8), alpha_at(img, 0, mid) + 40) << name;
  }
  image_data white = generate_texture("white");
  EXPECT_EQ(white.width, 1);
  EXPECT_EQ(white.rgba, (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

// Side by side in the corner, a thumb tells the gun from the sniper cannon at a glance: blurred
// over a tenth of their size, the two icons' marks differ in nearly half of their ink.
TEST(generated_texture_test, the_fire_and_sniper_buttons_have_plainly_different_marks) {
  constexpr int solid = 250;
  auto blurred = [&](const image_data& img) {
    const int n = img.width, r = n / 20;
    std::vector<float> out(static_cast<std::size_t>(n * n), 0);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        int ink = 0;
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            int gx = x + dx, gy = y + dy;
            ink += gx >= 0 && gy >= 0 && gx < n && gy < n && alpha_at(img, gx, gy) >= solid &&
                   red_at(img, gx, gy) >= solid;  // the light marks, not their dark disc
          }
        out[static_cast<std::size_t>(y * n + x)] = static_cast<float>(ink);
      }
    return out;
  };
  std::vector<float> fire = blurred(generate_texture("ui/fire"));
  std::vector<float> sniper = blurred(generate_texture("ui/sniper"));
  ASSERT_EQ(fire.size(), sniper.size());
  float apart = 0, ink = 0;
  for (std::size_t i = 0; i < fire.size(); ++i) {
    apart += std::abs(fire[i] - sniper[i]);
    ink += fire[i] + sniper[i];
  }
  ASSERT_GT(ink, 0);
  EXPECT_GT(apart / ink, 0.45f) << "nearly the same picture";
}

// The battle buttons carry a fixed grey half-see-through tint and sit over anything from blue
// sky to pale haze: on both, the disc must stand apart from what lies behind it and the mark from
// the disc around it.
TEST(generated_texture_test, battle_buttons_stand_out_over_sky_and_haze) {
  constexpr float tint = 0.5f, tint_alpha = 0.5f, apart = 0.12f;
  struct backdrop {
    const char* name;
    float luminance;
  };
  for (const char* name : {"ui/fire", "ui/sniper", "ui/shootgun", "ui/missile"}) {
    image_data img = generate_texture(name);
    const int n = img.width;
    auto seen_over = [&](float behind, int x, int y) {
      const std::uint8_t* px = &img.rgba[(static_cast<std::size_t>(y) * n + x) * 4];
      float a = px[3] / 255.0f * tint_alpha;
      return behind + (px[0] / 255.0f * tint - behind) * a;
    };
    int mid = n / 2;
    int mark_x = -1;  // the first solid pixel of the mark along the middle row
    for (int x = n / 8; x < n - n / 8 && mark_x < 0; ++x)
      if (alpha_at(img, x, mid) == 255 && red_at(img, x, mid) == 255)
        mark_x = x;
    ASSERT_GE(mark_x, 0) << name;
    const int disc_x = n / 2 + n / 10, disc_y = n / 8 + n / 20;  // inside the rim, off the marks
    for (backdrop b : {backdrop{"sky", 0.39f}, backdrop{"haze", 0.85f}}) {
      float disc = seen_over(b.luminance, disc_x, disc_y);
      EXPECT_GT(std::abs(disc - b.luminance), apart) << name << " disc over " << b.name;
      EXPECT_GT(std::abs(seen_over(b.luminance, mark_x, mid) - disc), apart)
          << name << " mark over " << b.name;
    }
  }
}

// The sight is stretched past its square by its edge pixels, so they must all be one shade.
TEST(generated_texture_test, the_sniper_sight_is_clear_inside_a_circle_and_dark_to_its_edges) {
  image_data img = generate_texture("ui/scope");
  ASSERT_EQ(img.width, img.height);
  const int n = img.width;
  auto at = [&](float x, float y) {  // -1..1 across the picture
    return alpha_at(img, static_cast<int>((x * 0.5f + 0.5f) * (n - 1)),
                    static_cast<int>((y * 0.5f + 0.5f) * (n - 1)));
  };
  EXPECT_EQ(at(0.35f, 0.35f), 0) << "the view between the crosshair's lines";
  EXPECT_EQ(at(-0.2f, -0.3f), 0);
  EXPECT_GT(at(0, 0), 200) << "the aiming dot";
  EXPECT_GT(at(0.68f, 0.68f), 200) << "round: the diagonal is dark just past the rim";
  EXPECT_LT(at(0.6f, 0), at(0.68f, 0.68f));
  auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * n + x) * 4];
    return std::vector<std::uint8_t>(p, p + 4);
  };
  const std::vector<std::uint8_t> corner = pixel(0, 0);
  EXPECT_GT(corner[3], 200);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(pixel(i, 0), corner) << i;
    ASSERT_EQ(pixel(i, n - 1), corner) << i;
    ASSERT_EQ(pixel(0, i), corner) << i;
    ASSERT_EQ(pixel(n - 1, i), corner) << i;
  }
}

// The land's detail texture is laid edge to edge: opposite edges must meet.
TEST(generated_texture_test, noise_tiles_without_a_seam) {
  image_data img = generate_texture("noise");
  auto grey = [&](int x, int y) {
    return static_cast<int>(img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4]);
  };
  int worst = 0, spread = 0;
  for (int i = 0; i < img.width; ++i) {
    worst = std::max({worst, std::abs(grey(i, 0) - grey(i, img.height - 1)),
                      std::abs(grey(0, i) - grey(img.width - 1, i))});
    spread = std::max(spread, std::abs(grey(i, img.height / 2) - grey(0, img.height / 2)));
  }
  EXPECT_LT(worst, 12);
  EXPECT_GT(spread, 12);  // and it is not flat
}

}  // namespace
}  // namespace af
