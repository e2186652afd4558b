#pragma once
// The player's coin balance: every credit (battle rewards, bought coins, video and rating rewards)
// goes through here, so that the balance stops at the largest 32-bit value instead of wrapping.
#include "platform/store/progress_store.h"

namespace af {

// Adds `amount` (0 or more) coins to "money"; the new balance, saturated. The write goes into the
// caller's transaction when one is open.
int credit_money(progress_store& store, int amount);

}  // namespace af
