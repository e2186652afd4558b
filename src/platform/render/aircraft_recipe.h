#pragma once
// How one aircraft type looks: content/meshes/<type>.json, read by mesh_library and by the
// template generator (engine mounts become propeller and flame children).
//
//   { "name": "player_0",
//     "paint": { "top": [r,g,b,a], "underside": ..., "stripe": ..., "tip": ..., "glass": ...,
//                "metal": ..., "spinner": ..., "marking": [outer, inner] },
//     "fuselage": { "length": 4.4, "sides": 8, "stripes": [2],
//                   "profile": [[half width, half height, centre height], ...] },  nose to tail
//     "wings": [ surface, ... ], "stabilisers": [ surface, ... ], "fins": [ surface, ... ],
//     "canopy": { "position": [x,y,z], "radii": [x,y,z] },
//     "nacelles": [ { "position": [x,y,z], "length": 1.6, "radius": 0.3 } ],   mirrored
//     "struts": [ { "position": [x,y,z], "height": 1.2 } ],                   mirrored
//     "engine": { "kind": "propeller" | "jet", "mounts": [[x,y,z], ...], "size": 1.8,
//                 "spinner": 0.25 } }
//
// A surface: { "span", "root_chord", "tip_chord", "sweep", "dihedral", "thickness",
// "position": root leading edge, "marking": bool }. Wings and stabilisers are mirrored pairs
// with `span` tip to tip; a fin stands up `span` high, tilted out by `dihedral`, and one off
// the centre line gets a mirror twin. Mounts, nacelles and struts off the centre line are
// mirrored too. Propeller mounts are hubs (the nose spinner's base), jet mounts nozzle exits;
// `size` is the propeller diameter or the nozzle radius.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace af {

struct surface_recipe {
  float span = 0, root_chord = 0, tip_chord = 0;
  float sweep = 0, dihedral = 0, thickness = 0.1f;
  vec3 position{0};
  bool marking = false;
};

struct aircraft_recipe {
  enum class engine_kind { propeller, jet };
  struct paint_scheme {
    vec4 top{1}, underside{1}, stripe{1}, tip{1}, glass{0.15f, 0.25f, 0.4f, 1};
    vec4 metal{0.3f, 0.3f, 0.32f, 1}, spinner{1}, marking_outer{1}, marking_inner{1};
  };
  struct fuselage_shape {
    float length = 0;
    int sides = 8;
    std::vector<vec3> profile;  // half width, half height, centre height; nose to tail
    std::vector<int> stripes;   // bands between profile sections painted the stripe colour
  };
  struct canopy_shape {
    vec3 position{0}, radii{0};
  };
  struct nacelle {
    vec3 position{0};
    float length = 0, radius = 0;
  };
  struct strut {
    vec3 position{0};
    float height = 0;
  };
  struct engine_fit {
    engine_kind kind = engine_kind::jet;
    std::vector<vec3> mounts;
    float size = 0, spinner = 0;
  };

  std::string name;
  paint_scheme paint;
  fuselage_shape fuselage;
  std::vector<surface_recipe> wings, stabilisers, fins;
  canopy_shape canopy;
  std::vector<nacelle> nacelles;
  std::vector<strut> struts;
  engine_fit engine;
};

// Throws content_error naming `origin` and the field on anything missing, unknown or out of
// range.
aircraft_recipe parse_aircraft_recipe(std::string_view json_text, const std::string& origin);
aircraft_recipe load_aircraft_recipe(const std::filesystem::path& file);

}  // namespace af
