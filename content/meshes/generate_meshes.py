#!/usr/bin/env python3
"""Writes the aircraft model recipes (one per aircraft type, plus plane_fighter) next to this
script. mesh_library builds each model from its recipe (src/platform/render/aircraft_recipe.h
has the format); ../templates/generate_aircraft.py reads the engine mounts to place the
propellers and flames. Edit the tables below and run it again: `python3 generate_meshes.py`.
"""
import json
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

# Body shapes: radius along the fuselage from nose to tail, as shares of its girth.
JET = [0.0, 0.45, 0.78, 0.93, 1.0, 1.0, 0.95, 0.86, 0.76]
PROP = [0.62, 0.9, 1.0, 1.0, 0.92, 0.75, 0.55, 0.38, 0.2]
RADIAL = [0.92, 1.0, 1.0, 0.95, 0.85, 0.7, 0.52, 0.36, 0.2]  # big round engine cowling
HEAVY = [0.35, 0.8, 0.97, 1.0, 1.0, 1.0, 0.9, 0.65, 0.3]

WHITE = [1, 1, 1, 1]

# Side colours: vertex paint, multiplied by the template's renderer colour. Players keep a light
# top over a white underside with blue roundels; enemies a dark top with white-and-red discs;
# bosses are black over red whatever the tint.
PLAYER_PAINT = {"top": [0.86, 0.89, 0.96, 1], "underside": WHITE,
                "marking": [[0.12, 0.28, 0.75, 1], WHITE], "spinner": WHITE}
ENEMY_PAINT = {"top": [0.7, 0.7, 0.7, 1], "underside": WHITE,
               "marking": [[0.95, 0.95, 0.92, 1], [0.8, 0.08, 0.06, 1]],
               "tip": [0.95, 0.8, 0.15, 1], "spinner": [0.95, 0.8, 0.15, 1]}
BOSS_PAINT = {"top": [0.11, 0.11, 0.13, 1], "underside": [0.62, 0.06, 0.05, 1],
              "stripe": [0.75, 0.08, 0.06, 1], "tip": [0.8, 0.1, 0.07, 1],
              "marking": [[0.8, 0.08, 0.06, 1], [0.1, 0.1, 0.1, 1]],
              "spinner": [0.8, 0.1, 0.07, 1], "glass": [0.5, 0.1, 0.08, 1]}


def r3(values):
    return [round(v, 3) for v in values]


def body(length, girth, shape=JET, height=1.0, rise=0.0, stripes=(), sides=10):
    """Profile from a shape: `rise` lifts the tail (a tail boom), `height` squashes."""
    n = len(shape) - 1
    profile = [r3([girth * s, girth * s * height, rise * max(0, i / n - 0.5) * 2])
               for i, s in enumerate(shape)]
    out = {"length": length, "sides": sides, "profile": profile}
    if stripes:
        out["stripes"] = list(stripes)
    return out


def surface(span, root, tip, position, sweep=0, dihedral=0, thickness=0.1, marking=False):
    out = {"span": span, "root_chord": root, "tip_chord": tip, "sweep": sweep,
           "dihedral": dihedral, "thickness": thickness, "position": r3(position)}
    if marking:
        out["marking"] = True
    return out


def paint(side, **extra):
    return {**side, **extra}


def prop_nose(length, diameter, spinner, y=0.0):
    return {"kind": "propeller", "mounts": [[0, y, round(length / 2 + 0.05, 3)]],
            "size": diameter, "spinner": spinner}


def recipe(name, colours, fuselage, wings, stabilisers=(), fins=(), canopy=None, engine=None,
           nacelles=(), struts=()):
    out = {"name": name, "paint": colours, "fuselage": fuselage, "wings": list(wings)}
    if stabilisers:
        out["stabilisers"] = list(stabilisers)
    if fins:
        out["fins"] = list(fins)
    if canopy:
        out["canopy"] = {"position": r3(canopy[0]), "radii": r3(canopy[1])}
    if nacelles:
        out["nacelles"] = list(nacelles)
    if struts:
        out["struts"] = list(struts)
    out["engine"] = engine
    return out


