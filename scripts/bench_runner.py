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
SLOW_PROGRAM_REPETITIONS = {"render_bench": 3, "web_hang_bench": 3}  # ~15-45 s a run
QUICK_MIN_TIME = 0.05  # seconds per benchmark in --quick

# Headless skirmishes: name -> (aircraft a side, game seconds, runs); sim seconds per wall second
# from process start to exit.
HEADLESS = {
    "skirmish_16": (8, 300, 5),
    "skirmish_100": (50, 300, 5),
    "skirmish_1000": (500, 30, 3),
}
# Instruction counts under callgrind: name -> (aircraft a side, from, to game seconds). Two runs,
# to each time; their difference over the frames between leaves start-up and exit out.
CALLGRIND = {
    "skirmish_16": (8, 20, 40),
    "skirmish_100": (50, 5, 15),
    "skirmish_1000": (500, 6, 7),
}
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


def run_program(program, names, selected, args, out_dir, log_dir):
    reps = 1 if args.quick else SLOW_PROGRAM_REPETITIONS.get(program, REPETITIONS)
    log(f"== {program}: {len(selected)} benchmarks, {reps} runs each")
    json_file = out_dir / f"{program}.json"
    command = [BUILD / program, f"--benchmark_out={json_file}", "--benchmark_out_format=json",
               f"--benchmark_repetitions={reps}"]
    if len(selected) < len(names):
        command.append("--benchmark_filter=^(" + "|".join(selected) + ")$")
    if args.quick:
        command.append(f"--benchmark_min_time={QUICK_MIN_TIME}")
    console_file = log_dir / f"{program}.log"
    with open(console_file, "w") as console:
        done = subprocess.run(command, stdout=console, stderr=subprocess.STDOUT, cwd=ROOT)
    if done.returncode != 0:
        fail(f"{program} exited with {done.returncode}; see {console_file}")
    return json.loads(json_file.read_text())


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


def run_headless(name, args):
    side, seconds, runs = HEADLESS[name]
    if args.quick:
        seconds, runs = seconds / QUICK_SHORTEN, 1
    log(f"== headless {name}: {2 * side} aircraft for {seconds:g} s, {runs} runs")
    rates, summaries = [], []
    for _ in range(runs):
        summary, wall, _ = run_game(skirmish_arguments(side, seconds))
        rates.append(summary["sim_seconds"] / wall)
        summaries.append({**summary, "process_wall_seconds": wall})
    return {"sim_x_realtime": rates}, summaries


def callgrind_count(side, seconds):
    with tempfile.TemporaryDirectory(prefix="airfight-callgrind-") as out:
        summary, _, stderr = run_game(
            skirmish_arguments(side, seconds),
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}/callgrind.out"])
    collected = re.search(r"Collected : (\d+)", stderr)
    if not collected:
        fail(f"callgrind gave no instruction count:\n{stderr[-2000:]}")
    return int(collected.group(1)), summary["frames"]


def run_callgrind(names, args):
    plan = {n: CALLGRIND[n] for n in names}
    if args.quick:
        plan = {n: (side, a / QUICK_SHORTEN, b / QUICK_SHORTEN) for n, (side, a, b) in plan.items()}
    log(f"== callgrind: {', '.join(names)} ({CALLGRIND_WORKERS} at a time)")
    # The biggest first: they take longest.
    jobs = [(n, side, s) for n, (side, a, b) in sorted(plan.items(), key=lambda i: -i[1][0])
            for s in (a, b)]
    with ThreadPoolExecutor(CALLGRIND_WORKERS) as pool:
        counts = dict(zip([(n, s) for n, _, s in jobs],
                          pool.map(lambda j: callgrind_count(j[1], j[2]), jobs)))
    found, raw = {}, {}
    for n, (side, a, b) in plan.items():
        (low, low_frames), (high, high_frames) = counts[(n, a)], counts[(n, b)]
        per_frame = (high - low) / (high_frames - low_frames)
        found[f"callgrind:{n}"] = {"instructions_per_frame": [per_frame],
                                   "instructions_per_aircraft": [per_frame / (2 * side)]}
        raw[n] = {"aircraft": 2 * side, "frames": [low_frames, high_frames],
                  "instructions": [low, high], "instructions_per_frame": per_frame}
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
    table, values_of, missing = [], {}, []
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
        values_of[r["id"]] = values
        table.append({**r, "values": values, "result": judge(values, r["target"]),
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


def cells(row):
    stats = statistics_of(row)
    target = row["target"].replace("<=", "≤").replace(">=", "≥")
    return [row["label"], *map(figure, stats), row["unit"], target, row["result"]]


HEADER = ["benchmark", "median", "min", "max", "unit", "target", "result"]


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
    return "\n".join([line(HEADER), "|---|--:|--:|--:|---|---|---|"]
                     + [line(cells(r)) for r in table])


def write_csv(table, path):
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["id", *HEADER, "runs"])
        for r in table:
            stats = ["" if x != x else f"{x:.6g}" for x in statistics_of(r)]
            w.writerow([r["id"], r["label"], *stats, r["unit"], r["target"], r["result"],
                        len(r["values"])])


# --- the plot ----------------------------------------------------------------------------------

PLOT_COUNTS = [16, 100, 1000, 2000]
PLOT_LINES = [  # per aircraft or body, each a row id with the count after it
    ("per_aircraft_{}", 1),
    ("engine_{}", "n"),
    ("collide_{}", "n"),
    ("instructions_per_aircraft_{}", 1),
]


def write_plot(table, data_file, png, note):
    by_id = {r["id"]: r["values"] for r in table}
    if any(pattern.format(PLOT_COUNTS[0]) not in by_id for pattern, _ in PLOT_LINES):
        return False  # the axes are scaled by the first count's figures
    with open(data_file, "w") as f:
        f.write("# aircraft, then median min max of: skirmish frame per aircraft, engine step per "
                "body, bare Bullet collision only per body (µs), instructions per aircraft\n")
        for n in PLOT_COUNTS:
            fields = [str(n)]
            for pattern, per in PLOT_LINES:
                v = by_id.get(pattern.format(n))
                divisor = n if per == "n" else 1
                fields += [f"{x / divisor:.6g}" for x in (statistics.median(v), min(v), max(v))] \
                    if v else ["?"] * 3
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
    done = subprocess.run(["/usr/bin/python3", ROOT / "bench" / "browser_bench.py", *runs],
                          capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"bench/browser_bench.py exited with {done.returncode}:\n{done.stderr[-2000:]}")
    return {f"browser:{name}": metrics for name, metrics in json.loads(done.stdout).items()}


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
    started_load = os.getloadavg()[0]

    samples = {}
    for program in benchmark_programs():
        names = list_benchmarks(program)
        selected = [n for n in names if pick.search(f"{program}:{short_name(n)}")]
        if selected:
            samples.update(samples_of_program(program, run_program(program, names, selected,
                                                                   args, out_dir, log_dir)))
    headless_raw = {}
    for name in HEADLESS:
        if pick.search(f"headless:{name}"):
            samples[f"headless:{name}"], headless_raw[name] = run_headless(name, args)
    if headless_raw:
        (out_dir / "headless.json").write_text(json.dumps(headless_raw, indent=1))
    counted = [n for n in CALLGRIND if pick.search(f"callgrind:{n}")]
    if counted:
        found, raw = run_callgrind(counted, args)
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
