#pragma once
#include "command_line.h"

namespace af {

// "store list", "store get KEY", "store set KEY VALUE" on the progress store.
int run_store_command(const launch_options& options);

}  // namespace af
