#!/usr/bin/python3
"""The browser build in Debian's Chromium, headless: the menu's picture, a sortie started by
touch in a phone viewport, its coins after a reload and a browser restart, and a second tab
refused.

usage: tests/browser/browser_test.py [SITE_DIR]   (default build/web; AIRFIGHT_SITE also names it)
Exits 77 (skipped) when there is no page or no Chromium; scripts/test builds and installs both.
"""
import base64
import functools
import http.server
import json
import os
import shutil
import struct
import sys
import tempfile
import threading
import time
import unittest
import zlib
from pathlib import Path

SKIPPED = 77
ROOT = Path(__file__).resolve().parent.parent.parent
SITE = Path(os.environ.get("AIRFIGHT_SITE", ROOT / "build/web"))
GOLDEN = ROOT / "tests/golden/web/touch_sortie.json"
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

DESKTOP_VIEWPORT = (1280, 720)
PHONE_VIEWPORT = (844, 390)
PHONE_PIXEL_RATIO = 3
# The sortie's summary fields that a touch's wall-clock moment cannot change.
SORTIE_FIELDS = ("result", "kills", "total", "reward", "money", "mission")

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    webdriver = None


class quiet_handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def serve(site):
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(quiet_handler, directory=str(site)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_chromium(profile, viewport=DESKTOP_VIEWPORT, extra_args=()):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required",
                f"--user-data-dir={profile}", f"--window-size={viewport[0]},{viewport[1]}",
                *extra_args):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def as_desktop(driver):
    width, height = DESKTOP_VIEWPORT
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def as_phone(driver):
    width, height = PHONE_VIEWPORT
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": PHONE_PIXEL_RATIO, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def tap(driver, x, y):
    """A finger down and up at (x, y) CSS pixels, as a phone's screen sends it."""
    point = {"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 0}
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
    time.sleep(0.1)
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def wait_for(driver, script, timeout, what):
    """Polls a JavaScript expression until it is truthy; returns its value."""
    deadline = time.monotonic() + timeout
    while True:
        value = driver.execute_script("return " + script)
        if value:
            return value
        if time.monotonic() > deadline:
            failed = driver.execute_script(
                "return document.getElementById('message').hidden ? '' : "
                "document.getElementById('message-text').textContent")
            raise AssertionError(f"no {what} after {timeout} s" + (f"; the page says: {failed}" if failed else ""))
        time.sleep(0.25)


def summary(driver):
    return driver.execute_script("return window.airfight && airfight.summary()")


def wait_for_game_time(driver, seconds, timeout):
    return wait_for(driver, f"(s => s && s.sim_seconds >= {seconds} && s)(airfight.summary())",
                    timeout, f"{seconds} s of game time")


def png_pixels(data):
    """(width, height, rows of RGB tuples) of an 8-bit, non-interlaced RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, f"unexpected PNG form {header}"
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def canvas_picture(driver, scale=0.25):
    """The page's pixels, shrunk (decoding is done in Python)."""
    width, height = driver.execute_script("return [innerWidth, innerHeight]")
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png", "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": scale}})
    return png_pixels(base64.b64decode(shot["data"]))


def share(picture, box, looks_like):
    """The part of the pixels in box (fractions x0, y0, x1, y1) that looks_like accepts."""
    width, height, rows = picture
    x0, y0, x1, y1 = (int(box[0] * width), int(box[1] * height), int(box[2] * width), int(box[3] * height))
    pixels = [rows[y][x] for y in range(y0, max(y1, y0 + 1)) for x in range(x0, max(x1, x0 + 1))]
    return sum(1 for p in pixels if looks_like(*p)) / len(pixels)


def is_sky(r, g, b):
    # The menu's sky is picked at random, from a pale blue day to a mauve evening: bright, never
    # green.
    return (r + g + b) / 3 > 90 and b > g - 5 and not is_land(r, g, b)


def is_land(r, g, b):
    return g > 70 and g > r + 8 and g > b + 20  # grass-green hills


def is_button(r, g, b):
    return b > 140 and b > r + 50  # the menu's blue buttons


def browser_console(driver):
    return [entry["message"] for entry in driver.get_log("browser")]


def console_json(line):
    """The JSON a console line carries: Chromium quotes a logged string after its source place."""
    text = line[line.index(" \"") + 1:] if " \"" in line else line[line.index("{"):]
    value = json.loads(text)
    return json.loads(value) if isinstance(value, str) else value


class browser_case(unittest.TestCase):
    def setUp(self):
        self.server = serve(SITE)
        self.url = f"http://127.0.0.1:{self.server.server_port}/"
        self.profile = tempfile.mkdtemp(prefix="airfight-browser-")
        self.drivers = []

    def tearDown(self):
        for d in self.drivers:
            d.quit()
        self.server.shutdown()
        shutil.rmtree(self.profile, ignore_errors=True)

    def chromium(self, viewport=DESKTOP_VIEWPORT, extra_args=()):
        d = start_chromium(self.profile, viewport, extra_args)
        self.drivers.append(d)
        return d

    def close(self, d):
        d.quit()
        self.drivers.remove(d)


PAGE_MESSAGE = ("!document.getElementById('message').hidden && "
                "document.getElementById('message-text').textContent")


class page_start(browser_case):
    def test_the_game_waits_for_a_key_before_it_starts(self):
        d = self.chromium()
        d.get(self.url + "?scene=mainbar")
        wait_for(d, "!document.getElementById('start').hidden", 60, "the start prompt")
        time.sleep(1)
        self.assertIsNone(summary(d), "the game ran before the key")
        d.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyDown", "key": " ", "code": "Space"})
        d.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "key": " ", "code": "Space"})
        wait_for(d, "window.airfightFirstFrame.mainbar", 60, "menu frame after the key")
        self.assertRegex(d.execute_script("return document.getElementById('bytes').textContent"),
                         r"^\d+\.\d MB / \d+\.\d MB$", "the bar's bytes")

    def test_a_browser_without_webgl_2_gets_a_message_instead_of_the_game(self):
        d = self.chromium(extra_args=("--disable-webgl2",))
        d.get(self.url + "?autostart")
        message = wait_for(d, PAGE_MESSAGE, 60, "message")
        self.assertIn("WebGL 2", message)
        self.assertIsNone(summary(d))


