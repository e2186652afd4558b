#!/usr/bin/python3
"""The browser build's figures in headless Chromium, for scripts/bench: the time from page load
to the first drawn menu frame, the bytes the page downloads (as they are and gzip-compressed, as
a static host sends them), and the battle's frame rate at 1280x720.

usage: bench/browser_bench.py [--runs N] [--battle-seconds S]   prints one JSON object:
  {"page_load": {"first_menu_frame_ms": [...]}, "download": {"megabytes": [n], "compressed_megabytes": [n]},
   "battle": {"fps": [...]}}
"""
import argparse
import gzip
import json
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "browser"))
import browser_test as page  # noqa: E402  (the tests' server and Chromium set-up)

# The battle the desktop's drawing benchmark flies, so the two frame rates compare.
BATTLE = "?autostart&scene=test&mission=29&seed=1"
BATTLE_WARM_UP = 3  # game seconds before counting frames
MB = 1e6


def fresh_browser():
    driver = page.start_chromium(tempfile.mkdtemp(prefix="airfight-bench-"))
    page.as_desktop(driver)
    return driver


def page_load(url):
    """ms from navigation start to the first frame the menu drew, and the files fetched."""
    d = fresh_browser()
    try:
        d.get(url + "?autostart&scene=mainbar")
        ms = page.wait_for(d, "window.airfightFirstFrame.mainbar", 120, "menu frame")
        names = d.execute_script(
            "return performance.getEntriesByType('resource').map(e => new URL(e.name).pathname)")
        return ms, names
    finally:
        d.quit()


def download(names):
    files = ["index.html"] + [n.lstrip("/") for n in names if (page.SITE / n.lstrip("/")).is_file()]
    plain = packed = 0
    for name in sorted(set(files)):
        data = (page.SITE / name).read_bytes()
        plain += len(data)
        packed += len(gzip.compress(data, 9))
    return plain, packed


def battle_fps(url, seconds):
    d = fresh_browser()
    try:
        d.get(url + BATTLE)
        page.wait_for_game_time(d, BATTLE_WARM_UP, 180)
        start_frames, started = page.summary(d)["frames"], time.perf_counter()
        time.sleep(seconds)
        frames = page.summary(d)["frames"] - start_frames
        return frames / (time.perf_counter() - started)
    finally:
        d.quit()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--battle-seconds", type=float, default=10)
    args = parser.parse_args()
    if page.webdriver is None or not (page.SITE / "airfight.wasm").exists():
        print("browser_bench: needs Chromium, selenium and the page (scripts/build web)", file=sys.stderr)
        return 1
    server = page.serve(page.SITE)
    url = f"http://127.0.0.1:{server.server_port}/"
    loads, names = [], []
    for _ in range(args.runs):
        ms, names = page_load(url)
        loads.append(ms)
    plain, packed = download(names)
    fps = [battle_fps(url, args.battle_seconds) for _ in range(max(1, args.runs // 2))]
    server.shutdown()
    print(json.dumps({"page_load": {"first_menu_frame_ms": loads},
                      "download": {"megabytes": [plain / MB], "compressed_megabytes": [packed / MB]},
                      "battle": {"fps": fps}}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
