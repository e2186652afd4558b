#pragma once
// The opacity of what an object shows: its renderer's colour, or its overlay picture's and
// caption's. Fades change only this alpha; red, green and blue stay as authored.
namespace af {

class scene_object;

// The first of renderer, picture and caption the object has; 0 when it shows none.
float material_alpha(const scene_object& o);
void set_material_alpha(scene_object& o, float alpha);

}  // namespace af
