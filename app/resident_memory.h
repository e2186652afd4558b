#pragma once
// How much of this process's memory sits in RAM, for the soak's flat-memory check.
#include <cstdint>

namespace af {

// VmRSS of /proc/self/status in KiB; 0 where the system does not say.
std::int64_t resident_kib();

}  // namespace af
