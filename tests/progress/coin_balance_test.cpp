/*
 * Credits coins to an in-memory store and checks that the sum saturates instead of overflowing.
 */
#include "progress/coin_balance.h"

#include <gtest/gtest.h>

#include <climits>

#include "progress/store_keys.h"

namespace af {
namespace {

TEST(coin_balance, a_credit_stops_at_the_largest_32_bit_balance) {
  const struct {
    int balance, amount, after;
  } cases[] = {{0, 650, 650},
               {100, 0, 100},
               {INT_MAX - 650, 650, INT_MAX},
               {INT_MAX - 649, 650, INT_MAX},
               {INT_MAX, 1, INT_MAX},
               {INT_MAX, INT_MAX, INT_MAX},
               {-1000, 650, 650}};  // a negative stored balance reads as 0
  for (const auto& c : cases) {
    const auto store = progress_store::open_in_memory();
    store->set_range_rule(&range_of_key);
    store->set_int(store_key::money, c.balance);
    // INT_MAX - 649 plus 650 is one past the limit and must stay at INT_MAX. Both the returned
    // balance and the stored one are checked.
    EXPECT_EQ(credit_money(*store, c.amount), c.after) << c.balance << " + " << c.amount;
    EXPECT_EQ(store->get_int(store_key::money), c.after) << c.balance << " + " << c.amount;
  }
}

}  // namespace
}  // namespace af
