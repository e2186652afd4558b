/*
 * Places copies of effect templates in the world, singly or in fixed combinations. start()
 * switches the templates off, and each combination ends in create_effect(), which switches on just
 * the copy.
 */
#include "battle/aircraft/explosion_manager.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr int super_effect_trails = 10;
}  // namespace

void explosion_manager::describe(describer<explosion_manager>& d) {
  d.field("explosion_big", &explosion_manager::explosion_big)
      .field("explosion_mid", &explosion_manager::explosion_mid)
      .field("explosion_small", &explosion_manager::explosion_small)
      .field("explosion_missile", &explosion_manager::explosion_missile)
      .field("smoke_big", &explosion_manager::smoke_big)
      .field("smoke_trail", &explosion_manager::smoke_trail)
      .field("spark", &explosion_manager::spark)
      .method("super_effect", &explosion_manager::super_effect);
}

void explosion_manager::start() {
  for (scene_object* child : object().children()) child->set_active(false);
}

// An empty template reference skips that one effect, and the rest of a combination still plays.
// The copy takes the manager's rotation and is activated explicitly, because its template is kept
// inactive.
void explosion_manager::create_effect(const object_ref& effect, vec3 pos) {
  if (!effect) return;
  scene_object* copy = world().instantiate(*effect, pos, object().rotation());
  copy->set_active(true);
}

void explosion_manager::do_smoke_trail(int num, vec3 pos) {
  // All trails start at the same point; a count of zero or less makes none.
  for (int i = 0; i < num; ++i) create_effect(smoke_trail, pos);
}

void explosion_manager::sniper_effect(vec3 pos, int num) {
  do_smoke_trail(num, pos);
  do_explosion_mid(pos);
}

void explosion_manager::dead_effect(vec3 pos, int num) {
  do_smoke_trail(num, pos);
  do_explosion_big(pos);
  do_smoke_big(pos);
  do_spark(pos);
}

void explosion_manager::cg_bomb_effect(vec3 pos, int num) {
  do_smoke_trail(num, pos);
  do_explosion_big(pos);
  do_spark(pos);
}

// Needs no arguments: it plays at the manager's own position with ten trails and leaves out the
// missile explosion.
void explosion_manager::super_effect() {
  vec3 pos = object().position();
  do_smoke_trail(super_effect_trails, pos);
  do_explosion_big(pos);
  do_explosion_mid(pos);
  do_explosion_small(pos);
  do_smoke_big(pos);
  do_spark(pos);
}

}  // namespace af
