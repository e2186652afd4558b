#pragma once
// The look of a scene's air and light: fog, sky and sun. The first active one in the scene is
// used; a scene without one gets these defaults.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace af {

class render_settings : public typed_component<render_settings> {
 public:
  static constexpr const char* type_name = "render_settings";
  // Exponential-squared fog; the sky fades into this colour at the horizon.
  vec4 fog_colour{0.72f, 0.8f, 0.9f, 1};
  float fog_density = 0.0012f;
  vec4 sky_colour{0.22f, 0.42f, 0.78f, 1};  // at the zenith
  vec3 sun_direction{0.35f, 0.6f, 0.7f};    // towards the sun, any length
  vec4 sun_colour{1, 0.95f, 0.85f, 1};
  vec4 ambient_colour{0.42f, 0.46f, 0.55f, 1};

  static void describe(describer<render_settings>& d) {
    d.field("fog_colour", &render_settings::fog_colour)
        .field("fog_density", &render_settings::fog_density)
        .field("sky_colour", &render_settings::sky_colour)
        .field("sun_direction", &render_settings::sun_direction)
        .field("sun_colour", &render_settings::sun_colour)
        .field("ambient_colour", &render_settings::ambient_colour);
  }
};

}  // namespace af
