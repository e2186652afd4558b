#!/usr/bin/env python3
"""Writes the aircraft templates player_0..5, enemy_0..9 and boss_0..5 next to this script.

The aircraft share one layout (WEAPONS.md has the weapon parts); only the numbers in the
tables below differ. Each body draws the model of the same name (../meshes/<name>.json, written
by ../meshes/generate_meshes.py), with a turning propeller on each propeller mount and a
flickering flame on each jet nozzle. Edit the tables and run it again:
`python3 generate_aircraft.py`.
"""
import json
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
MESHES = HERE.parent / "meshes"

# name, pilot, speed, turn, climb limit, energy, hp, machine-gun damage, barrels,
# shotgun damage (0: none), sniper damage (0: none), missile damage, missiles per salvo
# (0: no launcher), colour of the model.
PLAYERS = [
    # A fair starter: agile, a shotgun for close fights.
    ("player_0", "Falcon", 24, 70, 40, 5.0, 120, 4.0, 2, 3.0, 0, 0, 0, [0.8, 0.86, 0.94, 1]),
    ("player_1", "Viper", 26, 75, 45, 5.5, 110, 4.5, 2, 0, 0, 35, 2, [0.72, 0.8, 0.9, 1]),
    ("player_2", "Hawkeye", 23, 65, 35, 6.0, 150, 5.0, 2, 0, 45, 0, 0, [0.86, 0.88, 0.9, 1]),
    ("player_3", "Raptor", 27, 80, 45, 6.0, 130, 5.0, 2, 3.5, 0, 40, 3, [0.64, 0.72, 0.84, 1]),
    ("player_4", "Thunder", 25, 72, 42, 7.0, 170, 5.5, 3, 4.0, 55, 0, 0, [0.78, 0.82, 0.87, 1]),
    ("player_5", "Phantom", 28, 85, 50, 8.0, 200, 6.0, 3, 4.5, 65, 50, 4, [0.66, 0.74, 0.88, 1]),
]

# Enemies rise in strength with their type; none fires missiles (computer pilots never do),
# and only those with a sniper cannon use a shotgun, so the shotgun comes with it.
ENEMIES = [
    ("enemy_0", "Rookie", 20.0, 60, 30, 4.0, 30, 1.0, 2, 0, 0),
    ("enemy_1", "Cadet", 20.5, 62, 32, 4.0, 45, 1.0, 2, 0, 0),
    ("enemy_2", "Wasp", 21.0, 64, 34, 4.5, 60, 1.5, 2, 0, 0),
    ("enemy_3", "Hornet", 21.5, 66, 35, 4.5, 80, 1.5, 2, 0, 0),
    ("enemy_4", "Lancer", 22.0, 68, 37, 5.0, 100, 2.0, 2, 0, 12),
    ("enemy_5", "Spear", 22.5, 70, 38, 5.0, 125, 2.0, 2, 0, 14),
    ("enemy_6", "Reaper", 23.0, 72, 40, 5.5, 150, 2.5, 2, 1.0, 16),
    ("enemy_7", "Warden", 23.5, 74, 42, 5.5, 180, 2.5, 2, 1.5, 18),
    ("enemy_8", "Ravager", 24.0, 76, 43, 6.0, 210, 3.0, 3, 1.5, 20),
    ("enemy_9", "Marauder", 24.5, 78, 45, 6.5, 250, 3.0, 3, 2.0, 22),
]

# One boss per stage, with four barrels and every gun; slower than the fastest players so
# their missiles (25 to 32.5 units per second) catch it.
BOSSES = [
    ("boss_0", "Iron Baron", 22.0, 65, 35, 6.0, 400, 3.0, 2.0, 20),
    ("boss_1", "Storm King", 22.5, 67, 37, 6.5, 480, 3.5, 2.0, 24),
    ("boss_2", "Black Widow", 23.0, 69, 39, 7.0, 560, 3.5, 2.5, 27),
    ("boss_3", "Red Dragon", 23.5, 71, 41, 7.5, 650, 4.0, 2.5, 30),
    ("boss_4", "Night Terror", 24.0, 73, 43, 8.0, 760, 4.5, 3.0, 32),
    ("boss_5", "Sky Emperor", 24.5, 75, 45, 8.5, 900, 5.0, 3.5, 35),
]

