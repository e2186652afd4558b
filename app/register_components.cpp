// Every component type the content may name, in one place.
#include "battle/ai/ai_sys.h"
#include "battle/aircraft/explosion_manager.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/missile.h"
#include "battle/aircraft/missile_con.h"
#include "battle/aircraft/plane_info.h"
#include "battle/aircraft/plane_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "battle/flow/born_enemy.h"
#include "battle/flow/help.h"
#include "battle/flow/ingame_ui.h"
#include "battle/flow/loading.h"
#include "battle/flow/logo.h"
#include "battle/flow/plane_manager.h"
#include "battle/flow/plane_net_data.h"
#include "battle/flow/skirmish.h"
#include "frontend/TranslateText.h"
#include "frontend/TranslateTextA.h"
#include "frontend/mainbar_ui.h"
#include "frontend/panel_ads.h"
#include "frontend/ui_message.h"
#include "frontend/videoCon.h"
#include "game_app.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/reflection_probe.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/render/trail_renderer.h"
#include "platform/ui/timed_message.h"
#include "platform/ui/ui_activate_button.h"
#include "platform/ui/ui_click_sound.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_focus.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"
#include "presentation/back_manager.h"
#include "presentation/back_plane_rot.h"
#include "presentation/FPSCounter.h"
#include "presentation/back_rot.h"
#include "presentation/bianjie.h"
#include "presentation/cam_effect.h"
#include "presentation/cam_sys.h"
#include "presentation/earth_cloud.h"
#include "presentation/earth_rot.h"
#include "presentation/dir_mark.h"
#include "presentation/luoxuanjiang.h"
#include "presentation/mark_sys.h"
#include "presentation/mask_effect.h"
#include "presentation/smork_trail.h"
#include "presentation/sniper_scope.h"
#include "presentation/weiyan_con.h"
#include "services/AndroidTool.h"
#include "services/event_collect.h"
#include "services/event_con.h"
#include "services/free_coin_con.h"
#include "services/qxuniad.h"
#include "services/timelimited_sale_con.h"

namespace af {

// Content names its component types as text, while a template can be instantiated only for a type
// spelled out in code, hence one line per type. The results are dropped, so the calls are made for
// their effect. To let content name a new type, include its header above and add a line here. The
// function has to run before content that names these types is read.
void register_components() {
  component_type_of<ui_label>();
  component_type_of<loading>();
  component_type_of<logo>();
  component_type_of<help>();
  component_type_of<AndroidTool>();
  component_type_of<renderer>();
  component_type_of<render_settings>();
  component_type_of<reflection_probe>();
  component_type_of<particle_emitter>();
  component_type_of<trail_renderer>();
  component_type_of<audio_source>();
  component_type_of<text_mesh>();
  component_type_of<explosion_manager>();
  component_type_of<machinegun_sys>();
  component_type_of<shootgun_sys>();
  component_type_of<sniper_sys>();
  component_type_of<missile_con>();
  component_type_of<missile>();
  component_type_of<ai_sys>();
  component_type_of<skirmish>();
  component_type_of<plane_sys>();
  component_type_of<plane_info>();
  component_type_of<ingame_ui>();
  component_type_of<born_enemy>();
  component_type_of<plane_manager>();
  component_type_of<plane_net_data>();
  component_type_of<weiyan_con>();
  component_type_of<luoxuanjiang>();
  component_type_of<smork_trail>();
  component_type_of<cam_sys>();
  component_type_of<sniper_scope>();
  component_type_of<mark_sys>();
  component_type_of<dir_mark>();
  component_type_of<cam_effect>();
  component_type_of<mask_effect>();
  component_type_of<bianjie>();
  component_type_of<FPSCounter>();
  component_type_of<timed_message>();
  // This type, collider and terrain have no header of their own name in the list above; they
  // arrive through one of the other includes, so an include that looks unused may still be needed
  // here.
  component_type_of<rigid_body>();
  component_type_of<camera>();
  component_type_of<ui_image>();
  component_type_of<ui_button>();
  component_type_of<collider>();
  component_type_of<terrain>();
  component_type_of<ui_activate_button>();
  component_type_of<ui_click_sound>();
  component_type_of<ui_focus>();
  component_type_of<ui_message>();
  // This and TranslateTextA are two distinct types, so each needs its own line; registering one
  // does not cover the other.
  component_type_of<TranslateText>();
  component_type_of<TranslateTextA>();
  component_type_of<mainbar_ui>();
  component_type_of<videoCon>();
  component_type_of<back_rot>();
  component_type_of<back_plane_rot>();
  component_type_of<back_manager>();
  component_type_of<earth_rot>();
  component_type_of<earth_cloud>();
  component_type_of<free_coin_con>();
  component_type_of<qxuniad>();
  component_type_of<timelimited_sale_con>();
  component_type_of<event_collect>();
  component_type_of<event_con>();
  // An ordinary function instead of a component_type_of line: no panel_ads type is listed above,
  // and this part does its own setup, after the types in the list have had their calls.
  install_panel_ads();
}

}  // namespace af
