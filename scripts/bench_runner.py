#!/usr/bin/env python3
"""The body of scripts/bench: builds the release preset, runs bench/ and the game's own timed
runs, and prints one table of the rows in bench/targets.csv (and any benchmark it does not
name), each row's median, min and max over the runs, and whether it meets its target."""

import argparse
import csv
import datetime
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "release"
GAME = BUILD / "airfight"
TARGETS = ROOT / "bench" / "targets.csv"
RESULTS = ROOT / "bench" / "results"
PLOT_SCRIPT = ROOT / "bench" / "cost_per_aircraft.gp"
PLOT = ROOT / "docs" / "cost_per_aircraft.png"
READMES = {  # which rows each page quotes between its markers
    ROOT / "docs" / "benchmarks.md": "targets",
    RESULTS / "README.md": "all",
}
BEGIN_MARK = "<!-- bench table: written by scripts/bench -->"
END_MARK = "<!-- end of bench table -->"

REPETITIONS = 5
SLOW_PROGRAM_REPETITIONS = {"render_bench": 3, "render_floor_bench": 3, "web_hang_bench": 3}  # ~15-45 s a run
# The battle frames the bare-GL floor replays, captured from the game by its first run.
FLOOR_FRAMES = BUILD / "render_floor_frames.bin"
QUICK_MIN_TIME = 0.05  # seconds per benchmark in --quick

# Headless skirmishes: name -> (aircraft a side, game seconds, runs); sim seconds per wall second
# from process start to exit.
HEADLESS = {
    "skirmish_16": (8, 300, 5),
    "skirmish_100": (50, 300, 5),
    "skirmish_1000": (500, 30, 3),
}
# Counted runs of bench/frame_counts under callgrind, which instruments only the frames named:
# name -> (layout, aircraft a side, first frame, frame after the last). Growth and spikes are
# judged on these counts, which load cannot move; wall times stand beside them.
COUNTED = {
    "columns_16": ("columns", 8, 250, 400),
    "columns_100": ("columns", 50, 250, 330),
    "columns_1000": ("columns", 500, 250, 270),
    "columns_2000": ("columns", 1000, 250, 260),
    "furball_16": ("furball", 8, 250, 400),
    "furball_100": ("furball", 50, 250, 330),
    "furball_1000": ("furball", 500, 250, 270),
    "furball_2000": ("furball", 1000, 250, 260),
}
# The start of 500 v 500 frame by frame: creation (frames 0 and 1), every pilot's first search
# (frame 50, 1 s) and first firing step (frame 250, 5 s) against the median frame.
START_RUN = ("start_1000", "columns", 500, 0, 300)
START_FRAMES = (0, 1, 50, 250)
# The pilots' passes beside their bare floor (bench/pilots_floor) at one moment of the columns:
# name -> (aircraft a side, frame). Every pilot searches and fires once over the same battle.
FLOOR_RUNS = {"pilots_floor_1000": (500, 250), "pilots_floor_2000": (1000, 250)}
FLOOR_COUNTER = BUILD / "pilots_floor"
# What a shot does once fired (shells, rays, flashes) is the weapons' work, not the pilots'.
SHOT_FUNCTIONS = ("af::plane_sys::sniper_fire()", "af::plane_sys::shootgun_fire()")
# The pilots' own work, which the rules make cost one random draw per enemy in a cone: counted
# apart, so the rest of the frame can be judged on its own.
PILOT_FUNCTIONS = ("af::ai_sys::search(", "af::ai_sys::attack(")
# Simulated caches: this machine's L1s and its 32 MiB last level (callgrind's own guess of the
# last level here is 512 MiB, two-way).
CACHES = ["--I1=32768,8,64", "--D1=49152,12,64", "--LL=33554432,16,64"]
COUNTER = BUILD / "frame_counts"
CALLGRIND_WORKERS = 3
QUICK_SHORTEN = 10  # --quick runs the game this many times shorter

TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "µs": 1e-6, "ms": 1e-3, "s": 1.0}
TARGET_FORMAT = re.compile(r"^(?:(median|min|max)\s+)?(<=|>=)\s*(-?[0-9]+(?:\.[0-9]+)?)$")
SOURCE_FORMAT = re.compile(r"^((headless|callgrind|browser):\w+|\w+_bench:\S+)$")
GB_SUFFIXES = re.compile(r"/(iterations:\d+|repeats:\d+|min_time:[0-9.]+|real_time)")


def log(text):
    print(text, file=sys.stderr, flush=True)


def fail(text):
    log(f"bench: {text}")
    sys.exit(1)


# --- rows --------------------------------------------------------------------------------------


def read_rows():
    lines = [l for l in TARGETS.read_text(encoding="utf-8").splitlines() if not l.startswith("#")]
    rows = list(csv.DictReader(lines))
    ids = set()
    for r in rows:
        where = f"{TARGETS.name}: row {r.get('id')!r}"
        if r["id"] in ids:
            fail(f"{where}: the id is used twice")
        ids.add(r["id"])
        if r["target"] and not TARGET_FORMAT.match(r["target"]):
            fail(f"{where}: target {r['target']!r} is not like '<= 40' or 'max <= 3'")
        if r["source"] == "ratio":
            parts = r["metric"].split("/")
            if len(parts) != 2 or not all(p in ids for p in parts):
                fail(f"{where}: a ratio's metric is ID/ID of two rows above it: {r['metric']!r}")
        elif not SOURCE_FORMAT.match(r["source"]):
            fail(f"{where}: source {r['source']!r} is not PROGRAM:BENCHMARK, headless:RUN, "
                 "callgrind:RUN, browser:RUN or ratio")
    return rows


# --- Google Benchmark programs -----------------------------------------------------------------


def benchmark_programs():
    return sorted(p.name for p in BUILD.glob("*_bench") if os.access(p, os.X_OK))


def list_benchmarks(program):
    out = subprocess.run([BUILD / program, "--benchmark_list_tests=true"], check=True,
                         capture_output=True, text=True).stdout
    return [l.strip() for l in out.splitlines() if l.strip()]


def short_name(full_name):
    return GB_SUFFIXES.sub("", full_name)


def run_program_once(program, selected, all_selected, args, out_dir, log_dir, run):
    json_file = out_dir / f"{program}.{run}.json"
    command = [BUILD / program, f"--benchmark_out={json_file}", "--benchmark_out_format=json",
               "--benchmark_repetitions=1"]
    if not all_selected:
        command.append("--benchmark_filter=^(" + "|".join(selected) + ")$")
    if args.quick:
        command.append(f"--benchmark_min_time={QUICK_MIN_TIME}")
    console_file = log_dir / f"{program}.{run}.log"
    load = os.getloadavg()[0]
    with open(console_file, "w") as console:
        done = subprocess.run(command, stdout=console, stderr=subprocess.STDOUT, cwd=ROOT)
    if done.returncode != 0:
        fail(f"{program} exited with {done.returncode}; see {console_file}")
    report = json.loads(json_file.read_text())
    json_file.unlink()
    return report, load


def run_programs(plan, args, out_dir, log_dir):
    """Each program once per round, the rounds one after another: a spell of load falls on every
    program alike instead of on all the runs of one."""
    reps = {p: 1 if args.quick else min(args.runs, SLOW_PROGRAM_REPETITIONS.get(p, REPETITIONS))
            for p in plan}
    reports = {p: None for p in plan}
    loads = {p: [] for p in plan}
    for run in range(max(reps.values(), default=0)):
        for program, (names, selected) in plan.items():
            if run >= reps[program]:
                continue
            log(f"== {program}: {len(selected)} benchmarks, run {run + 1} of {reps[program]}")
            report, load = run_program_once(program, selected, len(selected) == len(names), args,
                                            out_dir, log_dir, run)
            loads[program].append(load)
            if reports[program] is None:
                reports[program] = report
            else:
                reports[program]["benchmarks"] += report["benchmarks"]
    samples = {}
    for program, report in reports.items():
        (out_dir / f"{program}.json").write_text(json.dumps(report, indent=1))
        for source, metrics in samples_of_program(program, report).items():
            samples[source] = {**metrics, "load": loads[program]}
    return samples