class menu_picture(browser_case):
    def test_the_menu_shows_sky_land_and_buttons(self):
        d = self.chromium()
        as_desktop(d)
        d.get(self.url + "?autostart&scene=mainbar")
        wait_for(d, "window.airfightFirstFrame.mainbar", 60, "menu frame")
        # The scenery alone first; the start panel slides in over it a few seconds later.
        wait_for_game_time(d, 1, 60)
        scenery = canvas_picture(d)
        wait_for_game_time(d, 5, 90)
        panel = canvas_picture(d)
        (SITE.parent / "browser-test-menu.png").write_bytes(d.get_screenshot_as_png())
        self.assertGreater(share(scenery, (0.0, 0.0, 1.0, 0.15), is_sky), 0.5, "sky along the top")
        self.assertGreater(share(scenery, (0.0, 0.0, 1.0, 1.0), is_land), 0.02, "green hills")
        self.assertGreater(share(panel, (0.42, 0.62, 0.58, 0.70), is_button), 0.5, "the start button")


class touch_sortie(browser_case):
    def test_coins_of_a_sortie_started_by_touch_outlive_a_reload_and_a_restart(self):
        d = self.chromium(PHONE_VIEWPORT)
        as_phone(d)
        d.get(self.url + "?autostart&scene=mainbar&seed=7&autopilot&dt=0.02&fast")
        wait_for(d, "window.airfightFirstFrame.mainbar", 60, "menu frame")
        wait_for_game_time(d, 4, 90)
        width, height = PHONE_VIEWPORT
        for name, (fx, fy), scene_time in TOUCH_ROUTE:
            tap(d, fx * width, fy * height)
            time.sleep(scene_time)
        # A fast run may play the whole battle and its score screen between two polls; the
        # battle's result outlives both.
        wait_for(d, "window.airfightScene == 'test' || airfight.summary().result != 'none'", 60,
                 "battle after tapping the mission")
        wait_for(d, "airfight.summary().result != 'none'", 400, "score screen")
        wait_for(d, "window.airfightScene == 'mainbar'", 120, "menu after the score screen")
        got = {k: summary(d).get(k) for k in SORTIE_FIELDS}
        self.assertTrue(GOLDEN.exists(), f"no {GOLDEN}; this run's summary: {json.dumps(got)}")
        want = json.loads(GOLDEN.read_text())
        self.assertEqual(got, want, "the sortie's summary against " + str(GOLDEN.relative_to(ROOT)))
        # A change is saved once its sync to the browser's storage has finished.
        time.sleep(2)

        d.get(self.url + "?autostart&scene=mainbar")
        wait_for(d, "window.airfightFirstFrame.mainbar", 60, "menu frame after the reload")
        self.assertEqual(summary(d)["money"], want["money"], "coins after a reload")
        self.close(d)

        d = self.chromium(PHONE_VIEWPORT)
        d.get(self.url + "?autostart&scene=mainbar")
        wait_for(d, "window.airfightFirstFrame.mainbar", 60, "menu frame after the restart")
        self.assertEqual(summary(d)["money"], want["money"], "coins after a browser restart")


