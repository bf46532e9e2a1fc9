#!/usr/bin/env python3
"""Draws the app icons (a paper plane over a disc) without any image library.

Run from this folder to regenerate app_icon-*.png, app_icon.ico and
menubar-32.png; the PNGs are committed.
"""
import math
import struct
import zlib


def png(size, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def inside_triangle(px, py, a, b, c):
    def sign(p1, p2, p3):
        return (p1[0] - p3[0]) * (p2[1] - p3[1]) - (p2[0] - p3[0]) * (p1[1] - p3[1])
    d1, d2, d3 = sign((px, py), a, b), sign((px, py), b, c), sign((px, py), c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def draw(size, monochrome=False):
    pixels = bytearray(size * size * 4)
    samples = 3
    plane = [(0.24, 0.52), (0.80, 0.24), (0.52, 0.80)]
    fold = [(0.24, 0.52), (0.80, 0.24), (0.46, 0.56)]
    for y in range(size):
        for x in range(size):
            disc = shape = folded = 0
            for sy in range(samples):
                for sx in range(samples):
                    u = (x + (sx + 0.5) / samples) / size
                    v = (y + (sy + 0.5) / samples) / size
                    if math.hypot(u - 0.5, v - 0.5) <= 0.46:
                        disc += 1
                    if inside_triangle(u, v, *plane):
                        shape += 1
                        if inside_triangle(u, v, *fold):
                            folded += 1
            n = samples * samples
            i = (y * size + x) * 4
            if monochrome:
                a = shape / n
                pixels[i:i + 4] = bytes((0, 0, 0, round(255 * a)))
                continue
            a = disc / n
            r, g, b = 0x21, 0x96, 0xF3
            s = shape / n
            f = folded / n
            r = round(r * (1 - s) + 255 * s - 30 * f)
            g = round(g * (1 - s) + 255 * s - 20 * f)
            b = round(b * (1 - s) + 255 * s - 10 * f)
            pixels[i:i + 4] = bytes((max(r, 0), max(g, 0), max(b, 0), round(255 * a)))
    return png(size, pixels)


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, blob in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    return header + entries + data


if __name__ == "__main__":
    for size, name in ((256, "app_icon-256.png"), (512, "app_icon-512.png"), (1024, "app_icon-1024..png")):
        with open(name, "wb") as f:
            f.write(draw(size))
    with open("menubar-32.png", "wb") as f:
        f.write(draw(32, monochrome=True))
    with open("app_icon.ico", "wb") as f:
        f.write(ico([(s, draw(s)) for s in (16, 32, 48, 256)]))
