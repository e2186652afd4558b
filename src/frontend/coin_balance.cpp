/*
 * Reads the stored coins, adds with saturation, writes the sum back and returns it.
 */
#include "frontend/coin_balance.h"

#include "frontend/store_keys.h"
#include "platform/core/math.h"

namespace af {

int credit_money(progress_store& store, int amount) {
  const int balance = saturating_add(store.get_int(store_key::money), amount);
  store.set_int(store_key::money, balance);
  return balance;
}

}  // namespace af
