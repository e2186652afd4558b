/*
 * Pins down the numeric behaviour of the maths helpers: Euler angles and quaternions, clamped and
 * saturating arithmetic, number texts and the random source. Angle tests compare the helpers with
 * an independent calculation, over hand-picked edge values and random ones from fixed seeds, so
 * each run covers the same inputs. Where a shorter form has to equal a plain one, the comparison
 * is on the bits of the floats and not within a tolerance. The random tests tie raw draws, their
 * float values and the threshold between them together.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/bit_cast.h"
#include "platform/core/random_source.h"

namespace af {
namespace {

// Compares around the circle, so angles on either side of zero count as close: 359.995 against 0
// differs by 359.995 one way but only 0.005 the other, and passes.
void expect_angles_near(vec3 got, vec3 want) {
  for (int i = 0; i < 3; ++i) {
    float d = std::fmod(std::abs(got[i] - want[i]), 360.0f);
    EXPECT_LT(std::min(d, 360.0f - d), 0.01f)
        << "axis " << i << " got " << got[i] << " want " << want[i];
  }
}

TEST(euler, axes_follow_the_left_handed_convention) {
  // Positive x pitches the nose down, positive y turns right, positive z rolls right wing down.
  vec3 nose_down = quat_from_euler({10, 0, 0}) * vec3(0, 0, 1);
  EXPECT_LT(nose_down.y, 0);
  vec3 turned_right = quat_from_euler({0, 90, 0}) * vec3(0, 0, 1);
  EXPECT_NEAR(turned_right.x, 1, 1e-5);
  vec3 banked = quat_from_euler({0, 0, 90}) * vec3(1, 0, 0);
  EXPECT_NEAR(banked.y, 1, 1e-5);
  // z first, then x, then y: heading is applied last, about the world's up.
  quat q = quat_from_euler({30, 90, 0});
  vec3 f = q * vec3(0, 0, 1);
  // Pitching 30 degrees lowers the nose to y = -0.5, and the heading then swings the rest towards
  // +x. In the opposite order the nose would already lie along x, the pitch would not move it, and
  // y would be 0.
  EXPECT_NEAR(f.x, std::cos(glm::radians(30.0f)), 1e-5);
  EXPECT_NEAR(f.y, -0.5f, 1e-5);
}

TEST(euler, round_trips_read_back_in_their_bands) {
  struct row {
    vec3 written, read;
  };
  const row rows[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 0, 0}, {30, 0, 0}},
      {{-30, 0, 0}, {330, 0, 0}},
      {{329, 45, 0}, {329, 45, 0}},
      {{89, 10, 20}, {89, 10, 20}},
      {{271, 350, 340}, {271, 350, 340}},
      {{10, -90, 280}, {10, 270, 280}},
      {{0, 0, 80}, {0, 0, 80}},
      {{350, 123, 280}, {350, 123, 280}},
      // Beyond the pitch band the same rotation reads back with x inside -90..90.
      {{120, 0, 0}, {60, 180, 180}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.written.x << "," << r.written.y << "," << r.written.z);
    vec3 e = euler_from_quat(quat_from_euler(r.written));
    expect_angles_near(e, r.read);
    // Pitch reads back in 0..90 or 270..360; the extra 0.001 leaves room for float rounding at the
    // two inner edges.
    EXPECT_TRUE(e.x <= 90.001f || e.x >= 269.999f);
    // The upper end is excluded: a full turn has to read as 0, not 360.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(e[i] >= 0 && e[i] < 360);
  }
}

TEST(euler, rotation_matches_the_three_axis_turns_for_any_angle) {
  random_source r(3);
  std::vector<vec3> written = {{0, 0, 0},      {90, 180, 270},   {-90, -180, -270},
                               {45, 135, 225}, {360, 720, -720}, {1e3f, -3e3f, 1234.5f}};
  for (int i = 0; i < 2000; ++i)
    written.push_back(
        {r.range(-800.0f, 800.0f), r.range(-800.0f, 800.0f), r.range(-800.0f, 800.0f)});
  for (vec3 e : written) {
    SCOPED_TRACE(::testing::Message() << e.x << "," << e.y << "," << e.z);
    // Widened to double before the conversion, so the expected value adds no float error of its
    // own at angles in the thousands.
    glm::dvec3 rad = glm::radians(glm::dvec3(e));
    // The rightmost factor acts first: z, then x, then y.
    glm::dquat want = glm::angleAxis(rad.y, glm::dvec3(0, 1, 0)) *
                      glm::angleAxis(rad.x, glm::dvec3(1, 0, 0)) *
                      glm::angleAxis(rad.z, glm::dvec3(0, 0, 1));
    quat got = quat_from_euler(e);
    // Components are compared with their sign, although q and -q are the same rotation. The row
    // {360, 720, -720} must therefore give w near -1; wrapping the angles into one turn first
    // would give +1.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 2e-6);
  }
}

TEST(euler, bands_agree_with_reading_the_rotation_back) {
  random_source r(7);
  std::vector<vec3> written = {{90, 10, 20}, {270, 5, 5},   {90.05f, 0, 0},      {-90, 0, 0},
                               {180, 0, 0},  {-0.0f, 0, 0}, {720.5f, -400, 1000}};
  for (int i = 0; i < 2000; ++i)
    written.push_back(
        {r.range(-400.0f, 400.0f), r.range(-400.0f, 400.0f), r.range(-400.0f, 400.0f)});
  for (vec3 e : written) {
    SCOPED_TRACE(::testing::Message() << e.x << "," << e.y << "," << e.z);
    vec3 bands = euler_bands(e);
    // Both describe the same rotation, and outside straight up or down the same angles.
    quat a = quat_from_euler(bands), b = quat_from_euler(e);
    // The absolute value is needed because moving an angle by a full turn flips the quaternion's
    // sign without changing the rotation.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
    // Within about 0.57 degrees of straight up or down, heading and bank turn about nearly the
    // same axis, so many pairs describe one rotation and the angles cannot be compared singly.
    if (std::abs(std::cos(glm::radians(e.x))) > 0.01f)
      expect_angles_near(bands, euler_from_quat(quat_from_euler(e)));
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(bands[k] >= 0 && bands[k] < 360);
  }
}

// The bands as first written, all in one piece: the inline form must give the same bits.
float reference_repeat_degrees(float v) {
  if (v >= 0 && v < 360.0f) return v;
  // Adding 360 to a tiny negative angle such as -1e-30 rounds to exactly 360, which has to become
  // 0 to stay below the upper end.
  if (v < 0 && v >= -360.0f) return v + 360.0f >= 360.0f ? 0.0f : v + 360.0f;
  if (v >= 360.0f && v < 720.0f) return v - 360.0f;
  float r = std::fmod(v, 360.0f);
  // fmod keeps the sign of its argument: -400 leaves -40, which becomes 320.
  if (r < 0) r += 360.0f;
  return r >= 360.0f ? 0.0f : r;
}

vec3 reference_euler_bands(vec3 e) {
  // A literal of its own, not the header's euler_gimbal_margin, so this reference does not move
  // when the header changes.
  constexpr float gimbal_margin = 0.06f;
  float x = reference_repeat_degrees(e.x);
  // This close to straight up or down the angles are taken from the rotation itself, not from the
  // arithmetic below.
  if (std::abs(x - 90) < gimbal_margin || std::abs(x - 270) < gimbal_margin)
    return euler_from_quat(quat_from_euler(e));
  // A pitch past the vertical is the same rotation as its mirror image with heading and bank
  // turned half way round: {120, 0, 0} becomes {60, 180, 180}, and a pitch of 200 becomes -20,
  // read as 340.
  if (x > 90 && x < 270)
    return {reference_repeat_degrees(180 - x), reference_repeat_degrees(e.y + 180),
            reference_repeat_degrees(e.z + 180)};
  return {x, reference_repeat_degrees(e.y), reference_repeat_degrees(e.z)};
}

// Comparing bits tells 0.0 from -0.0, which == on floats treats as equal.
std::uint32_t bits(float f) { return bit_cast<std::uint32_t>(f); }

TEST(euler, bands_give_the_same_bits_as_their_first_form) {
  // Each band's edges, a float either side of them, and a spread of angles.
  std::vector<float> angles = {0.0f,    -0.0f, 360.0f, -360.0f,    720.0f, -720.0f, 1e-30f,
                               -1e-30f, 1e9f,  -1e9f,  359.99997f, 89.94f, 90.06f,  269.94f,
                               270.06f, 90.0f, 270.0f, 180.0f,     450.0f, -90.0f,  -270.0f};
  for (float edge :
       {0.0f, 90.0f, 90.0f - euler_gimbal_margin, 90.0f + euler_gimbal_margin, 270.0f,
        270.0f - euler_gimbal_margin, 270.0f + euler_gimbal_margin, 360.0f, -360.0f, 720.0f}) {
    float up = edge, down = edge;
    // Steps four representable floats away from the edge on each side, where a wrong < or <= would
    // show.
    for (int i = 0; i < 4; ++i) {
      angles.push_back(up = std::nextafter(up, 1e9f));
      angles.push_back(down = std::nextafter(down, -1e9f));
    }
  }
  random_source r(11);
  for (int i = 0; i < 3000; ++i) angles.push_back(r.range(-800.0f, 800.0f));
  for (float a : angles) EXPECT_EQ(bits(repeat_degrees(a)), bits(reference_repeat_degrees(a))) << a;
  // Overlapping triples pass nearly all the angles through each of the three axes in turn;
  // stopping two short keeps the last index in range.
  for (std::size_t i = 0; i + 2 < angles.size(); ++i) {
    vec3 e{angles[i], angles[i + 1], angles[i + 2]};
    vec3 got = euler_bands(e), want = reference_euler_bands(e);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(bits(got[k]), bits(want[k])) << e.x << "," << e.y << "," << e.z << " axis " << k;
  }
}

// Forward and up skip the products with the unit vector's zeros: the same bits
// as the full rotation, for turns of every kind and ones with zero and negative-zero parts.
TEST(euler, forward_and_up_give_the_same_bits_as_the_full_rotation) {
  // Arguments are w, x, y, z. Signed zeros matter here because leaving out a term can change the
  // sign of a zero result: -0.0 + 0.0 is +0.0, while -0.0 alone stays negative.
  std::vector<quat> turns = {quat(1, 0, 0, 0),   quat(-1, 0, 0, 0),  quat(0, 1, 0, 0),
                             quat(0, 0, 1, 0),   quat(0, 0, 0, 1),   quat(0, -0.0f, 0, -1),
                             quat(-0.0f, 0, -0.0f, 1), quat(0.5f, -0.5f, 0.5f, -0.5f),
                             quat_from_euler({80, 0, 0}), quat_from_euler({0, 270, 0}),
                             quat_from_euler({0, 0, 180})};
  random_source r(5);
  for (int i = 0; i < 3000; ++i)
    turns.push_back(quat_from_euler({r.range(-400.0f, 400.0f), r.range(-400.0f, 400.0f),
                                     r.range(-400.0f, 400.0f)}));
  for (int i = 0; i < 1000; ++i)  // not unit length, as a stored turn never is exactly
    turns.push_back(quat(r.range(-2.0f, 2.0f), r.range(-2.0f, 2.0f), r.range(-2.0f, 2.0f),
                         r.range(-2.0f, 2.0f)));
  for (const quat& q : turns) {
    const vec3 nose = forward_of(q), want_nose = q * vec3(0, 0, 1);
    const vec3 top = up_of(q), want_top = q * vec3(0, 1, 0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(bits(nose[k]), bits(want_nose[k]))
          << q.w << "," << q.x << "," << q.y << "," << q.z << " nose axis " << k;
      EXPECT_EQ(bits(top[k]), bits(want_top[k]))
          << q.w << "," << q.x << "," << q.y << "," << q.z << " top axis " << k;
    }
  }
}

// A direction says nothing about bank, so the result is expected to have none. The direction is
// normalised first because the rotated nose it is compared with has unit length.
TEST(euler, look_rotation_resets_bank) {
  vec3 dir = normalized(vec3(1, 0.5f, 2));
  vec3 e = euler_from_quat(quat_look_rotation(dir));
  EXPECT_NEAR(e.z, 0, 1e-3);
  vec3 f = quat_look_rotation(dir) * vec3(0, 0, 1);
  EXPECT_NEAR(glm::length(f - dir), 0, 1e-5);
}

// A factor outside 0..1 gives the nearer end, a step longer than the remaining way stops at the
// target, and a zero vector comes back as zero although it has no direction.
TEST(numbers, lerp_clamps_move_towards_never_overshoots_zero_normalises_to_zero) {
  EXPECT_FLOAT_EQ(lerp(0, 10, 2), 10);
  EXPECT_FLOAT_EQ(lerp(0, 10, -1), 0);
  EXPECT_FLOAT_EQ(move_towards(0, 1, 5), 1);
  EXPECT_FLOAT_EQ(move_towards(3, 0, 1), 2);
  EXPECT_EQ(normalized(vec3(0)), vec3(0));
}

// Some rows land on or inside the range without clamping: INT_MAX - 650 plus 650 is exactly
// INT_MAX, and INT_MIN plus INT_MAX is -1.
TEST(numbers, counters_saturate_at_the_ends_of_the_32_bit_range) {
  const struct {
    int a, b, sum;
  } sums[] = {{INT_MAX, 1, INT_MAX},        {INT_MAX - 10, 650, INT_MAX},
              {INT_MAX, INT_MAX, INT_MAX},  {INT_MIN, -1, INT_MIN},
              {INT_MIN, INT_MAX, -1},       {2, 3, 5},
              {INT_MAX - 650, 650, INT_MAX}};
  for (const auto& c : sums) EXPECT_EQ(saturating_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
  // The product, about 1.07e13, is formed in 64 bits, where it fits, and only then cut to the
  // range of int.
  EXPECT_EQ(saturated(std::int64_t{5000} * 2147483647), INT_MAX);
  EXPECT_EQ(saturated(-std::int64_t{5000} * 2147483647), INT_MIN);
}

// A plain cast of such a float is undefined in C++, so the range has to be checked first. INT_MAX
// itself is no float: the neighbours there are 2147483520 and 2147483648. Not-a-number gives 0.
TEST(numbers, a_float_too_large_for_an_int_truncates_to_the_end_of_the_range) {
  const struct {
    float v;
    int i;
  } cases[] = {{2.9f, 2},
               {-2.9f, -2},
               {2147483520.0f, 2147483520},  // the largest float below 2^31
               {2147483648.0f, INT_MAX},
               {1e30f, INT_MAX},
               {std::numeric_limits<float>::infinity(), INT_MAX},
               {-2147483648.0f, INT_MIN},
               {-1e30f, INT_MIN},
               {-std::numeric_limits<float>::infinity(), INT_MIN},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(truncate_to_int(c.v), c.i) << c.v;
}

TEST(numbers, texts_round_halves_away_from_zero_and_drop_trailing_zeros) {
  struct row {
    double v;
    int decimals;
    const char* text;
  };
  // 262.5, 1.25 and 0.125 are exact in binary, so they are true halves. Rounding them to even
  // would give 262, 1.2 and 0.12 instead. A negative value that rounds to zero loses its minus
  // sign.
  const row fixed[] = {{262.5, 0, "263"},  {-262.5, 0, "-263"}, {1.25, 1, "1.3"},
                       {0.125, 2, "0.13"}, {7, 2, "7.00"},      {-0.001, 2, "0.00"}};
  for (const row& r : fixed) EXPECT_EQ(fixed_text(r.v, r.decimals), r.text) << r.v;
  EXPECT_EQ(float_text(1.5f), "1.5");
  EXPECT_EQ(float_text(100.0f), "100");
  EXPECT_EQ(float_text(0.35f), "0.35");
}

TEST(random, same_seed_same_sequence_and_ranges_keep_their_ends) {
  random_source a(42), b(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.next_bits(), b.next_bits());
  // Bounds alone would also hold for a generator stuck on one number, so both ends of the integer
  // range, 0 and 2, must turn up.
  bool low = false, high = false;
  for (int i = 0; i < 20000; ++i) {
    int v = a.range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    low |= v == 0;
    high |= v == 2;
    float f = a.range(-0.2f, 0.2f);
    ASSERT_GE(f, -0.2f);
    ASSERT_LE(f, 0.2f);
    float u = a.value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
  EXPECT_TRUE(low && high);
  // Integer ranges leave out the upper end, so range(5, 5) is empty and returns its lower bound,
  // and range(-120, -119) can only give -120.
  EXPECT_EQ(a.range(5, 5), 5);
  EXPECT_EQ(a.range(-120, -119), -120);
}

// value()'s mapping of bits, checked against value() itself below.
float value_of_bits(std::uint32_t bits) { return static_cast<float>(bits >> 8) / 16777215.0f; }

// The threshold is the smallest draw whose value exceeds p. For p = 0 that is 256, the first draw
// with a nonzero upper part; for a negative p it is 0. When no value exceeds p, as for 1, 1.5 or
// not-a-number, it is 2^32, which is why it needs 64 bits.
TEST(random, least_bits_above_splits_the_draws_exactly_where_value_passes_p) {
  const struct {
    const char* name;
    float p;
  } cases[] = {
      {"sniper odds at level 2.2", 0.99f - 2.2f / 15.4f},
      {"sniper odds at level 7", 0.99f - 7.0f / 15.4f},
      {"a step of its own", 1.0f / 16777215.0f},
      {"half", 0.5f},
      {"zero", 0.0f},
      {"below zero", -0.5f},
      {"one", 1.0f},
      {"above one", 1.5f},
      {"no number", std::nanf("")},
  };
  random_source drawn(9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t least = random_source::least_bits_above(c.p);
    ASSERT_LE(least, std::uint64_t{1} << 32);
    // The draw just below the threshold must fail and the one on it must pass. The guards skip 0,
    // which has no draw below it, and 2^32, which the cast would wrap to 0.
    if (least > 0) {
      EXPECT_FALSE(value_of_bits(static_cast<std::uint32_t>(least - 1)) > c.p);
    }
    if (least < (std::uint64_t{1} << 32)) {
      EXPECT_TRUE(value_of_bits(static_cast<std::uint32_t>(least)) > c.p);
    }
    for (int i = 0; i < 2000; ++i) {
      // Copying the source lets the same draw be taken twice, once as raw bits and once as a
      // value.
      random_source twin = drawn;
      const std::uint32_t bits = drawn.next_bits();
      const float v = twin.value();
      ASSERT_EQ(v, value_of_bits(bits));
      ASSERT_EQ(bits >= least, v > c.p) << "bits " << bits;
    }
  }
}

}  // namespace
}  // namespace af

namespace af {
namespace {

// A pitch of 80 is only 10 degrees from the vertical. The 16 combinations of heading and bank
// change the quaternion it is recovered from, and the pitch alone has to stay put.
TEST(euler, rest_pitch_reads_back_within_a_hair_whatever_the_heading_and_bank) {
  // Float rotations keep about 1e-5 degrees; game code compares "at rest" with a tolerance.
  for (float y : {0.0f, 37.0f, 180.0f, 311.0f})
    for (float z : {0.0f, 5.0f, 80.0f, 280.0f}) {
      vec3 e = euler_from_quat(quat_from_euler({80, y, z}));
      EXPECT_NEAR(e.x, 80.0f, 1e-4) << y << " " << z;
    }
}

}  // namespace
}  // namespace af
