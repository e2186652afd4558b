/*
 * Counts each capture request; no picture is made or kept here.
 */
#include "platform/render/reflection_probe.h"

namespace af {

void reflection_probe::render_probe() { ++captures; }

}  // namespace af