def samples_of_program(program, report):
    """{short benchmark name: {metric: [one value per run]}}, with 'error' for a skipped one."""
    found = {}
    runs = {b["run_name"] for b in report["benchmarks"] if b.get("run_type") == "iteration"}
    for b in report["benchmarks"]:
        # A case that reports only aggregates gives its median alone.
        median_only = b["run_name"] not in runs and b.get("aggregate_name") == "median"
        if b.get("run_type") != "iteration" and not median_only:
            continue
        metrics = found.setdefault(short_name(b["run_name"]), {})
        if median_only:
            metrics["median_only"] = True
        if b.get("error_occurred"):
            metrics["error"] = b.get("error_message", "error")
            continue
        unit = b["time_unit"]
        metrics.setdefault("time", []).append((b["real_time"] * TIME_UNITS[unit], unit))
        for key, value in b.items():
            if isinstance(value, (int, float)) and not isinstance(value, bool) and key not in (
                    "family_index", "per_family_instance_index", "repetitions",
                    "repetition_index", "threads", "iterations", "real_time", "cpu_time",
                    "aggregate_unit"):
                metrics.setdefault(key, []).append(value)
    return {f"{program}:{name}": m for name, m in found.items()}


# --- the game's own runs -----------------------------------------------------------------------


def run_game(arguments, wrapper=()):
    with tempfile.TemporaryDirectory(prefix="airfight-bench-") as data_dir:
        started = time.perf_counter()
        done = subprocess.run([*wrapper, GAME, "--headless", *arguments, "--data-dir", data_dir],
                              capture_output=True, text=True)
        wall = time.perf_counter() - started
    if done.returncode != 0:
        fail(f"airfight {' '.join(arguments)} exited with {done.returncode}:\n{done.stderr[-2000:]}")
    summary = json.loads(done.stdout.strip().splitlines()[-1])
    return summary, wall, done.stderr


def skirmish_arguments(side, seconds):
    return ["--scene", "skirmish", "--seed", "1", "--seconds", f"{seconds:g}",
            "--side-a", str(side), "--side-b", str(side)]


STARTUP_RUNS = 10


