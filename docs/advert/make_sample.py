#!/usr/bin/python3
"""Paints docs/advert/sample.png, the picture scripts/advert-server offers by default: a poster
for a made-up sequel, with aircraft cut from docs/screenshots/aircraft.png. Needs python3-pil
(Debian); the game itself never runs this.
"""
import pathlib

from PIL import Image, ImageDraw, ImageFilter, ImageFont

HERE = pathlib.Path(__file__).resolve().parent
SHEET = HERE.parent / "screenshots" / "aircraft.png"
FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
W, H = 1024, 576
CELL_W, CELL_H = 240, 180  # one view on the contact sheet


def sky():
    img = Image.new("RGB", (W, H))
    top, bottom = (22, 30, 88), (236, 132, 78)
    px = img.load()
    for y in range(H):
        t = (y / H) ** 1.3
        c = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
        for x in range(W):
            px[x, y] = c
    d = ImageDraw.Draw(img)
    d.ellipse((700, 250, 860, 410), fill=(255, 214, 120))
    glow = img.filter(ImageFilter.GaussianBlur(30))
    img = Image.blend(img, glow, 0.5)
    d = ImageDraw.Draw(img)
    far = [(0, 430), (120, 370), (260, 420), (400, 340), (560, 410), (700, 360), (860, 420),
           (1024, 350), (1024, 576), (0, 576)]
    near = [(0, 500), (180, 440), (330, 490), (520, 430), (700, 500), (880, 450), (1024, 490),
            (1024, 576), (0, 576)]
    d.polygon(far, fill=(70, 52, 80))
    d.polygon(near, fill=(26, 22, 40))
    return img.convert("RGBA")


def aircraft(row, column, view, scale):
    """One view of one type, its sheet background keyed out."""
    sheet = Image.open(SHEET).convert("RGBA")
    x0 = column * 3 * CELL_W + view * CELL_W
    y0 = row * CELL_H + 28
    cell = sheet.crop((x0, y0, x0 + CELL_W, y0 + CELL_H - 28))
    px = cell.load()
    for y in range(cell.height):
        bg = px[2, y]
        for x in range(cell.width):
            r, g, b, _ = px[x, y]
            if abs(r - bg[0]) + abs(g - bg[1]) + abs(b - bg[2]) < 40:
                px[x, y] = (0, 0, 0, 0)
    return cell.resize((int(cell.width * scale), int(cell.height * scale)), Image.LANCZOS)


def main():
    img = sky()
    for (row, col, view, scale, at) in [(1, 1, 0, 2.2, (420, 120)), (9, 0, 0, 1.5, (90, 70)),
                                        (5, 1, 0, 1.1, (760, 40))]:
        a = aircraft(row, col, view, scale)
        img.alpha_composite(a, at)
    d = ImageDraw.Draw(img)
    title = ImageFont.truetype(FONT, 96)
    sub = ImageFont.truetype(FONT, 36)
    button = ImageFont.truetype(FONT, 34)
    d.text((62, 338), "AIRFIGHT 2", font=title, fill=(0, 0, 0, 160))
    d.text((56, 332), "AIRFIGHT 2", font=title, fill=(255, 226, 120))
    d.text((60, 446), "全新战机 · 全新战场", font=sub, fill=(245, 240, 255))
    d.rounded_rectangle((700, 470, 960, 540), radius=18, fill=(240, 90, 50))
    d.text((830, 505), "免费下载", font=button, fill=(255, 255, 255), anchor="mm")
    img.convert("RGB").save(HERE / "sample.png", optimize=True)


if __name__ == "__main__":
    main()
