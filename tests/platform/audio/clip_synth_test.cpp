/*
 * Makes sound clips from their names and checks the samples that come out. One group of tests
 * walks the shipped JSON content, gathers the clip names it mentions and asks for each of them.
 * Another takes the synthesiser's own list of names and measures peak level, repeatability and,
 * for looping clips, the jump at the seam. The stepwise maker is held to the same samples as the
 * single call.
 */
#include "platform/audio/clip_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace af {
namespace {

constexpr int rate = 44100;

// The size test comes first because the subtraction is unsigned: for "hit" and "_sound", 3 - 6
// would wrap to a huge position.
bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Clip names in content: "clip" of audio sources, "*_sound" fields and "*_audio" lists.
void collect_clip_names(const nlohmann::json& j, std::set<std::string>& out) {
  if (j.is_array()) {
    for (const auto& e : j) collect_clip_names(e, out);
    return;
  }
  if (!j.is_object()) return;
  for (const auto& [key, value] : j.items()) {
    bool names_one = key == "clip" || ends_with(key, "_sound");
    if (names_one && value.is_string()) out.insert(value.get<std::string>());
    if (ends_with(key, "_audio") && value.is_array())
      for (const auto& e : value)
        if (e.is_string()) out.insert(e.get<std::string>());
    // Goes on into values already taken as well, since a list under an "_audio" key may hold
    // objects with names of their own.
    collect_clip_names(value, out);
  }
}

TEST(clip_synth_test, every_clip_content_names_is_synthesised) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(AIRFIGHT_CONTENT_DIR))
    if (entry.path().extension() == ".json") {
      std::ifstream in(entry.path());
      collect_clip_names(nlohmann::json::parse(in), names);
    }
  // Without this a walk that found no names would pass, as the loop below would have nothing to
  // check.
  ASSERT_TRUE(names.count("engine") && names.count("hit_0") && names.count("mission_win"))
      << "the content walk found the clips";
  for (const std::string& name : names) {
    std::optional<synthesised_clip> clip = synthesise_clip(name, rate);
    ASSERT_TRUE(clip) << name;
    EXPECT_FALSE(clip->samples.empty()) << name;
  }
}

// The page has no threads: a clip is made a layer at a time between frames, and the longest
// (the battle music, a second of work) must come in many small pieces, not one.
TEST(clip_synth_test, a_clip_made_step_by_step_is_the_same_clip) {
  clip_maker maker("battle_music", rate);
  int steps = 0;
  while (!maker.done()) {
    maker.step();
    ++steps;
  }
  EXPECT_GT(steps, 100);
  std::optional<synthesised_clip> made = maker.take();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->samples, synthesise_clip("battle_music", rate)->samples);
  // A maker for an unknown name is done before its first step, so a loop like the one above would
  // not run.
  EXPECT_TRUE(clip_maker("no_such_clip", rate).done());
  EXPECT_FALSE(clip_maker("no_such_clip", rate).take());
}

TEST(clip_synth_test, an_unknown_name_gives_nothing) {
  EXPECT_FALSE(synthesise_clip("no_such_clip", rate));
}

class every_clip : public ::testing::TestWithParam<std::string_view> {};

TEST_P(every_clip, is_the_same_each_time_loud_enough_and_never_clipped) {
  synthesised_clip a = *synthesise_clip(GetParam(), rate);
  EXPECT_EQ(a.samples, synthesise_clip(GetParam(), rate)->samples);
  int peak = 0;
  for (std::int16_t s : a.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_LT(peak, 32000) << "headroom below int16 full scale";
  EXPECT_GT(peak, 10000);
}

INSTANTIATE_TEST_SUITE_P(all, every_clip, ::testing::ValuesIn(synthesised_clip_names()),
                         [](const auto& info) { return std::string(info.param); });

// The step from the last sample of a loop back to its first is no bigger than its own steps.
TEST(clip_synth_test, loops_have_no_step_at_their_seam) {
  int loops = 0;
  for (std::string_view name : synthesised_clip_names()) {
    synthesised_clip c = *synthesise_clip(name, rate);
    if (!c.seamless_loop) continue;
    ++loops;
    const std::vector<std::int16_t>& s = c.samples;
    std::vector<int> steps;
    for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    // The seam is held to the 99th percentile of the clip's own steps, not the largest, so a few
    // sharp attacks cannot excuse a click. A one-second clip of 44100 samples has 44099 steps and
    // p99 = 43658, which leaves 440 steps after that place.
    std::size_t p99 = steps.size() * 99 / 100;
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(p99), steps.end());
    EXPECT_LE(std::abs(s.front() - s.back()), steps[p99]) << name;
  }
  EXPECT_GE(loops, 4) << "engine, machine gun, fire and music";
}

}  // namespace
}  // namespace af
