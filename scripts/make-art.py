#!/usr/bin/env python3
"""Draws the game's pictures into game/data: the sprites as PNG files and the background as a JPEG file.

Everything is computed here, pixel by pixel, from shapes and a seeded random generator, so the same script
gives the same files on every machine. Plain Python only: PNG is written with zlib, the JPEG through cjpeg
(libjpeg-turbo-progs) from a PPM picture.

    scripts/make-art.py            # writes game/data/*.png and game/data/background.jpg
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "data")


# ---- Files -----------------------------------------------------------------------------------------------------

def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) floats 0..1; writes an 8-bit RGBA PNG."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes(clamp_byte(v) for v in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)


def write_jpeg(name, width, height, pixel, quality=90):
    """pixel(x, y) -> (r, g, b) floats 0..1; written as PPM and encoded by cjpeg."""
    data = bytearray(b"P6\n%d %d\n255\n" % (width, height))
    for y in range(height):
        for x in range(width):
            data += bytes(clamp_byte(v) for v in pixel(x, y))
    with tempfile.NamedTemporaryFile(suffix=".ppm") as ppm:
        ppm.write(data)
        ppm.flush()
        with open(os.path.join(OUT, name), "wb") as out:
            subprocess.run(["cjpeg", "-quality", str(quality), "-optimize", ppm.name], stdout=out, check=True)


def clamp_byte(v):
    return max(0, min(255, int(round(v * 255))))


# ---- Shapes ----------------------------------------------------------------------------------------------------

def coverage(inside, x, y, n=4):
    """The share of pixel (x, y) that inside(px, py) covers, from n x n samples."""
    hits = 0
    for i in range(n):
        for j in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hits += 1
    return hits / (n * n)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(px, py):
        cx = min(max(px, x0 + r), x1 - r)
        cy = min(max(py, y0 + r), y1 - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r and x0 <= px <= x1 and y0 <= py <= y1
    return inside


def mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


# ---- Sprites ---------------------------------------------------------------------------------------------------

def ball(x, y):
    # A bright orb: white core, cyan rim, a highlight up and to the left.
    cx = cy = 16
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / 14
    a = coverage(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= 14 * 14, x, y)
    core = mix((1, 1, 1), (0.25, 0.85, 1), smooth(d))
    h = math.hypot(x + 0.5 - 11, y + 0.5 - 10) / 5
    core = mix((1, 1, 1), core, smooth(h))
    return core + (a,)


def paddle(x, y):
    # A capsule with a vertical metal gradient and magenta caps.
    inside = rounded_rect(2, 3, 126, 29, 13)
    a = coverage(inside, x, y)
    t = (y + 0.5 - 3) / 26
    body = mix((0.75, 1, 1), (0.15, 0.55, 0.85), smooth(t * 1.6))
    body = mix(body, (0.05, 0.15, 0.35), smooth((t - 0.6) * 2.5))
    if x < 18 or x > 109:
        body = mix(body, (1, 0.3, 0.8), 0.65)
    if 6 <= y <= 7 and 14 <= x <= 113:
        body = mix(body, (1, 1, 1), 0.6)
    return body + (a,)


def brick(x, y):
    # Light grey with a bevel, tinted per row by the game (gl.Color multiplies it).
    inside = rounded_rect(1, 1, 63, 31, 4)
    a = coverage(inside, x, y)
    v = 0.82
    if y < 5 or x < 4:
        v = 1.0
    if y > 26 or x > 59:
        v = 0.55
    if 8 <= y <= 11 and 4 <= x <= 59:
        v = 0.92  # gloss band
    return (v, v, v, a)


def steel(x, y):
    inside = rounded_rect(1, 1, 63, 31, 3)
    a = coverage(inside, x, y)
    stripe = 0.5 + 0.12 * math.sin((x + y * 0.6) * 0.45)
    v = stripe
    if y < 4 or x < 3:
        v = 0.85
    if y > 27 or x > 60:
        v = 0.3
    for rx, ry in ((7, 7), (56, 7), (7, 24), (56, 24)):
        d = math.hypot(x + 0.5 - rx, y + 0.5 - ry)
        if d < 2.6:
            v = 0.95 - d * 0.2
    return (v * 0.92, v * 0.95, v, a)


def crack(x, y):
    # Dark cracks over a strong brick that has taken a hit.
    lines = [((12, 0), (26, 14)), ((26, 14), (22, 31)), ((26, 14), (44, 18)), ((44, 18), (52, 31)),
             ((44, 18), (50, 4))]
    best = 9.0
    for (x0, y0), (x1, y1) in lines:
        px, py = x + 0.5, y + 0.5
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)))
    a = 0.85 * (1 - smooth(best / 1.4))
    return (0.05, 0.02, 0.08, a)


def halo(x, y):
    d = math.hypot(x + 0.5 - 32, y + 0.5 - 32) / 32
    a = math.exp(-d * d * 5) * (1 - smooth((d - 0.85) / 0.15))
    return (1, 1, 1, a)


def heart(x, y):
    def inside(px, py):
        u, v = (px - 12) / 10, (12 - py) / 10 + 0.25
        return (u * u + v * v - 1) ** 3 - u * u * v * v * v <= 0
    a = coverage(inside, x, y)
    shade = mix((1, 0.55, 0.6), (0.85, 0.1, 0.25), smooth((y - 4) / 16))
    return shade + (a,)


def capsule(colour, symbol):
    inside = rounded_rect(1, 2, 47, 22, 10)

    def pixel(x, y):
        a = coverage(inside, x, y)
        t = (y + 0.5 - 2) / 20
        body = mix(mix((1, 1, 1), colour, 0.45), colour, smooth(t * 2))
        body = mix(body, tuple(c * 0.5 for c in colour), smooth((t - 0.6) * 2.5))
        if symbol(x + 0.5, y + 0.5):
            body = (1, 1, 1)
        return body + (a,)
    return pixel


def symbol_wide(px, py):
    # <-> : an arrow pointing both ways.
    if 11 <= py <= 13 and 12 <= px <= 36:
        return True
    for tip, sign in ((10, 1), (38, -1)):
        dx = (px - tip) * sign
        if 0 <= dx <= 6 and abs(py - 12) <= dx * 0.9 + 0.3 and abs(py - 12) >= dx * 0.9 - 2.2:
            return True
    return False


def symbol_multi(px, py):
    return any(math.hypot(px - cx, py - 12) <= 3.2 for cx in (15, 24, 33))


def symbol_life(px, py):
    u, v = (px - 24) / 6.5, (12 - py) / 6.5 + 0.25
    return (u * u + v * v - 1) ** 3 - u * u * v * v * v <= 0


# ---- Background ------------------------------------------------------------------------------------------------

def background_pixel_function():
    rng = random.Random(1977)
    gw, gh = 17, 13
    grid = [[rng.random() for _ in range(gw + 1)] for _ in range(gh + 1)]
    fine = [[rng.random() for _ in range(4 * gw + 1)] for _ in range(4 * gh + 1)]

    def noise(table, cell, x, y):
        gx, gy = x / cell, y / cell
        ix, iy = int(gx), int(gy)
        fx, fy = smooth(gx - ix), smooth(gy - iy)
        a = table[iy][ix] + (table[iy][ix + 1] - table[iy][ix]) * fx
        b = table[iy + 1][ix] + (table[iy + 1][ix + 1] - table[iy + 1][ix]) * fx
        return a + (b - a) * fy

    blobs = [(260, 220, 230, (0.35, 0.1, 0.45)), (780, 520, 280, (0.05, 0.3, 0.4)),
             (620, 140, 160, (0.25, 0.08, 0.3)), (150, 620, 200, (0.05, 0.2, 0.35))]
    stars = {}
    for _ in range(420):
        sx, sy = rng.randrange(1024), rng.randrange(768)
        b = rng.random() ** 3 * 0.8 + 0.2
        stars[(sx, sy)] = max(stars.get((sx, sy), 0), b)
        if b > 0.75:
            for ox, oy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                stars[(sx + ox, sy + oy)] = max(stars.get((sx + ox, sy + oy), 0), b * 0.35)

    def pixel(x, y):
        t = y / 767
        c = mix((0.03, 0.04, 0.12), (0.08, 0.03, 0.14), t)
        n = noise(grid, 64, x, y) * 0.7 + noise(fine, 16, x, y) * 0.3
        for bx, by, r, col in blobs:
            d2 = ((x - bx) ** 2 + (y - by) ** 2) / (r * r)
            if d2 < 4:
                w = math.exp(-d2 * 1.5) * (0.4 + 0.9 * n)
                c = tuple(p + q * w for p, q in zip(c, col))
        # A faint grid that fades towards the top.
        if x % 64 == 0 or y % 64 == 0:
            c = tuple(p + 0.035 * (0.3 + t) for p in c)
        s = stars.get((x, y))
        if s:
            c = tuple(p + s for p in c)
        return c
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png("ball.png", 32, 32, ball)
    write_png("paddle.png", 128, 32, paddle)
    write_png("brick.png", 64, 32, brick)
    write_png("steel.png", 64, 32, steel)
    write_png("crack.png", 64, 32, crack)
    write_png("halo.png", 64, 64, halo)
    write_png("heart.png", 24, 24, heart)
    write_png("cap_wide.png", 48, 24, capsule((0.2, 0.6, 1.0), symbol_wide))
    write_png("cap_multi.png", 48, 24, capsule((1.0, 0.7, 0.15), symbol_multi))
    write_png("cap_life.png", 48, 24, capsule((1.0, 0.25, 0.45), symbol_life))
    write_jpeg("background.jpg", 1024, 768, background_pixel_function())
    print("art written to", os.path.normpath(OUT))


if __name__ == "__main__":
    sys.exit(main())
