// JSON replies onto described records: by name, missing keys kept, unknown keys ignored, and
// every wrong type or broken text an error naming the key.
#include "platform/web/json_record.h"

#include <gtest/gtest.h>

#include "services/ad_all.h"

namespace af {
namespace {

TEST(json_record, fills_fields_by_name_keeps_missing_ones_and_ignores_unknown_keys) {
  ad_all list;
  // The first advert has an unknown key and no platform; the second has a null and lacks most
  // fields. The unknown "extra" holds nested values, which must be skipped whole.
  const std::string text = R"({"time_space": 12.5, "extra": [1, {"x": 2}], "ad_info": [
      {"id": "7", "url": "https://a.example/x", "pic": "http://127.0.0.1/p", "tag": ["a", "b"],
       "weight": 2, "only_first": 1, "new_key": true},
      {"weight": 0.5, "url": null}]})";
  ASSERT_EQ(read_json_record(text, list), "");
  EXPECT_FLOAT_EQ(list.time_space, 12.5f);
  ASSERT_EQ(list.ad_info.size(), 2u);
  EXPECT_EQ(list.ad_info[0].id, "7");
  EXPECT_EQ(list.ad_info[0].tag, (std::vector<std::string>{"a", "b"}));
  EXPECT_FLOAT_EQ(list.ad_info[0].weight, 2);
  EXPECT_EQ(list.ad_info[0].only_first, 1);
  EXPECT_EQ(list.ad_info[0].platform, "");
  // A null is no error here: the field stays empty, as if the key were missing.
  EXPECT_EQ(list.ad_info[1].url, "");
  EXPECT_FLOAT_EQ(list.ad_info[1].weight, 0.5f);
  EXPECT_EQ(list.ad_info[1].showed_time, 0);
}

TEST(json_record, takes_text_nested_16_deep_and_refuses_17_before_building_it) {
  auto nested = [](std::size_t levels) {
    // The outer object counts as one level, so 16 levels are the object and 15 lists inside it.
    // The depth counts even though "extra" is an unknown key.
    return R"({"extra": )" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  ad_all list;
  EXPECT_EQ(read_json_record(nested(16), list), "");
  EXPECT_EQ(read_json_record(nested(17), list), "nested deeper than 16 levels");
  // That is 524288 levels. A reader that recursed into them could run out of stack, so the depth
  // must be checked first.
  EXPECT_EQ(read_json_record(nested(std::size_t{1} << 19), list), "nested deeper than 16 levels");
}

// One broken reply and its full error text.
struct bad_reply {
  const char* name;
  const char* text;
  const char* error;
};

void PrintTo(const bad_reply& c, std::ostream* os) { *os << c.name; }

struct json_record_errors : ::testing::TestWithParam<bad_reply> {};

TEST_P(json_record_errors, name_what_was_wrong) {
  ad_all list;
  // The whole text must match, including the path to the wrong value. Positions count from 0, so
  // "ad_info[1].only_first" is in the second advert. The count 4294967296 is 2 to the 32nd, one
  // more than 32 unsigned bits hold.
  EXPECT_EQ(read_json_record(GetParam().text, list), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    replies, json_record_errors,
    ::testing::Values(
        bad_reply{"garbage", "<html>", "not JSON"},
        bad_reply{"cut_short", R"({"ad_info": [)", "not JSON"},
        bad_reply{"empty_text", "", "not JSON"},
        bad_reply{"not_an_object", "[1, 2]", "the reply: expected an object"},
        bad_reply{"weight_as_text", R"({"ad_info": [{"weight": "1"}]})",
                  "ad_info[0].weight: expected a number"},
        bad_reply{"fractional_count", R"({"ad_info": [{}, {"only_first": 0.5}]})",
                  "ad_info[1].only_first: expected a whole number"},
        bad_reply{"count_beyond_32_bits", R"({"ad_info": [{"showed_time": 4294967296}]})",
                  "ad_info[0].showed_time: expected a 32-bit whole number"},
        bad_reply{"list_as_object", R"({"ad_info": {"id": "1"}})", "ad_info: expected a list"},
        bad_reply{"tag_item_number", R"({"ad_info": [{"tag": ["a", 3]}]})",
                  "ad_info[0].tag[1]: expected text"},
        bad_reply{"advert_as_text", R"({"ad_info": ["x"]})", "ad_info[0]: expected an object"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af
