#!/usr/bin/env python3
"""Draws the engine's icon, runtime/icon.png: what a packaged game's desktop entry shows when the game has no
data/icon.png of its own. A rounded dark square with an orange block and a soft highlight, computed pixel by
pixel (plain Python, PNG written with zlib), so running it again gives the same file.

    scripts/make-icon.py
"""
import math
import os
import struct
import zlib

SIZE = 128
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runtime", "icon.png")


def coverage(distance):
    """Anti-aliased inside-ness of a pixel whose centre lies at this signed distance from an edge."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded_box(x, y, left, top, right, bottom, radius):
    """Signed distance from (x, y) to a rounded rectangle (negative inside)."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(dx, 0), max(dy, 0))
    return outside + min(max(dx, dy), 0) - radius


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    back = coverage(rounded_box(px, py, 4, 4, SIZE - 4, SIZE - 4, 22))
    shade = 0.75 + 0.25 * (1 - py / SIZE)
    r, g, b = 0.10 * shade, 0.13 * shade, 0.24 * shade
    block = coverage(rounded_box(px, py, 40, 40, 88, 88, 6))
    r, g, b = r + (1.0 - r) * block, g + (0.6 - g) * block, b + (0.1 - b) * block
    glow = math.exp(-((px - 64) ** 2 + (py - 64) ** 2) / 1800.0) * 0.25 * (1 - block)
    return (min(1, r + glow), min(1, g + glow * 0.6), min(1, b + glow * 0.2), back)


def write_png(path, size, pixel_at):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows += bytes(max(0, min(255, int(round(v * 255)))) for v in pixel_at(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    write_png(OUT, SIZE, pixel)
    print("wrote", os.path.normpath(OUT))
