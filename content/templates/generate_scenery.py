#!/usr/bin/env python3
"""Writes the main menu's backgrounds (menu_back_*.json) and skies (menu_sky_*.json).

Run from anywhere: python3 content/templates/generate_scenery.py
"""
import json
import math
import os


def part(name, mesh, pos, scale, colour, texture=None):
    r = {"type": "renderer", "mesh": mesh, "colour": colour}
    if texture:
        r["texture"] = texture
        r["texture_scale"] = [40, 40]
    return {"name": name, "position": pos, "scale": scale, "components": [r]}


def ring(name, count, radius, mesh, size, height, colour, seed):
    """Shapes spread round the origin, far enough out to sit behind the menu."""
    out = []
    for i in range(count):
        a = 2 * math.pi * (i + 0.37 * math.sin(i * seed)) / count
        r = radius * (1 + 0.25 * math.sin(i * 2.3 + seed))
        s = size * (0.7 + 0.5 * abs(math.sin(i * 1.7 + seed)))
        h = height * (0.6 + 0.6 * abs(math.cos(i * 1.3 + seed)))
        out.append(part("%s_%d" % (name, i), mesh,
                        [round(r * math.sin(a), 2), 0, round(r * math.cos(a), 2)],
                        [round(s, 2), round(h, 2), round(s, 2)], colour))
    return out


def background(name, ground, children):
    return {"objects": [{"name": name, "components": [{"type": "back_rot", "speed": 0.4}],
                         "children": [part("ground", "box", [0, -3, 0], [1400, 1, 1400],
                                           ground, "noise")] + children}]}


BACKS = {
    "menu_back_0": background("back_hills", [0.16, 0.36, 0.6, 1],
                              ring("hill", 14, 170, "sphere", 70, 45, [0.3, 0.5, 0.28, 1], 1.0)
                              + ring("peak", 9, 240, "sphere", 60, 110,
                                     [0.55, 0.58, 0.62, 1], 2.0)),
    "menu_back_1": background("back_mesas", [0.72, 0.58, 0.4, 1],
                              ring("mesa", 12, 190, "box", 45, 40, [0.66, 0.4, 0.26, 1], 3.0)),
}

# Each sky sets the air's colours, the sun behind the menu's camera so the globe and the
# display aircraft face it; the menu's back_manager pairs it with a fog colour.
SKIES = {
    "menu_sky_0": ("sky_day", [0.22, 0.42, 0.78, 1], [0.45, 0.6, -0.65], [1, 0.95, 0.85, 1],
                   [0.42, 0.46, 0.55, 1]),
    "menu_sky_1": ("sky_dusk", [0.28, 0.22, 0.45, 1], [-0.7, 0.3, -0.6], [1, 0.7, 0.45, 1],
                   [0.4, 0.34, 0.42, 1]),
    "menu_sky_2": ("sky_dawn", [0.35, 0.55, 0.85, 1], [0.75, 0.25, -0.6], [1, 0.85, 0.7, 1],
                   [0.45, 0.45, 0.52, 1]),
}


def sky(name, zenith, sun, sun_colour, ambient):
    return {"objects": [{"name": name, "components": [{
        "type": "render_settings", "sky_colour": zenith, "sun_direction": sun,
        "sun_colour": sun_colour, "ambient_colour": ambient}]}]}


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    files = dict(BACKS)
    files.update({k: sky(*v) for k, v in SKIES.items()})
    for name, data in files.items():
        with open(os.path.join(here, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False, indent=1)
            f.write("\n")