def run_startup(args):
    """A headless start and exit with no frame flown: process wall time and peak memory."""
    runs = 2 if args.quick else STARTUP_RUNS
    log(f"== headless start-up, {runs} runs")
    found = {"startup_ms": [], "peak_rss_mb": [], "load": []}
    command = [GAME, "--headless", "--seconds", "0", "--data-dir"]
    for _ in range(runs):
        found["load"].append(os.getloadavg()[0])
        # Timed on its own: through time(1) the figure would hold time(1)'s own start too.
        with tempfile.TemporaryDirectory(prefix="airfight-bench-") as data_dir:
            started = time.perf_counter()
            done = subprocess.run(command + [data_dir], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)
            wall = time.perf_counter() - started
        if done.returncode != 0:
            fail(f"airfight --headless --seconds 0 exited with {done.returncode}:\n"
                 f"{done.stderr[-2000:]}")
        # The peak through time(1): a child forked from this script would count the script's own
        # pages in its peak until it runs the game.
        with tempfile.TemporaryDirectory(prefix="airfight-bench-") as data_dir:
            done = subprocess.run(["/usr/bin/time", "-f", "peak_kb %M"] + command + [data_dir],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        peak = re.search(r"peak_kb (\d+)", done.stderr)
        if done.returncode != 0 or not peak:
            fail(f"airfight --headless --seconds 0 exited with {done.returncode}:\n"
                 f"{done.stderr[-2000:]}")
        found["startup_ms"].append(wall * 1000)
        found["peak_rss_mb"].append(int(peak.group(1)) / 1024)
    return {"headless:startup": found}


def run_headless(names, args):
    """Every named run once per round, round after round."""
    plan = {n: HEADLESS[n] for n in names}
    if args.quick:
        plan = {n: (side, seconds / QUICK_SHORTEN, 1) for n, (side, seconds, _) in plan.items()}
    plan = {n: (side, seconds, min(runs, args.runs)) for n, (side, seconds, runs) in plan.items()}
    found = {n: {"sim_x_realtime": [], "load": []} for n in plan}
    raw = {n: [] for n in plan}
    for run in range(max(runs for _, _, runs in plan.values())):
        for n, (side, seconds, runs) in plan.items():
            if run >= runs:
                continue
            log(f"== headless {n}: {2 * side} aircraft for {seconds:g} s, run {run + 1} of {runs}")
            found[n]["load"].append(os.getloadavg()[0])
            summary, wall, _ = run_game(skirmish_arguments(side, seconds))
            found[n]["sim_x_realtime"].append(summary["sim_seconds"] / wall)
            raw[n].append({**summary, "process_wall_seconds": wall})
    return {f"headless:{n}": m for n, m in found.items()}, raw


def callgrind_run(layout, side, first, last, each=False, caches=True):
    """The counted frames' dumps: [(Ir, last-level misses, the pilots' Ir, file)], one per
    frame with `each`, else one for the whole stretch."""
    out = Path(tempfile.mkdtemp(prefix="airfight-callgrind-"))
    command = ["valgrind", "--tool=callgrind", "--instr-atstart=no",
               f"--callgrind-out-file={out}/callgrind.out", *(CACHES if caches else []),
               *([f"--cache-sim=yes"] if caches else []),
               COUNTER, layout, str(side), str(first), str(last), *(["each"] if each else [])]
    done = subprocess.run(command, capture_output=True, text=True, cwd=ROOT)
    if done.returncode != 0:
        fail(f"frame_counts {layout} {side} under callgrind exited with {done.returncode}:\n"
             f"{done.stderr[-2000:]}")
    dumps = []
    for f in sorted(out.glob("callgrind.out.*"), key=lambda f: int(f.suffix[1:])):
        text = f.read_text(errors="replace")
        events = re.search(r"^events: (.*)$", text, re.M).group(1).split()
        summary = dict(zip(events, map(int, re.search(r"^summary: (.*)$", text, re.M)
                                       .group(1).split())))
        misses = sum(summary.get(e, 0) for e in ("ILmr", "DLmr", "DLmw"))
        dumps.append({"file": f, "Ir": summary["Ir"], "misses": misses})
    if not dumps:
        fail(f"frame_counts {layout} {side}: callgrind wrote no counts")
    return dumps, out


def inclusive_ir(file, names):
    """The summed inclusive instructions of the functions whose listing line holds a name."""
    listing = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100",
                              str(file)], capture_output=True, text=True).stdout
    return sum(int(re.search(r"([\d,]+) \(", line).group(1).replace(",", ""))
               for line in listing.splitlines() if any(n in line for n in names))


def counted_floor(name):
    """The game's search and firing passes of every pilot against the floor's, counted."""
    side, frame = FLOOR_RUNS[name]
    out = Path(tempfile.mkdtemp(prefix="airfight-callgrind-"))
    command = ["valgrind", "--tool=callgrind", "--instr-atstart=no",
               f"--callgrind-out-file={out}/callgrind.out", FLOOR_COUNTER, str(side), str(frame)]
    done = subprocess.run(command, capture_output=True, text=True, cwd=ROOT)
    dumps = sorted(out.glob("callgrind.out.*"), key=lambda f: int(f.suffix[1:]))
    if done.returncode != 0 or len(dumps) != 4:
        fail(f"pilots_floor {side} {frame} under callgrind exited with {done.returncode}:\n"
             f"{done.stderr[-2000:]}")
    totals = [int(re.search(r"^summary: (\d+)", f.read_text(errors="replace"), re.M).group(1))
              for f in dumps]
    floor_search, game_search, floor_firing, _ = totals
    game_firing = (inclusive_ir(dumps[3], ("af::ai_sys::attack(",))
                   - inclusive_ir(dumps[3], SHOT_FUNCTIONS))
    shutil.rmtree(out, ignore_errors=True)
    found = {"floor_search": [floor_search], "game_search": [game_search],
             "floor_firing": [floor_firing], "game_firing": [game_firing],
             "search_over_floor": [game_search / floor_search],
             "firing_over_floor": [game_firing / floor_firing]}
    return {f"callgrind:{name}": found}, {k: v[0] for k, v in found.items()}


