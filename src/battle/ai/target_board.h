#pragma once
// The aircraft every pilot looks at, gathered once for the many searches of one pass: the
// tagged, active objects in list order with their roots and positions side by side. Nothing
// moves, appears or changes side within a pass of starts or of timed repeats, except what
// the world reports (objects made or destroyed) and aircraft changing tag (note_tag_change);
// the board gathers again after any of these, and in every new pass.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/world.h"

namespace af {

class target_board : public world_system {
 public:
  // Where in the frame a search runs: positions change between the two.
  enum class pass { starts, repeats };

  struct entry_list {
    std::vector<scene_object*> objects;
    std::vector<raw_handle> handles;
    std::vector<const scene_object*> roots;
    std::vector<float> x, y, z;
  };

  // The board of the world, added on first use.
  static target_board& of(world& w);
  // When no board has been gathered yet, nothing needs to hear of a change.
  static void note_tag_change(world& w);

  // The objects with the tag as they are now.
  const entry_list& current(world& w, std::string_view tag, pass p);
  // The same, gathered at once into `out`.
  static void gather(world& w, std::string_view tag, entry_list& out);

  void on_object_destroyed(scene_object&) override { valid_ = false; }

 private:
  entry_list list_;
  bool valid_ = false;
  std::string tag_;
  pass pass_ = pass::starts;
  std::uint64_t frame_ = 0;
  std::size_t objects_ = 0;
};

}  // namespace af