# The enemy side: olive, desert or dark red, neighbours of a like shape told apart. Bosses carry
# their black and red in the model's own paint; the tint only warms it.
OLIVE, DESERT, DARK_RED = [0.45, 0.5, 0.28, 1], [0.78, 0.66, 0.44, 1], [0.6, 0.16, 0.13, 1]
ENEMY_COLOURS = [OLIVE, DESERT, OLIVE, DARK_RED, DESERT, DARK_RED, OLIVE, DESERT, DARK_RED,
                 OLIVE]
BOSS_COLOUR = [1, 0.93, 0.9, 1]
FLAME_COLOUR = [1, 0.55, 0.2, 1]

BARREL_LAYOUTS = {
    2: [[-1.2, 0, 0], [1.2, 0, 0]],
    3: [[-1.2, 0, 0], [0, -0.3, 0.5], [1.2, 0, 0]],
    4: [[-1.5, 0, 0], [-0.8, 0, 0], [0.8, 0, 0], [1.5, 0, 0]],
}

BODY_REST_PITCH = 80  # plane_body's local pitch at rest; the model undoes it


def comp(kind, **fields):
    return {"type": kind, **fields}


def node(name, components=(), children=(), **transform):
    out = {"name": name, **transform}
    if components:
        out["components"] = list(components)
    if children:
        out["children"] = list(children)
    return out


def mounts(points):
    """Each mount and, off the centre line, its mirror twin, as the model builds them."""
    for x, y, z in points:
        yield [x, y, z]
        if abs(x) > 1e-4:
            yield [-x, y, z]


def engine_parts(name):
    """Propellers (spun by luoxuanjiang) or tail flames (flickered by weiyan_con)."""
    engine = json.loads((MESHES / f"{name}.json").read_text())["engine"]
    size = engine["size"]
    parts = []
    for i, (x, y, z) in enumerate(mounts(engine["mounts"])):
        suffix = f"_{i}" if i else ""
        if engine["kind"] == "propeller":
            # Just ahead of the hub, inside the spinner.
            parts.append(node(f"propeller{suffix}", [comp("renderer", mesh="propeller"),
                                                     comp("luoxuanjiang")],
                              position=[x, y, round(z + 0.2 * engine["spinner"], 3)],
                              scale=[size] * 3))
        else:
            # The flame mesh points along its +z: turned round, it trails from the nozzle.
            width = round(1.6 * size, 3)
            parts.append(node(f"weiyan{suffix}", [comp("renderer", mesh="flame",
                                                       colour=FLAME_COLOUR),
                                                  comp("weiyan_con")],
                              position=[x, y, z], rotation=[0, 180, 0],
                              scale=[width, width, round(4.5 * size, 3)]))
    return parts


def plane_body(name, colour, model_scale):
    size = {"scale": [model_scale] * 3} if model_scale != 1 else {}
    model = node("model", [comp("renderer", mesh=name, colour=colour)], engine_parts(name),
                 rotation=[-BODY_REST_PITCH, 0, 0], **size)
    return node("plane_body",
                [comp("audio_source", clip="engine", volume=0, loop=True, play_on_awake=True)],
                [model], rotation=[BODY_REST_PITCH, 0, 0])


def machine_gun(pilot, barrels, coolspeed, overheat_max):
    def barrel(i, pos):
        tracer = comp("particle_emitter", emit=False, min_emission=8, max_emission=8,
                      min_energy=1, max_energy=1, local_velocity=[0, 0, 350], min_size=0.25,
                      max_size=0.25, colour=[1, 0.85, 0.4, 1])
        flash = node("flash", [comp("renderer", mesh="muzzle_flash", colour=[1, 0.7, 0.2, 1],
                                    enabled=False)],
                     position=[0, 0, 0.4], scale=[0.5, 0.5, 1])
        return node(f"barrel_{i}", [tracer], [flash], position=pos)

    return node("gun",
                [comp("machinegun_sys", machinegun_coolspeed=coolspeed,
                      machinegun_overheat_max=overheat_max, playername=pilot),
                 comp("audio_source", clip="machinegun", loop=True, play_on_awake=True,
                      enabled=False)],
                [barrel(i, p) for i, p in enumerate(BARREL_LAYOUTS[barrels])],
                position=[0, 0, 0.5])