def pilots_share(dump):
    """Instructions and last-level misses inside the pilots' search and firing steps."""
    listing = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100",
                              str(dump["file"])], capture_output=True, text=True).stdout
    ir = misses = 0
    for line in listing.splitlines():
        if not any(f in line for f in PILOT_FUNCTIONS):
            continue
        fields = [int(x.replace(",", "")) for x in re.findall(r"([\d,]+) \(", line)]
        ir += fields[0]
        if len(fields) == 9:  # Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw
            misses += sum(fields[6:])
    return ir, misses


def counted_steady(name, args):
    layout, side, first, last = COUNTED[name]
    if args.quick:
        last = first + max(2, (last - first) // QUICK_SHORTEN)
    dumps, out = callgrind_run(layout, side, first, last)
    dump = dumps[-1]
    pilots_ir, pilots_misses = pilots_share(dump)
    aircraft_frames = 2 * side * (last - first) or 1
    shutil.rmtree(out, ignore_errors=True)
    frames = last - first
    return {
        "instructions_per_frame": [dump["Ir"] / frames],
        "instructions_per_aircraft": [dump["Ir"] / aircraft_frames],
        "outside_pilots_per_aircraft": [(dump["Ir"] - pilots_ir) / aircraft_frames],
        "pilots_per_aircraft": [pilots_ir / aircraft_frames],
        "misses_per_aircraft": [dump["misses"] / aircraft_frames],
        "pilots_misses_per_aircraft": [pilots_misses / aircraft_frames],
    }, {"layout": layout, "aircraft": 2 * side, "frames": [first, last],
        "instructions": dump["Ir"], "last_level_misses": dump["misses"],
        "pilots_instructions": pilots_ir, "pilots_misses": pilots_misses}


def counted_start(args):
    name, layout, side, first, last = START_RUN
    dumps, out = callgrind_run(layout, side, first, last, each=True, caches=False)
    per_frame = [d["Ir"] for d in dumps]
    median = statistics.median(per_frame)
    found = {"median_instructions": [median], "per_aircraft_created": [per_frame[0] / (2 * side)]}
    raw = {"aircraft": 2 * side, "instructions_per_frame": per_frame}
    for f in START_FRAMES:
        if f >= len(per_frame):
            continue
        found[f"frame_{f}"] = [per_frame[f]]
        found[f"frame_{f}_over_median"] = [per_frame[f] / median]
        # What the rules make the pilots do in that frame, and its ratio to the median.
        pilots_ir, _ = pilots_share(dumps[f])
        found[f"frame_{f}_pilots"] = [pilots_ir]
        found[f"frame_{f}_floor_over_median"] = [(pilots_ir + median) / median]
    shutil.rmtree(out, ignore_errors=True)
    return {f"callgrind:{name}": found}, raw


def run_counted(names, start, floors, args):
    log(f"== callgrind: {', '.join(names + ([START_RUN[0]] if start else []) + floors)} "
        f"({CALLGRIND_WORKERS} at a time)")
    found, raw = {}, {}
    # The biggest first: they take longest.
    order = sorted(names, key=lambda n: -COUNTED[n][1])
    with ThreadPoolExecutor(CALLGRIND_WORKERS) as pool:
        floor_runs = {n: pool.submit(counted_floor, n) for n in floors}
        started = pool.submit(counted_start, args) if start else None
        for n, (metrics, counts) in zip(order, pool.map(lambda n: counted_steady(n, args), order)):
            found[f"callgrind:{n}"] = metrics
            raw[n] = counts
        if started:
            metrics, counts = started.result()
            found.update(metrics)
            raw[START_RUN[0]] = counts
        for n, run in floor_runs.items():
            metrics, counts = run.result()
            found.update(metrics)
            raw[n] = counts
    return found, raw


# --- the table ---------------------------------------------------------------------------------


def convert(values, metric, unit):
    if metric != "time":
        return values
    if unit not in TIME_UNITS:
        fail(f"{TARGETS.name}: unit {unit!r} of a time is not one of {', '.join(TIME_UNITS)}")
    return [seconds / TIME_UNITS[unit] for seconds, _ in values]


def judge(values, target):
    if not target:
        return ""
    statistic, comparison, bound = TARGET_FORMAT.match(target).groups()
    figure = {"min": min, "max": max}.get(statistic, statistics.median)(values)
    ok = figure <= float(bound) if comparison == "<=" else figure >= float(bound)
    return "pass" if ok else "FAIL"


def build_table(rows, samples, pick):
    """The table's rows, and the ids of rows the filter asked for that nothing measured."""
    table, values_of, loads_of, missing = [], {}, {}, []
    named = {r["source"] for r in rows}
    for source, metrics in samples.items():
        if source not in named and not source.startswith(("headless:", "callgrind:", "browser:")):
            unit = metrics["time"][0][1] if "time" in metrics else ""
            rows.append({"id": source, "label": source, "source": source, "metric": "time",
                         "unit": "µs" if unit == "us" else unit, "target": ""})
    for r in rows:
        if r["source"] == "ratio":
            a, b = r["metric"].split("/")
            if a not in values_of or b not in values_of:
                continue
            values = [x / y for x, y in zip(values_of[a], values_of[b]) if y]
            loads = loads_of[a] + loads_of[b]
        else:
            metrics = samples.get(r["source"])
            if metrics is None:
                if pick.search(r["source"]):
                    missing.append(r["id"])
                continue
            if "error" in metrics:
                table.append({**r, "values": [], "result": "skip: " + metrics["error"]})
                continue
            if r["metric"] not in metrics:
                fail(f"{TARGETS.name}: row {r['id']!r}: {r['source']} has no {r['metric']!r}")
            values = convert(metrics[r["metric"]], r["metric"], r["unit"])
            loads = metrics.get("load", [])
        values_of[r["id"]], loads_of[r["id"]] = values, loads
        table.append({**r, "values": values, "loads": loads,
                      "result": judge(values, r["target"]),
                      "median_only": r["source"] != "ratio" and "median_only" in metrics})
    return table, missing


def figure(value):
    if value != value:
        return ""
    for at_least, decimals in ((100, 0), (10, 1), (1, 2)):
        if abs(value) >= at_least:
            return f"{value:,.{decimals}f}"
    return f"{value:.3f}"


def statistics_of(row):
    """Median, min and max of a row's runs; NaN where not known."""
    v = row["values"]
    if not v:
        return [float("nan")] * 3
    if row.get("median_only"):
        return [v[0], float("nan"), float("nan")]
    return [statistics.median(v), min(v), max(v)]


def load_cell(row):
    """The load average over the row's runs; counts under callgrind do not depend on it."""
    loads = row.get("loads")
    if loads:
        return f"{min(loads):.0f}–{max(loads):.0f}"
    return "counted" if row["values"] and row["source"].startswith(("callgrind:", "ratio")) else ""


def cells(row):
    stats = statistics_of(row)
    target = row["target"].replace("<=", "≤").replace(">=", "≥")
    return [row["label"], *map(figure, stats), row["unit"], target, row["result"], load_cell(row)]


HEADER = ["benchmark", "median", "min", "max", "unit", "target", "result", "load"]


def text_table(table):
    lines = [HEADER] + [cells(r) for r in table]
    widths = [max(len(l[i]) for l in lines) for i in range(len(HEADER))]
    numeric = {1, 2, 3}
    out = []
    for n, l in enumerate(lines):
        out.append("  ".join(c.rjust(w) if i in numeric and n else c.ljust(w)
                             for i, (c, w) in enumerate(zip(l, widths))).rstrip())
        if n == 0:
            out.append("  ".join("-" * w for w in widths))
    return "\n".join(out)


def markdown_table(table):
    def line(c):
        return "| " + " | ".join(x.replace("|", "\\|") for x in c) + " |"
    return "\n".join([line(HEADER), "|---|--:|--:|--:|---|---|---|---|"]
                     + [line(cells(r)) for r in table])


def write_csv(table, path):
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["id", *HEADER, "runs"])
        for r in table:
            stats = ["" if x != x else f"{x:.6g}" for x in statistics_of(r)]
            w.writerow([r["id"], r["label"], *stats, r["unit"], r["target"], r["result"],
                        load_cell(r), len(r["values"])])


