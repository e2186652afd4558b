#pragma once
// The player's coin balance: every credit (battle rewards, bought coins, video and rating rewards)
// goes through here, so that the balance stops at the largest 32-bit value instead of wrapping,
// and so does every hangar purchase, so that the charge and what it buys land together.
#include <string_view>

#include "platform/store/progress_store.h"

namespace af {

// Adds `amount` (0 or more) coins to "money"; the new balance, saturated. The read and the write go
// into one transaction (the caller's when one is open), so a second process loses no coins.
int credit_money(progress_store& store, int amount);

// Charges `price` (0 or more) and sets `key` to `value` in one transaction: both land in the file
// or neither does. False, with nothing changed, when the balance is below the price.
bool buy_with_money(progress_store& store, int price, std::string_view key, int value);

}  // namespace af
