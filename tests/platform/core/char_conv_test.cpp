/*
 * Holds the project's own number reading and writing to the standard library's. A text or value
 * goes through a pair of small helpers, one per library, and the results are compared: characters
 * for writing; value, length used and error code for reading. Inputs are hand-picked texts,
 * everyday numbers and a repeatable run of bit patterns. Integers and the too-short buffer are
 * checked against fixed answers instead.
 */
#include "platform/core/char_conv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace af {
namespace {

// The standard library's float text is the reference: ours must read and write the same.
template <class F>
std::string standard_text(F v) {
  char out[64];
  auto [end, ec] = std::to_chars(out, out + sizeof out, v);
  return std::string(out, end);
}

template <class F>
std::string our_text(F v) {
  char out[64];
  auto [end, ec] = af::to_chars(out, out + sizeof out, v);
  EXPECT_EQ(ec, std::errc());
  return std::string(out, end);
}

template <class F>
struct reading {
  F value{};
  std::size_t used = 0;
  std::errc ec{};
};

template <class F>
reading<F> standard_read(std::string_view s) {
  // Both readers start from -7, so a failed read that changes the value shows as a difference: for
  // "." the standard one leaves -7 in place.
  reading<F> r{F(-7)};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), r.value);
  return {r.value, static_cast<std::size_t>(end - s.data()), ec};
}

template <class F>
reading<F> our_read(std::string_view s) {
  reading<F> r{F(-7)};
  auto [end, ec] = af::from_chars(s.data(), s.data() + s.size(), r.value);
  return {r.value, static_cast<std::size_t>(end - s.data()), ec};
}

template <class F>
void expect_same_reading(std::string_view s) {
  reading<F> want = standard_read<F>(s);
  reading<F> got = our_read<F>(s);
  EXPECT_EQ(got.ec, want.ec) << '"' << s << '"';
  EXPECT_EQ(got.used, want.used) << '"' << s << '"';
  // NaN is matched only as NaN, not by its bits. The byte comparison for the rest tells -0 from 0,
  // which == would not.
  if (std::isnan(want.value))
    EXPECT_TRUE(std::isnan(got.value)) << '"' << s << '"';
  else
    EXPECT_EQ(std::memcmp(&got.value, &want.value, sizeof(F)), 0)
        << '"' << s << "\": " << got.value << " != " << want.value;
}

struct text_case {
  const char* name;
  const char* text;
};

void PrintTo(const text_case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class char_conv_reading : public ::testing::TestWithParam<text_case> {};

TEST_P(char_conv_reading, reads_as_the_standard_reader_does) {
  // Read at both widths because the outcome can depend on it: 1e-40 is subnormal as a float but an
  // ordinary double.
  expect_same_reading<float>(GetParam().text);
  expect_same_reading<double>(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    texts, char_conv_reading,
    ::testing::Values(
        text_case{"integer", "42"}, text_case{"negative", "-0.75"},
        text_case{"leading_point", ".5"}, text_case{"trailing_point", "5."},
        text_case{"exponent", "1.5e3"}, text_case{"negative_exponent", "2E-4"},
        text_case{"exponent_without_digits", "3e"}, text_case{"exponent_sign_only", "3e+"},
        text_case{"stops_at_a_word", "0.25x"}, text_case{"stops_at_a_space", "1 2"},
        text_case{"lone_point", "."}, text_case{"lone_minus", "-"},
        text_case{"leading_plus", "+1"}, text_case{"leading_space", " 1"},
        text_case{"hexadecimal", "0x1p3"}, text_case{"empty", ""},
        text_case{"infinity", "-Infinity"}, text_case{"inf", "inf"},
        text_case{"nan", "nan"}, text_case{"nan_payload", "nan(123)"},
        text_case{"nan_open_bracket", "nan(12"}, text_case{"too_large", "1e400"},
        text_case{"too_small", "1e-400"}, text_case{"subnormal", "1e-40"},
        text_case{"halfway_rounding", "0.1000000000000000055511151231257827"},
        text_case{"long_digits", "3.14159265358979323846264338327950288419716939937510"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(char_conv, reads_integers_as_the_standard_reader_does) {
  int v = 5;
  const char text[] = "-123abc";
  // The range stops before the terminating zero: 7 characters, of which "-123" uses 4.
  auto [end, ec] = af::from_chars(text, text + 7, v);
  EXPECT_EQ(ec, std::errc());
  EXPECT_EQ(end, text + 4);
  EXPECT_EQ(v, -123);
}

// A spread of bit patterns over every exponent: the shortest text and its reading back.
template <class F, class Bits>
void expect_same_texts_over_bit_patterns(int count) {
  // The mask cuts the 64-bit constant to the width of Bits, 0x7f4a7c15 for 32 bits. With a fixed
  // start the run visits the same patterns each time, so a failure can be repeated.
  Bits bits = 0x9e3779b97f4a7c15ull & std::numeric_limits<Bits>::max();
  for (int i = 0; i < count; ++i) {
    // Unsigned overflow wraps, which this step relies on to keep moving through the bit patterns.
    bits = bits * Bits(6364136223846793005ull & std::numeric_limits<Bits>::max()) + Bits(1442695041);
    F v;
    std::memcpy(&v, &bits, sizeof v);
    std::string want = standard_text(v);
    ASSERT_EQ(our_text(v), want) << "bits " << std::hex << bits;
    // NaN has its text compared above but is not read back.
    if (!std::isnan(v)) expect_same_reading<F>(want);
  }
}

TEST(char_conv, writes_floats_as_the_standard_writer_does) {
  expect_same_texts_over_bit_patterns<float, std::uint32_t>(20000);
}

TEST(char_conv, writes_doubles_as_the_standard_writer_does) {
  expect_same_texts_over_bit_patterns<double, std::uint64_t>(20000);
}

TEST(char_conv, writes_the_game_s_usual_numbers_as_the_standard_writer_does) {
  // The list crosses the change between plain and exponent form, where the shorter text wins: 100
  // stays "100", while 1e10 becomes "1e+10".
  for (float v : {0.0f, -0.0f, 1.0f, 0.5f, -1.0f, 0.02f, 100.0f, 1e10f, 123456.0f, 1234567.0f,
                  1e-5f, 0.3f, 1e21f, 640.0f, 360.5f, std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()})
    EXPECT_EQ(our_text(v), standard_text(v));
  for (double v : {0.02, 60.00000000000378, 1e100, 0.1, 1.0 / 3, 1e-300})
    EXPECT_EQ(our_text(v), standard_text(v));
}

TEST(char_conv, a_short_buffer_gets_value_too_large) {
  char out[3];
  // 0.125 needs five characters and the buffer has three.
  auto [end, ec] = af::to_chars(out, out + sizeof out, 0.125f);
  EXPECT_EQ(ec, std::errc::value_too_large);
  EXPECT_EQ(end, out + sizeof out);
}

}  // namespace
}  // namespace af