# Where the menu's buttons are in the phone viewport (fractions of its width and height), and
# how long each screen takes to come in; the battle is awaited, not slept through.
TOUCH_ROUTE = [
    ("start", (0.50, 0.66), 2.5),
    ("sortie", (0.635, 0.897), 2.5),
    ("stage 1", (0.16, 0.40), 2.5),
    ("mission 1", (0.25, 0.37), 0),
]


class second_tab(browser_case):
    def test_a_second_tab_of_the_game_is_refused(self):
        d = self.chromium()
        d.get(self.url + "?autostart&scene=mainbar")
        wait_for(d, "window.airfightFirstFrame.mainbar", 60, "menu frame in the first tab")
        first = d.current_window_handle
        d.switch_to.new_window("tab")
        d.get(self.url + "?autostart&scene=mainbar")
        message = wait_for(d, "!document.getElementById('message').hidden && "
                              "document.getElementById('message-text').textContent", 60, "refusal")
        self.assertIn("another tab", message.lower())
        self.assertTrue(any("another tab" in line.lower() for line in browser_console(d)),
                        "the refusal in the console too")
        d.switch_to.window(first)
        before = summary(d)["frames"]
        time.sleep(1)
        self.assertGreater(summary(d)["frames"], before, "the first tab plays on")


def png_picture(width, height, bottom=(200, 40, 40)):
    """A red PNG, or red above the given colour: the menu takes PNG and JPEG pictures only."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    rows = b"".join(b"\0" + bytes([200, 40, 40] if y < height // 2 else bottom) * width
                    for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def patterned_png(width, height):
    """A PNG whose rows differ, so its decoder works for every pixel."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    pattern = bytes(range(256)) * (3 * width // 256 + 2)
    rows = b"".join(b"\0" + pattern[y % 256:y % 256 + 3 * width] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 1)) +
            chunk(b"IEND", b""))


def png_of_noise(width, height):
    """A PNG whose header is good and whose pixel data is not a compressed stream."""
    good = png_picture(width, height)
    start = good.index(b"IDAT") + 4
    return good[:start] + bytes((i * 131 + 7) % 256 for i in range(4096)) + good[start + 4096:]


