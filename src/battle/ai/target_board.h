#pragma once
// The aircraft every pilot looks at, gathered once for the many searches of one pass: the tagged,
// active objects in list order with their sides and positions side by side. Within a pass of starts
// or of timed repeats nothing moves; aircraft appear (spawners), change tag (health), side or place
// (respawn) only where the game says so (note_change), and objects go only through the world, which
// reports it. The board gathers again after any of these, in every new pass, and in the starts pass
// after any object is made. (In the repeats pass objects made are shells, effects and markers,
// never aircraft.)
#include <cstdint>
#include <memory>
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
  static constexpr std::uint32_t no_side = UINT32_MAX;

  // What a pilot keeps of a gathering: every entry's reference, the own side's left empty.
  // Shared by all the pilots of a side who searched on the same gathering, never copied.
  class target_list {
   public:
    target_list() = default;
    target_list(std::shared_ptr<const std::vector<object_ref>> refs, std::uint64_t membership,
                std::uint32_t side)
        : refs_(std::move(refs)), membership_(membership), side_(side) {}
    // The board's count of the different line-ups it has gathered (0: not the board's); the
    // same count again means the same objects in the same order under the same roots.
    std::uint64_t membership() const { return membership_; }
    // The side the list was made for.
    std::uint32_t side() const { return side_; }
    std::size_t size() const { return refs_ ? refs_->size() : 0; }
    bool empty() const { return size() == 0; }
    const object_ref& operator[](std::size_t i) const { return (*refs_)[i]; }
    const object_ref* begin() const { return refs_ ? refs_->data() : nullptr; }
    const object_ref* end() const { return begin() + size(); }

   private:
    std::shared_ptr<const std::vector<object_ref>> refs_;
    std::uint64_t membership_ = 0;
    std::uint32_t side_ = no_side;
  };

  // The other sides' entries of a list as one side sees them, in list order, their positions
  // packed side by side for the pilots' cones; `entry` is where each stands on the list.
  struct packed_enemies {
    std::vector<float> x, y, z;
    std::vector<std::uint32_t> entry;
    std::size_t size() const { return entry.size(); }
    void clear();
    void add(vec3 p, std::uint32_t at);
  };

  struct entry_list {
    std::vector<scene_object*> objects;
    std::vector<raw_handle> handles;
    // Entries with the same root object share a number.
    std::vector<std::uint32_t> sides;
    std::vector<const scene_object*> side_roots;
    std::vector<float> x, y, z;
    std::uint64_t membership = 0;
    // What a pilot of the side keeps of the list: the own side's entries empty (none for a
    // pilot of no side on the list). Made on first asking, once per gathering.
    target_list enemies_of(std::uint32_t side) const;
    // The entries a pilot of the side measures. Made on first asking, once per gathering.
    const packed_enemies& enemies_packed(std::uint32_t side) const;
    // The side number of a root, or no_side when none of the list is under it.
    std::uint32_t side_of(const scene_object* root) const;
    // Where the object of the reference is, when it is on the list (only a board's own list
    // knows). A pilot's kept list mostly lines up with the board's entries, so the entry at
    // `hint` is tried before the slot table; on success `hint` moves past the entry found.
    bool position_of(raw_handle h, std::size_t& hint, vec3& at) const {
      std::size_t i = hint;
      if (i >= handles.size() || !(handles[i] == h)) {
        if (h.index >= entry_of_slot_.size()) return false;
        i = entry_of_slot_[h.index];
        if (i >= handles.size() || !(handles[i] == h)) return false;
      }
      hint = i + 1;
      at = {x[i], y[i], z[i]};
      return true;
    }

   private:
    friend class target_board;
    void index_slots();
    mutable std::vector<std::shared_ptr<std::vector<object_ref>>> enemies_;
    mutable std::vector<bool> enemies_made_;
    mutable std::vector<packed_enemies> packed_;
    mutable std::vector<bool> packed_made_;
    // By handle slot, the entry holding it; stale slots fail the handle comparison.
    std::vector<std::uint32_t> entry_of_slot_;
  };

  // The board of the world, added on first use.
  static target_board& of(world& w);
  // An aircraft appeared, moved outside the frame's updates or changed tag or side. (When no
  // board has been gathered yet, nothing needs to hear of it.)
  static void note_change(world& w);

  // The objects with the tag as they are now.
  const entry_list& current(world& w, std::string_view tag, pass p);
  // The same, gathered at once into `out`.
  static void gather(world& w, std::string_view tag, entry_list& out);

  void on_object_destroyed(scene_object&) override { valid_ = false; }

 private:
  void note_membership();

  entry_list list_;
  bool valid_ = false;
  std::string tag_;
  pass pass_ = pass::starts;
  std::uint64_t frame_ = 0;
  std::size_t objects_ = 0;
  std::uint64_t membership_ = 0;
  // The line-up of the last gathering, to tell whether the next one has the same.
  std::vector<raw_handle> last_handles_;
  std::vector<std::uint32_t> last_sides_;
  std::vector<const scene_object*> last_roots_;
};

}  // namespace af