def nacelle(x, y, z, length, radius):
    return {"position": r3([x, y, z]), "length": length, "radius": radius}


def jets(mounts, size):
    return {"kind": "jet", "mounts": [r3(m) for m in mounts], "size": size}


def props(mounts, diameter, spinner):
    return {"kind": "propeller", "mounts": [r3(m) for m in mounts], "size": diameter,
            "spinner": spinner}


def recipes():
    yellow, blue, red = [0.98, 0.78, 0.12, 1], [0.15, 0.35, 0.85, 1], [0.85, 0.12, 0.08, 1]

    # Players.
    yield recipe(  # Falcon: a propeller fighter with elliptic-looking straight wings.
        "player_0", paint(PLAYER_PAINT, stripe=blue, tip=blue),
        body(4.0, 0.42, PROP, 1.1, 0.15, stripes=[5]),
        [surface(5.0, 1.5, 0.7, [0, -0.2, 0.7], sweep=6, dihedral=6, thickness=0.14,
                 marking=True)],
        [surface(1.9, 0.75, 0.4, [0, 0.12, -1.35], sweep=10)],
        [surface(0.9, 0.9, 0.45, [0, 0.3, -1.2], sweep=30)],
        canopy=([0, 0.42, 0.25], [0.24, 0.26, 0.55]), engine=prop_nose(4.0, 2.1, 0.28))
    yield recipe(  # Viper: a swept-wing jet with a long needle nose.
        "player_1", paint(PLAYER_PAINT, stripe=yellow, tip=yellow),
        body(4.6, 0.38, JET, 1.05, stripes=[2]),
        [surface(4.4, 1.9, 0.45, [0, -0.1, 0.55], sweep=42, dihedral=-2, marking=True)],
        [surface(1.9, 0.8, 0.3, [0, 0.05, -1.5], sweep=45)],
        [surface(1.2, 1.2, 0.35, [0, 0.28, -1.05], sweep=50)],
        canopy=([0, 0.37, 1.05], [0.2, 0.2, 0.5]), engine=jets([[0, 0.02, -2.35]], 0.26))
    yield recipe(  # Hawkeye: twin propellers on wing nacelles, long straight wings, twin fins.
        "player_2", paint(PLAYER_PAINT, stripe=blue, tip=blue),
        body(4.2, 0.36, HEAVY, 1.1, stripes=[1]),
        [surface(5.8, 1.3, 0.6, [0, 0.0, 0.6], dihedral=4, thickness=0.13, marking=True)],
        [surface(2.6, 0.7, 0.5, [0, 0.1, -1.6])],
        [surface(0.8, 0.7, 0.45, [1.3, 0.1, -1.55], sweep=20)],
        canopy=([0, 0.32, 0.95], [0.22, 0.22, 0.65]),
        nacelles=[nacelle(1.3, 0.0, 1.05, 1.8, 0.26)],
        engine=props([[1.3, 0.0, 1.1]], 1.6, 0.17))
    yield recipe(  # Raptor: trapezoid wings, twin canted fins, twin nozzles.
        "player_3", paint(PLAYER_PAINT, stripe=yellow, tip=[0.55, 0.62, 0.75, 1]),
        body(4.6, 0.44, JET, 0.9, sides=8),
        [surface(4.8, 2.3, 0.6, [0, -0.05, 0.75], sweep=42, marking=True)],
        [surface(2.8, 0.9, 0.35, [0, -0.02, -1.5], sweep=42)],
        [surface(1.0, 1.1, 0.4, [0.42, 0.25, -0.95], sweep=45, dihedral=26)],
        canopy=([0, 0.34, 1.2], [0.2, 0.2, 0.5]),
        engine=jets([[0.22, 0.0, -2.35]], 0.2))
    yield recipe(  # Thunder: a big delta with canards.
        "player_4", paint(PLAYER_PAINT, stripe=blue, tip=blue),
        body(4.8, 0.42, JET, 1.0, stripes=[3]),
        [surface(4.6, 3.2, 0.18, [0, -0.08, 1.0], sweep=56, thickness=0.07, marking=True),
         surface(1.6, 0.55, 0.2, [0, 0.05, 1.45], sweep=45, dihedral=4)],
        (),
        [surface(1.3, 1.6, 0.4, [0, 0.3, -0.6], sweep=52)],
        canopy=([0, 0.4, 1.35], [0.2, 0.22, 0.55]), engine=jets([[0, 0.0, -2.45]], 0.3))
    yield recipe(  # Phantom: forward-swept wings behind canards, twin nozzles.
        "player_5", paint(PLAYER_PAINT, stripe=yellow, tip=yellow),
        body(5.0, 0.46, JET, 0.95, stripes=[1]),
        [surface(5.0, 2.1, 0.8, [0, -0.1, -0.15], sweep=-26, thickness=0.09, marking=True),
         surface(1.9, 0.7, 0.25, [0, 0.05, 1.55], sweep=40, dihedral=5)],
        (),
        [surface(1.3, 1.4, 0.4, [0, 0.3, -1.1], sweep=50)],
        canopy=([0, 0.4, 1.15], [0.21, 0.22, 0.7]),
        engine=jets([[0.24, -0.03, -2.55]], 0.22))

    # Enemies.
    yield recipe(  # Rookie: a stubby propeller trainer with straight wings.
        "enemy_0", paint(ENEMY_PAINT, stripe=[0.95, 0.95, 0.9, 1]),
        body(3.5, 0.4, PROP, 1.15, 0.1, stripes=[5]),
        [surface(4.6, 1.35, 0.95, [0, -0.2, 0.55], dihedral=7, thickness=0.15, marking=True)],
        [surface(1.8, 0.7, 0.5, [0, 0.1, -1.2])],
        [surface(0.85, 0.85, 0.55, [0, 0.3, -1.05], sweep=15)],
        canopy=([0, 0.42, 0.15], [0.22, 0.25, 0.6]), engine=prop_nose(3.5, 1.8, 0.25))
    yield recipe(  # Cadet: a longer low-wing propeller fighter, tall square fin.
        "enemy_1", paint(ENEMY_PAINT, stripe=yellow),
        body(4.2, 0.4, PROP, 1.15, 0.2, stripes=[1]),
        [surface(4.8, 1.6, 0.6, [0, -0.28, 0.7], sweep=4, dihedral=8, thickness=0.14,
                 marking=True)],
        [surface(1.7, 0.65, 0.4, [0, 0.15, -1.5], sweep=5)],
        [surface(1.1, 0.8, 0.6, [0, 0.35, -1.3], sweep=8)],
        canopy=([0, 0.42, 0.05], [0.22, 0.24, 0.6]), engine=prop_nose(4.2, 2.0, 0.26))
    yield recipe(  # Wasp: a biplane with a radial engine.
        "enemy_2", paint(ENEMY_PAINT, stripe=[0.95, 0.95, 0.9, 1]),
        body(3.6, 0.42, RADIAL, 1.05, 0.15, stripes=[4]),
        [surface(4.4, 1.0, 0.9, [0, -0.35, 0.8], thickness=0.12),
         surface(4.8, 1.05, 0.95, [0, 0.75, 1.0], sweep=4, thickness=0.12, marking=True)],
        [surface(1.8, 0.7, 0.5, [0, 0.12, -1.3])],
        [surface(0.8, 0.8, 0.5, [0, 0.3, -1.15], sweep=20)],
        canopy=([0, 0.42, 0.0], [0.2, 0.2, 0.35]), engine=prop_nose(3.6, 1.9, 0.2),
        struts=[{"position": [1.55, -0.3, 0.5], "height": 1.05},
                {"position": [0.3, 0.3, 0.75], "height": 0.45}])
    yield recipe(  # Hornet: inverted gull wings behind a big radial cowling.
        "enemy_3", paint(ENEMY_PAINT, stripe=[0.95, 0.95, 0.9, 1]),
        body(4.1, 0.46, RADIAL, 1.05, 0.15, stripes=[5]),
        [surface(2.0, 1.6, 1.25, [0, -0.05, 0.7], dihedral=-18, thickness=0.14),
         surface(3.0, 1.25, 0.6, [0.98, -0.37, 0.7], sweep=8, dihedral=14, thickness=0.12,
                 marking=True)],
        [surface(1.9, 0.7, 0.45, [0, 0.15, -1.45], sweep=8)],
        [surface(1.0, 0.9, 0.5, [0, 0.35, -1.3], sweep=25)],
        canopy=([0, 0.46, -0.05], [0.22, 0.24, 0.5]), engine=prop_nose(4.1, 2.3, 0.3))
    yield recipe(  # Lancer: an early straight-wing jet with tip tanks.
        "enemy_4", paint(ENEMY_PAINT, stripe=yellow),
        body(4.3, 0.42, JET, 1.05, stripes=[2]),
        [surface(4.6, 1.5, 0.9, [0, -0.15, 0.5], thickness=0.12, marking=True)],
        [surface(2.0, 0.75, 0.45, [0, 0.25, -1.5], sweep=10)],
        [surface(1.0, 1.0, 0.55, [0, 0.3, -1.2], sweep=30)],
        canopy=([0, 0.4, 1.0], [0.21, 0.22, 0.5]),
        nacelles=[nacelle(2.3, -0.15, 0.65, 1.6, 0.16)],
        engine=jets([[0, 0.0, -2.2]], 0.28))
    yield recipe(  # Spear: a swept jet with a T-tail.
        "enemy_5", paint(ENEMY_PAINT, stripe=[0.95, 0.95, 0.9, 1]),
        body(4.5, 0.4, JET, 1.05, stripes=[6]),
        [surface(4.4, 1.7, 0.6, [0, -0.2, 0.45], sweep=38, dihedral=-4, marking=True)],
        [surface(2.2, 0.7, 0.35, [0, 1.43, -2.0], sweep=35)],
        [surface(1.3, 1.3, 0.7, [0, 0.25, -1.05], sweep=45, thickness=0.12)],
        canopy=([0, 0.38, 1.0], [0.2, 0.22, 0.5]), engine=jets([[0, 0.0, -2.3]], 0.27))
    yield recipe(  # Reaper: a tailless delta.
        "enemy_6", paint(ENEMY_PAINT, stripe=[0.95, 0.95, 0.9, 1]),
        body(4.6, 0.4, JET, 1.0, stripes=[2]),
        [surface(4.2, 3.0, 0.12, [0, -0.05, 0.75], sweep=60, thickness=0.07, marking=True)],
        (),
        [surface(1.4, 1.7, 0.3, [0, 0.3, -0.6], sweep=55)],
        canopy=([0, 0.38, 1.25], [0.2, 0.22, 0.5]), engine=jets([[0, 0.0, -2.35]], 0.28))
    yield recipe(  # Warden: twin booms behind two propeller engines.
        "enemy_7", paint(ENEMY_PAINT, stripe=yellow),
        body(3.2, 0.4, HEAVY, 1.05),
        [surface(5.8, 1.4, 0.6, [0, 0.0, 0.55], dihedral=3, thickness=0.13, marking=True)],
        [surface(2.3, 0.7, 0.7, [0, 0.35, -2.0])],
        [surface(0.9, 0.9, 0.5, [1.15, 0.2, -1.95], sweep=18)],
        canopy=([0, 0.34, 0.6], [0.22, 0.22, 0.55]),
        nacelles=[nacelle(1.15, 0.05, 1.1, 3.2, 0.26)],
        engine=props([[1.15, 0.05, 1.15]], 1.6, 0.18))
    yield recipe(  # Ravager: a heavy swept jet, twin tails and nozzles.
        "enemy_8", paint(ENEMY_PAINT, stripe=[0.95, 0.95, 0.9, 1]),
        body(4.8, 0.48, JET, 0.9, stripes=[1], sides=8),
        [surface(5.0, 2.3, 0.55, [0, -0.05, 0.7], sweep=46, marking=True)],
        [surface(3.0, 0.9, 0.4, [0, -0.02, -1.6], sweep=45)],
        [surface(1.05, 1.2, 0.45, [0.5, 0.28, -1.0], sweep=40, dihedral=12)],
        canopy=([0, 0.38, 1.3], [0.2, 0.21, 0.55]),
        engine=jets([[0.25, 0.0, -2.45]], 0.22))
    yield recipe(  # Marauder: a cranked delta with canards.
        "enemy_9", paint(ENEMY_PAINT, stripe=yellow),
        body(5.0, 0.44, JET, 1.0, stripes=[2]),
        [surface(2.4, 3.2, 2.0, [0, -0.08, 1.3], sweep=60, thickness=0.07),
         surface(2.6, 2.0, 0.4, [1.15, -0.08, -0.7], sweep=40, thickness=0.07, marking=True),
         surface(1.8, 0.6, 0.2, [0, 0.1, 1.55], sweep=40, dihedral=8)],
        (),
        [surface(1.3, 1.5, 0.4, [0, 0.3, -0.8], sweep=50)],
        canopy=([0, 0.4, 1.45], [0.2, 0.22, 0.55]),
        engine=jets([[0.22, 0.0, -2.55]], 0.24))

    # Bosses: larger, black over red, more engines.
    yield recipe(  # Iron Baron: a heavy biplane with three propellers.
        "boss_0", paint(BOSS_PAINT),
        body(4.8, 0.5, RADIAL, 1.05, 0.2, stripes=[3]),
        [surface(6.6, 1.3, 1.1, [0, -0.4, 0.9], thickness=0.12),
         surface(7.2, 1.35, 1.15, [0, 0.9, 1.1], sweep=3, thickness=0.12, marking=True)],
        [surface(2.6, 0.9, 0.6, [0, 0.2, -1.8])],
        [surface(1.1, 1.0, 0.6, [0, 0.4, -1.6], sweep=20)],
        canopy=([0, 0.5, 0.2], [0.24, 0.22, 0.45]),
        nacelles=[nacelle(1.6, -0.4, 1.3, 1.5, 0.25)],
        struts=[{"position": [2.5, -0.35, 0.5], "height": 1.25},
                {"position": [0.45, 0.35, 0.8], "height": 0.55}],
        engine=props([[0, 0, 2.45], [1.6, -0.4, 1.35]], 1.9, 0.22))
    yield recipe(  # Storm King: a four-engine bomber with twin fins.
        "boss_1", paint(BOSS_PAINT),
        body(6.0, 0.55, HEAVY, 1.1, stripes=[1, 6]),
        [surface(8.6, 1.7, 0.7, [0, 0.0, 1.0], dihedral=4, thickness=0.14, marking=True)],
        [surface(3.2, 0.9, 0.55, [0, 0.25, -2.4])],
        [surface(1.1, 1.0, 0.6, [1.55, 0.25, -2.35], sweep=12)],
        canopy=([0, 0.55, 1.9], [0.3, 0.24, 0.55]),
        nacelles=[nacelle(1.4, 0.05, 1.55, 1.6, 0.27), nacelle(2.7, 0.15, 1.35, 1.4, 0.25)],
        engine=props([[1.4, 0.05, 1.6], [2.7, 0.15, 1.4]], 1.7, 0.18))
    yield recipe(  # Black Widow: twin booms, a gun-nosed pod, twin propellers.
        "boss_2", paint(BOSS_PAINT),
        body(4.4, 0.55, HEAVY, 1.05, stripes=[2]),
        [surface(7.6, 1.7, 0.7, [0, 0.05, 0.6], sweep=3, dihedral=3, thickness=0.13,
                 marking=True)],
        [surface(3.0, 0.85, 0.85, [0, 0.45, -2.6])],
        [surface(1.1, 1.1, 0.6, [1.5, 0.3, -2.5], sweep=18)],
        canopy=([0, 0.5, 1.2], [0.28, 0.26, 0.75]),
        nacelles=[nacelle(1.5, 0.05, 1.3, 4.1, 0.32)],
        engine=props([[1.5, 0.05, 1.35]], 2.0, 0.22))
    yield recipe(  # Red Dragon: a swept jet bomber with four engine pods under the wings.
        "boss_3", paint(BOSS_PAINT),
        body(6.2, 0.52, JET, 1.05, stripes=[2]),
        [surface(8.0, 2.4, 0.8, [0, 0.15, 1.0], sweep=38, dihedral=-3, marking=True)],
        [surface(3.0, 1.0, 0.45, [0, 0.1, -2.2], sweep=40)],
        [surface(1.7, 1.7, 0.6, [0, 0.4, -1.7], sweep=45)],
        canopy=([0, 0.5, 1.9], [0.26, 0.22, 0.5]),
        nacelles=[nacelle(1.5, -0.3, 0.5, 1.7, 0.24), nacelle(2.75, -0.2, -0.45, 1.7, 0.24)],
        engine=jets([[1.5, -0.3, -1.2], [2.75, -0.2, -2.15], [0, 0.0, -3.1]], 0.2))
    yield recipe(  # Night Terror: a broad delta with twin canted fins and three nozzles.
        "boss_4", paint(BOSS_PAINT),
        body(5.8, 0.58, JET, 0.8, stripes=[3], sides=8),
        [surface(7.4, 4.4, 0.3, [0, -0.05, 1.5], sweep=55, thickness=0.08, marking=True)],
        (),
        [surface(1.5, 1.6, 0.5, [0.9, 0.15, -1.2], sweep=50, dihedral=22)],
        canopy=([0, 0.42, 1.8], [0.24, 0.22, 0.6]),
        nacelles=[nacelle(0.75, -0.05, -1.4, 1.9, 0.26)],
        engine=jets([[0, 0.0, -2.9], [0.75, -0.05, -3.3]], 0.24))
    yield recipe(  # Sky Emperor: a huge swept jet, canards, twin tails, four nozzles.
        "boss_5", paint(BOSS_PAINT),
        body(6.4, 0.62, JET, 0.85, stripes=[2, 6], sides=8),
        [surface(7.8, 3.0, 0.8, [0, -0.05, 1.0], sweep=45, marking=True),
         surface(2.6, 0.8, 0.3, [0, 0.1, 2.1], sweep=40, dihedral=6)],
        [surface(3.8, 1.2, 0.5, [0, 0.0, -2.1], sweep=42)],
        [surface(1.6, 1.7, 0.55, [0.75, 0.3, -1.6], sweep=45, dihedral=15)],
        canopy=([0, 0.5, 2.0], [0.26, 0.24, 0.7]),
        nacelles=[nacelle(0.95, -0.1, -0.9, 2.4, 0.3)],
        engine=jets([[0.28, 0.0, -3.25], [0.95, -0.1, -3.3]], 0.24))

    # The generic fighter scenes may still name.
    yield recipe(
        "plane_fighter", paint(PLAYER_PAINT, tip=PLAYER_PAINT["top"]),
        body(4.4, 0.45, JET, 1.0, sides=8),
        [surface(4.6, 1.8, 0.5, [0, -0.1, 0.6], sweep=38, dihedral=-2, marking=True)],
        [surface(2.0, 0.8, 0.35, [0, 0.05, -1.4], sweep=40)],
        [surface(1.1, 1.1, 0.4, [0, 0.3, -1.0], sweep=45)],
        canopy=([0, 0.42, 0.9], [0.22, 0.22, 0.55]), engine=jets([[0, 0.05, -2.25]], 0.27))


def main():
    for r in recipes():
        (HERE / f"{r['name']}.json").write_text(json.dumps(r, indent=1) + "\n")


if __name__ == "__main__":
    main()
