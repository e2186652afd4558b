#pragma once
#include "command_line.h"

namespace af {

// "store-stress run JOURNAL": hangar purchases and score-screen rewards on the progress store, one
// after another until the process is killed. Each change goes into JOURNAL before its commit,
// with the values it leaves, and is marked done once the commit returned.
// "store-stress check JOURNAL": the file passes its integrity check and holds exactly the changes
// marked done, plus the last unmarked one whole or not at all (recorded then as done or lost).
// Exit codes: 0 fine, 1 a violation or a refused write, 2 a journal that cannot be read.
int run_store_stress(const launch_options& options);

}  // namespace af
