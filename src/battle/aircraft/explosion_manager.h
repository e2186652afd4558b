#pragma once
// The battle's one effects source (tagged "explo"): it copies its child effect templates to
// where aircraft are hit or die. Every copy is a new object that removes itself when done.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace af {

class explosion_manager : public typed_component<explosion_manager> {
 public:
  static constexpr const char* type_name = "explosion_manager";
  object_ref explosion_big;
  object_ref explosion_mid;
  object_ref explosion_small;
  object_ref explosion_missile;
  object_ref smoke_big;
  object_ref smoke_trail;
  object_ref spark;

  static void describe(describer<explosion_manager>& d);
  // The templates are children of this object and must never play themselves.
  void start() override;

  void do_explosion_big(vec3 pos) { create_effect(explosion_big, pos); }
  void do_explosion_mid(vec3 pos) { create_effect(explosion_mid, pos); }
  void do_explosion_small(vec3 pos) { create_effect(explosion_small, pos); }
  void do_explosion_missile(vec3 pos) { create_effect(explosion_missile, pos); }
  void do_smoke_big(vec3 pos) { create_effect(smoke_big, pos); }
  void do_spark(vec3 pos) { create_effect(spark, pos); }
  void do_smoke_trail(int num, vec3 pos);

  void sniper_effect(vec3 pos, int num);
  void dead_effect(vec3 pos, int num);
  void cg_bomb_effect(vec3 pos, int num);
  void super_effect();

 private:
  void create_effect(const object_ref& effect, vec3 pos);
};

}  // namespace af