def shotgun(pilot):
    spark = node("spark", [comp("renderer", mesh="muzzle_flash", colour=[1, 0.75, 0.3, 1])],
                 position=[0, 0, 1], scale=[0, 0, 0])
    return node("shootgun",
                [comp("shootgun_sys", shootgun_reload_max=1.5, shootgun_spark="@spark",
                      playername=pilot),
                 comp("particle_emitter", emit=False, min_emission=20, max_emission=30,
                      min_energy=0.15, max_energy=0.3, local_velocity=[0, 0, 60],
                      rnd_velocity=[12, 12, 8], min_size=0.4, max_size=0.4,
                      colour=[1, 0.8, 0.4, 1]),
                 comp("audio_source", clip="shootgun", loop=False, play_on_awake=False)],
                [spark], position=[0, 0, 1])


def sniper(pilot, reload_max):
    shell = node("zidan",
                 [comp("sniper_sys", sniper_zidan=None),
                  comp("renderer", mesh="box", colour=[0.7, 0.9, 1, 1]),
                  comp("trail_renderer", time=0.15, start_width=0.3, end_width=0,
                       colour=[0.7, 0.9, 1, 0.8])],
                 active=False, scale=[0.15, 0.15, 2.5])
    spark = node("spark", [comp("renderer", mesh="muzzle_flash", colour=[0.7, 0.9, 1, 1])],
                 position=[0, 0, 1.2], scale=[0, 0, 0])
    return node("sniper",
                [comp("sniper_sys", sniper_zidan="@zidan", sniper_fire_spark="@spark",
                      sniper_dis=500, sniper_reload_max=reload_max, playername=pilot),
                 comp("particle_emitter", emit=False, min_emission=15, max_emission=20,
                      min_energy=0.2, max_energy=0.4, local_velocity=[0, 0, 40],
                      rnd_velocity=[6, 6, 6], min_size=0.6, max_size=0.6,
                      colour=[0.7, 0.9, 1, 1]),
                 comp("audio_source", clip="sniper", loop=False, play_on_awake=False)],
                [shell, spark], position=[0, 0, 1.5])


def launcher():
    body = node("body", [comp("renderer", mesh="box", colour=[0.9, 0.9, 0.9, 1])],
                scale=[0.25, 0.25, 1.4])
    missile = node("missile",
                   [comp("missile", trailrender="@.#trail_renderer"),
                    comp("collider", is_trigger=True, shape="sphere", radius=1.5),
                    comp("trail_renderer", time=1.2, start_width=0.25, end_width=0.4,
                         colour=[0.85, 0.85, 0.85, 0.7]),
                    comp("audio_source", clip="missile_launch", volume=0.8, loop=False,
                         play_on_awake=True)],
                   [body], tag="missile", active=False, rotation=[0, 0, 0])
    return node("missile_con", [comp("missile_con", missile_obj="@missile")], [missile],
                position=[0, -0.6, 0])


def effects():
    smoke_hurt = node("smork_hurt", [comp(
        "particle_emitter", emit=False, min_emission=5, max_emission=6, min_energy=1,
        max_energy=2, min_size=1, max_size=2, colour=[0.3, 0.3, 0.3, 0.6],
        local_velocity=[0, 1, 0], rnd_velocity=[1, 1, 1])])
    # Switched off by plane_info at creation, on again when the smoke is left behind.
    smoke_dead = node("smork_dead", [
        comp("particle_emitter", emit=False, min_emission=20, max_emission=30, min_energy=1,
             max_energy=2, min_size=2, max_size=4, colour=[0.15, 0.15, 0.15, 0.8],
             local_velocity=[0, 2, 0], rnd_velocity=[1, 1, 1], autodestruct=True),
        comp("audio_source", clip="burning", loop=True, play_on_awake=True, enabled=False)])
    hit_burst = node("explosion_small", [comp(
        "particle_emitter", emit=False, min_emission=6, max_emission=10, min_energy=0.3,
        max_energy=0.6, min_size=1, max_size=2, colour=[1, 0.55, 0.15, 1],
        rnd_velocity=[3, 3, 3])])
    return [smoke_hurt, smoke_dead, hit_burst]