# --- the plot ----------------------------------------------------------------------------------

PLOT_COUNTS = [16, 100, 1000, 2000]
PLOT_LINES = [  # per aircraft or body, each a row id with the count after it
    ("per_aircraft_{}", 1),
    ("engine_{}", "n"),
    ("collide_{}", "n"),
    ("instructions_per_aircraft_{}", 1),
    ("furball_per_aircraft_{}", 1),
    ("furball_instructions_{}", 1),
]


def floor_per_aircraft(by_id, n):
    """The columns' floor at n aircraft in µs: the 16-aircraft frame per aircraft, its work
    outside the pilots kept, the pilots' own what the rules make it at n (scaled by the
    16-aircraft time per instruction)."""
    need = ["per_aircraft_16", "instructions_per_aircraft_16", "outside_pilots_16",
            f"pilots_per_aircraft_{n}"]
    if not all(by_id.get(i) for i in need):
        return "?"
    m = {i: statistics.median(by_id[i]) for i in need}
    per_instruction = m["per_aircraft_16"] / m["instructions_per_aircraft_16"]
    return f"{per_instruction * (m['outside_pilots_16'] + m[f'pilots_per_aircraft_{n}']):.6g}"


def write_plot(table, data_file, png, note):
    by_id = {r["id"]: r["values"] for r in table}
    if any(pattern.format(PLOT_COUNTS[0]) not in by_id for pattern, _ in PLOT_LINES):
        return False  # the axes are scaled by the first count's figures
    with open(data_file, "w") as f:
        f.write("# aircraft, then median min max of: skirmish (columns) frame per aircraft, engine "
                "step per body, bare Bullet collision only per body (µs), instructions per "
                "aircraft, furball frame per aircraft (µs), furball instructions per aircraft; "
                "then the columns' floor per aircraft (µs)\n")
        for n in PLOT_COUNTS:
            fields = [str(n)]
            for pattern, per in PLOT_LINES:
                v = by_id.get(pattern.format(n))
                divisor = n if per == "n" else 1
                fields += [f"{x / divisor:.6g}" for x in (statistics.median(v), min(v), max(v))] \
                    if v else ["?"] * 3
            fields.append(floor_per_aircraft(by_id, n))
            f.write(" ".join(fields) + "\n")
    subprocess.run(["gnuplot", "-e", f"data='{data_file}'; out='{png}'; note='{note}'",
                    PLOT_SCRIPT], check=True)
    return True