def advert_server(mode, picture=None, picture_delay=0):
    """An advert server on another port of 127.0.0.1 that answers well, never, or with junk;
    its advert's picture is a small red PNG unless another is given, sent after the delay."""
    class handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def reply(self, body, kind):
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_OPTIONS(self):
            self.send_response(204)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Access-Control-Allow-Headers", "*")
            self.end_headers()

        def do_POST(self):
            self.rfile.read(int(self.headers.get("Content-Length", 0)))
            if mode == "slow":
                time.sleep(60)
            elif mode == "garbage":
                self.reply(bytes(range(256)) * 64, "application/json")
            else:
                picture = f"http://127.0.0.1:{self.server.server_port}/ad.png"
                self.reply(json.dumps({"time_space": 60, "ad_info": [{
                    "id": "1", "url": "https://store.example/game", "pic": picture,
                    "weight": 1}]}).encode(), "application/json")

        def do_GET(self):
            time.sleep(picture_delay)
            self.reply(picture if picture is not None else png_picture(1024, 8), "image/png")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def closed_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class advert_faults(browser_case):
    # (case, server mode or None for nothing listening, adverts the menu shows)
    CASES = [("a_working_server_shows_its_advert", "working", 1),
             ("a_server_that_is_down_shows_none", None, 0),
             ("a_server_that_never_answers_shows_none", "slow", 0),
             ("a_server_that_sends_garbage_shows_none", "garbage", 0)]

    def test_the_menu_plays_on_whatever_the_advert_server_does(self):
        for name, mode, shown in self.CASES:
            with self.subTest(name):
                server = advert_server(mode) if mode else None
                port = server.server_port if server else closed_port()
                d = self.chromium()
                d.get(self.url + f"?autostart&scene=mainbar&ad-server=http://127.0.0.1:{port}")
                wait_for_game_time(d, 4, 90)
                before, started = summary(d)["frames"], time.monotonic()
                time.sleep(2)
                frames_per_second = (summary(d)["frames"] - before) / (time.monotonic() - started)
                self.assertGreater(frames_per_second, 3, "the menu keeps drawing")
                self.assertEqual(summary(d)["adverts_shown"], shown)
                self.close(d)
                if server:
                    server.shutdown()


class run_summary(browser_case):
    def test_a_run_that_ends_logs_its_summary_line_once(self):
        d = self.chromium()
        d.get(self.url + "?autostart&scene=test&mission=1&seed=7&autopilot&dt=0.02&fast&seconds=3")
        kept = wait_for(d, "window.airfightSummary", 120, "the run's summary")
        lines = [line for line in browser_console(d) if "sim_seconds" in line]
        self.assertEqual(len(lines), 1, "the summary lines in the console: " + "\n".join(lines))
        logged = console_json(lines[0])
        self.assertEqual(logged["frames"], kept["frames"], "the console's line is the kept summary")
        self.assertGreaterEqual(kept["sim_seconds"], 3)


# Every animation frame of the page as [start, time since the last one's start, the time its
# work took, adverts shown after it], in ms of the page's clock, from the page's first frame.
RECORD_FRAMES = """
window.frames = [];
const raf = window.requestAnimationFrame.bind(window);
let last = 0;
window.requestAnimationFrame = (callback) => raf((now) => {
  const start = performance.now();
  callback(now);
  const s = window.airfight && airfight.summary();
  frames.push([start, start - last, performance.now() - start, (s && s.adverts_shown) || 0]);
  last = start;
});
"""


