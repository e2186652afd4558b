#include "progress/coin_balance.h"

#include "progress/store_keys.h"
#include "platform/core/math.h"

namespace af {

int credit_money(progress_store& store, int amount) {
  const int balance = saturating_add(store.get_int(store_key::money), amount);
  store.set_int(store_key::money, balance);
  return balance;
}

bool buy_with_money(progress_store& store, int price, std::string_view key, int value) {
  const int balance = store.get_int(store_key::money);
  if (balance < price) return false;
  progress_store::transaction purchase(store);
  store.set_int(store_key::money, balance - price);
  store.set_int(key, value);
  purchase.commit();
  return true;
}

}  // namespace af
