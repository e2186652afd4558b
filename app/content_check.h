#pragma once
// Every file of the content folder read once before the first frame, headless too: the scenes
// and templates through their field tables (the templates kept for the run) and each aircraft
// recipe through its reader, which bounds every value, so the model a window builds from it
// later is whole. A broken file stops the run at once, naming the file and the field, not when
// the game first reaches it (a window's first frame of a battle, a scene after the menu). The
// English texts are read at the same moment by the application. A folder this build has found
// whole before is not checked again (content_verdicts.h); its templates then load at first use,
// or at once for a window (the application's part).
#include <filesystem>

namespace af {

class world;
class content_verdicts;

// Throws content_error for the first broken file, in folder and name order.
void check_content(world& w, content_verdicts& verdicts);

}  // namespace af