def aircraft(name, pilot, speed, turn, climb, energy, hp, mg, barrels, sg, sn, md, mc,
             colour, radius, model_scale, coolspeed, sniper_reload):
    weapons = [machine_gun(pilot, barrels, coolspeed, 10)]
    if sg:
        weapons.append(shotgun(pilot))
    if sn:
        weapons.append(sniper(pilot, sniper_reload))
    if mc:
        weapons.append(launcher())
    flight = comp(
        "plane_sys", machinegun_damage=mg, shootgun_damage=sg, sniper_damage=sn,
        missile_damage=md, missile_count=mc, plane_speed=speed, plane_rot=turn,
        max_upangle=climb, plane_enegy_max=energy,
        machinegun_sys="@gun#machinegun_sys",
        sniper_sys="@sniper#sniper_sys" if sn else None,
        shootgun_sys="@shootgun#shootgun_sys" if sg else None,
        missile_con="@missile_con#missile_con" if mc else None,
        plane_body="@plane_body", plane_info="@.#plane_info")
    health = comp(
        "plane_info", max_hp=hp, explosion_small="@explosion_small", smork_hurt="@smork_hurt",
        smork_dead="@smork_dead", gun_hit_audio=["hit_0", "hit_1", "hit_2"],
        ai_sys="@.#ai_sys", plane_sys="@.#plane_sys", player_name=pilot)
    return {"objects": [node(
        name,
        [comp("rigid_body", mass=1, drag=0, use_gravity=False),
         comp("collider", shape="sphere", radius=radius),
         flight, health,
         comp("ai_sys", enemytag="Player", plane_sys="@.#plane_sys")],
        [plane_body(name, colour, model_scale), *weapons, *effects()],
        tag="Player")]}


def templates():
    for (name, pilot, speed, turn, climb, energy, hp, mg, barrels, sg, sn, md, mc,
         colour) in PLAYERS:
        yield name, aircraft(name, pilot, speed, turn, climb, energy, hp, mg, barrels, sg, sn,
                             md, mc, colour, radius=2, model_scale=1, coolspeed=1.2,
                             sniper_reload=4)
    for i, (name, pilot, speed, turn, climb, energy, hp, mg, barrels, sg, sn) in enumerate(
            ENEMIES):
        yield name, aircraft(name, pilot, speed, turn, climb, energy, hp, mg, barrels, sg, sn,
                             0, 0, ENEMY_COLOURS[i], radius=2,
                             model_scale=1, coolspeed=1.5, sniper_reload=5)
    for name, pilot, speed, turn, climb, energy, hp, mg, sg, sn in BOSSES:
        yield name, aircraft(name, pilot, speed, turn, climb, energy, hp, mg, 4, sg, sn, 0, 0,
                             BOSS_COLOUR, radius=2.5, model_scale=1.5, coolspeed=1.5,
                             sniper_reload=5)


def dumps(value, indent=0):
    """Objects one per line block, components and everything smaller on one line."""
    pad = "  " * indent
    if isinstance(value, dict) and ("components" in value or "children" in value
                                    or "objects" in value):
        lines = []
        for key, v in value.items():
            if key in ("components", "children", "objects"):
                items = [pad + "    " + dumps(item, indent + 2) for item in v]
                lines.append(f'{pad}  "{key}": [\n' + ",\n".join(items) + f"\n{pad}  ]")
            else:
                lines.append(f'{pad}  "{key}": {json.dumps(v)}')
        return "{\n" + ",\n".join(lines) + f"\n{pad}}}"
    return json.dumps(value)


def main():
    for name, data in templates():
        (HERE / f"{name}.json").write_text(dumps(data) + "\n")


if __name__ == "__main__":
    main()