# --- the pages ---------------------------------------------------------------------------------


def quote_in_page(page, text):
    body = page.read_text(encoding="utf-8")
    start, end = body.find(BEGIN_MARK), body.find(END_MARK)
    if start < 0 or end < start:
        fail(f"{page.relative_to(ROOT)} has no '{BEGIN_MARK}' ... '{END_MARK}' block")
    page.write_text(body[:start + len(BEGIN_MARK)] + "\n" + text + "\n\n" + body[end:],
                    encoding="utf-8")


def source_version():
    """The commit measured; taken before the run, which rewrites tracked pages."""
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=ROOT,
                            capture_output=True, text=True).stdout.strip()
    dirty = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no"], cwd=ROOT,
                           capture_output=True, text=True).stdout.strip()
    return f"commit {commit}{' with local changes' if dirty else ''}"


def machine_note(version, started_load):
    day = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    return (f"{day}, {version}, {os.cpu_count()} CPUs, load average {started_load:.1f} at the "
            f"start and {os.getloadavg()[0]:.1f} at the end")


# --- the run -----------------------------------------------------------------------------------


def run_browser(args):
    """The page in headless Chromium (bench/browser_bench.py, under Debian's python for selenium)."""
    log("== browser build and its runs in Chromium")
    subprocess.run([ROOT / "scripts" / "build", "web"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    runs = ["--runs", "1", "--battle-seconds", "3"] if args.quick else ["--runs", "5"]
    loads = [os.getloadavg()[0]]
    done = subprocess.run(["/usr/bin/python3", ROOT / "bench" / "browser_bench.py", *runs],
                          capture_output=True, text=True)
    loads.append(os.getloadavg()[0])
    if done.returncode != 0:
        fail(f"bench/browser_bench.py exited with {done.returncode}:\n{done.stderr[-2000:]}")
    return {f"browser:{name}": {**metrics, "load": loads}
            for name, metrics in json.loads(done.stdout).items()}


def build(jobs):
    log("== release build with benchmarks")
    subprocess.run(["cmake", "--preset", "release", "-DAIRFIGHT_BENCH=ON"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "-j", str(jobs)], cwd=ROOT,
                   check=True, stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(prog="scripts/bench", description=__doc__)
    parser.add_argument("--quick", action="store_true",
                        help="one short run of each, to try the script (results in build/release/)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count(), help="build jobs")
    parser.add_argument("--runs", type=int, default=REPETITIONS,
                        help=f"rounds of the timed runs, at most {REPETITIONS} (a loaded machine "
                             "makes each round slow; the counts need one)")
    parser.add_argument("filter", nargs="?", default="",
                        help="regular expression: only the sources it finds, e.g. "
                             "'skirmish|collision' (results in build/release/)")
    args = parser.parse_args()
    try:
        pick = re.compile(args.filter)
    except re.error as e:
        fail(f"filter {args.filter!r}: {e}")
    full = not args.quick and not args.filter
    scratch = BUILD / "bench-results"
    out_dir = RESULTS if full else scratch
    log_dir = scratch / "logs"  # each program's console output
    log_dir.mkdir(parents=True, exist_ok=True)
    rows = read_rows()
    version = source_version()
    build(args.jobs)
    FLOOR_FRAMES.unlink(missing_ok=True)  # so the floor replays the game as built now
    started_load = os.getloadavg()[0]

    plan = {}
    for program in benchmark_programs():
        names = list_benchmarks(program)
        selected = [n for n in names if pick.search(f"{program}:{short_name(n)}")]
        if selected:
            plan[program] = (names, selected)
    samples = run_programs(plan, args, out_dir, log_dir)
    if pick.search("headless:startup"):
        samples.update(run_startup(args))
    headless = [n for n in HEADLESS if pick.search(f"headless:{n}")]
    if headless:
        found, headless_raw = run_headless(headless, args)
        samples.update(found)
        (out_dir / "headless.json").write_text(json.dumps(headless_raw, indent=1))
    # Last, and several at once: they count instructions, so the load they make is harmless to
    # them, and the timed runs are over.
    counted = [n for n in COUNTED if pick.search(f"callgrind:{n}")]
    start = bool(pick.search(f"callgrind:{START_RUN[0]}"))
    floors = [n for n in FLOOR_RUNS if pick.search(f"callgrind:{n}")]
    if counted or start or floors:
        found, raw = run_counted(counted, start, floors, args)
        samples.update(found)
        (out_dir / "callgrind.json").write_text(json.dumps(raw, indent=1))

    if any(r["source"].startswith("browser:") and pick.search(r["source"]) for r in rows):
        samples.update(run_browser(args))

    table, missing = build_table(rows, samples, pick)
    note = machine_note(version, started_load)
    print(text_table(table))
    print(f"\n{note}")
    if missing:
        print(f"not measured, no such benchmark or run: {', '.join(missing)}")
    missed = [r["label"] for r in table if r["result"] == "FAIL"]
    print(f"{sum(1 for r in table if r['target'])} targets, {len(missed)} missed")
    write_csv(table, out_dir / "latest.csv")
    heading = f"`scripts/bench`: {note}. Median, min and max over the runs of one command.\n\n"
    (out_dir / "latest.md").write_text(heading + markdown_table(table) + "\n", encoding="utf-8")
    png = PLOT if full else out_dir / PLOT.name
    plotted = write_plot(table, out_dir / "cost_per_aircraft.dat", png, note)
    if full:
        for page, which in READMES.items():
            quoted = table if which == "all" else [r for r in table if r["target"]]
            quote_in_page(page, heading + markdown_table(quoted))
    log(f"bench: table in {(out_dir / 'latest.csv').relative_to(ROOT)} and latest.md"
        + (f", plot in {png.relative_to(ROOT)}" if plotted else ""))


if __name__ == "__main__":
    main()