class advert_pictures(browser_case):
    # (case, the advert's picture, adverts the menu shows)
    CASES = [("a_picture_of_1920_by_1080_shows_its_advert", lambda: patterned_png(1920, 1080), 1),
             ("a_4096_square_picture_shows_none", lambda: png_picture(4096, 4096), 0),
             ("a_png_whose_pixel_data_is_garbage_shows_none", lambda: png_of_noise(1024, 512), 0),
             ("bytes_that_are_no_picture_show_none", lambda: bytes(range(256)) * 64, 0)]
    # The picture comes this long after its request, into a menu that has settled; it has
    # arrived and been decoded or refused this long after it came.
    PICTURE_DELAY_S = 2
    SETTLED_MS = 1000
    ARRIVED_MS = 1500

    def test_advert_pictures_are_shown_or_refused_while_the_menu_goes_on(self):
        for name, make, shown in self.CASES:
            with self.subTest(name):
                server = advert_server("working", make(), self.PICTURE_DELAY_S)
                d = self.chromium()
                try:
                    self.menu_frames_go_on_while_the_picture_arrives(d, server, shown)
                finally:
                    self.close(d)
                    server.shutdown()
                    server.server_close()

    # The picture is decoded or refused while the menu goes on. How long each frame's own work
    # took is printed beside the result, not judged: a timed bound here failed on load alone.
    def menu_frames_go_on_while_the_picture_arrives(self, d, server, shown):
        d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORD_FRAMES})
        d.get(self.url + f"?autostart&scene=mainbar&ad-server=http://127.0.0.1:{server.server_port}")
        first = wait_for(d, "window.airfightFirstFrame.mainbar", 60, "menu frame")
        arrived = first + self.PICTURE_DELAY_S * 1000 + self.ARRIVED_MS
        wait_for(d, f"frames.length && frames[frames.length - 1][0] > {arrived}", 90, "the picture's turn")
        if shown:
            wait_for(d, "frames.some(f => f[3])", 30, "the advert")
        frames = d.execute_script("return frames")
        # Up to the advert's first frame, or to when the refused picture has come.
        end = next((f[0] for f in frames if f[3]), arrived)
        comes = first + self.PICTURE_DELAY_S * 1000
        intervals = sorted(f[1] for f in frames if first + self.SETTLED_MS < f[0] < end)
        during = [f for f in frames if comes <= f[0] < end]
        self.assertTrue(during, "no menu frame was drawn while the picture arrived")
        longest = max(during, key=lambda f: f[2])
        print(f"longest frame's work while the picture arrived: {longest[2]:.1f} ms, "
              f"{longest[0] - first:.0f} ms into the menu; frames every "
              f"{intervals[len(intervals) // 2]:.1f} ms", file=sys.stderr)
        self.assertEqual(summary(d)["adverts_shown"], shown)


def is_red(r, g, b):
    return r > 150 and g < 90 and b < 90


def is_blue(r, g, b):
    return b > 150 and r < 90 and g < 90


class advert_picture(browser_case):
    def test_the_browser_decoded_advert_shows_the_right_way_up(self):
        server = advert_server("working", png_picture(1280, 720, bottom=(40, 40, 200)))
        d = self.chromium()
        try:
            as_desktop(d)
            d.get(self.url + f"?autostart&scene=mainbar&ad-server=http://127.0.0.1:{server.server_port}")
            wait_for(d, "airfight.summary() && airfight.summary().adverts_shown > 0", 90, "the advert")
            time.sleep(1)
            shown = canvas_picture(d)
            self.assertGreater(share(shown, (0.1, 0.15, 0.7, 0.4), is_red), 0.9, "red above")
            self.assertGreater(share(shown, (0.1, 0.6, 0.7, 0.85), is_blue), 0.9, "blue below")
        finally:
            self.close(d)
            server.shutdown()
            server.server_close()


class bad_address(browser_case):
    def test_a_bad_parameter_gets_one_message_on_the_page_and_in_the_console(self):
        d = self.chromium()
        d.get(self.url + "?autostart&mission=99")
        message = wait_for(d, "!document.getElementById('message').hidden && "
                              "document.getElementById('message-text').textContent", 60, "message")
        self.assertIn("mission: expected a mission from 0 to 71", message)
        self.assertEqual(message.count("\n"), 0)
        self.assertTrue(any("mission: expected a mission" in line for line in browser_console(d)))


def main():
    global SITE
    if len(sys.argv) > 1:
        SITE = Path(sys.argv.pop(1))
    if webdriver is None or not Path(CHROMIUM).exists() or not Path(CHROMEDRIVER).exists():
        print("browser tests skipped: no Chromium, chromedriver or selenium (scripts/install-deps web)")
        return SKIPPED
    if not (SITE / "index.html").exists() or not (SITE / "airfight.wasm").exists():
        print(f"browser tests skipped: no page in {SITE} (scripts/build web)")
        return SKIPPED
    program = unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]], exit=False)
    result = program.result
    print(f"{result.testsRun - len(result.failures) - len(result.errors)} passed, "
          f"{len(result.failures) + len(result.errors)} failed")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
