#include "progress/coin_balance.h"

#include "progress/store_keys.h"
#include "platform/core/math.h"

namespace af {

// The balance is read inside the transaction, which holds the file's lock: another process's
// change between the read and the write would be overwritten.
int credit_money(progress_store& store, int amount) {
  progress_store::transaction credit(store);
  const int balance = saturating_add(store.get_int(store_key::money), amount);
  store.set_int(store_key::money, balance);
  credit.commit();
  return balance;
}

bool buy_with_money(progress_store& store, int price, std::string_view key, int value) {
  progress_store::transaction purchase(store);
  const int balance = store.get_int(store_key::money);
  if (balance < price) return false;
  store.set_int(store_key::money, balance - price);
  store.set_int(key, value);
  purchase.commit();
  return true;
}

}  // namespace af
