#!/usr/bin/env python3
"""Writes every picture and sound the game reads.

Pictures go to Data/Base, Data/Game and Data/Console as uncompressed 24-bit
BMP files whose transparent pixels are exactly magenta (0xFF00FF); sounds go
to resources/sounds/<NAME>.wav as PCM at 22050 samples per second. Output is
deterministic: every random choice comes from a generator with a fixed seed.

Usage: tools/make_assets.py [--pictures] [--sounds]   (both when neither given)
The round-end voice lines use espeak-ng and sox when they are installed and
fall back to synthesised cheers without them.
"""

import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import tempfile
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATE = 22050

# ---------------------------------------------------------------------------
# Pictures: a tiny raster with None as the transparent colour.
# ---------------------------------------------------------------------------

MAGENTA = (255, 0, 255)


class Img:
    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        self.p = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.p[y][x] = c

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.p[y][x]
        return None

    def fill(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, c)

    def frame(self, x, y, w, h, c):
        for xx in range(x, x + w):
            self.set(xx, y, c)
            self.set(xx, y + h - 1, c)
        for yy in range(y, y + h):
            self.set(x, yy, c)
            self.set(x + w - 1, yy, c)

    def line(self, x0, y0, x1, y1, c):
        x0, y0, x1, y1 = int(x0), int(y0), int(x1), int(y1)
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def art(self, x, y, rows, pal):
        """Paints character art: each character a palette key, '.' clear."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch != '.' and ch != ' ':
                    self.set(x + i, y + j, pal[ch])

    def blit(self, src, x, y):
        for j in range(src.h):
            for i in range(src.w):
                c = src.p[j][i]
                if c is not None:
                    self.set(x + i, y + j, c)

    def mirrored(self):
        out = Img(self.w, self.h)
        out.p = [list(reversed(row)) for row in self.p]
        return out

    def crop(self, x, y, w, h):
        out = Img(w, h)
        for j in range(h):
            for i in range(w):
                out.p[j][i] = self.get(x + i, y + j)
        return out

    def scaled(self, k):
        out = Img(self.w * k, self.h * k)
        for y in range(out.h):
            src = self.p[y // k]
            out.p[y] = [src[x // k] for x in range(out.w)]
        return out

    def map(self, fn):
        out = Img(self.w, self.h)
        out.p = [[(fn(c) if c is not None else None) for c in row] for row in self.p]
        return out

    def outlined(self, c, diagonal=False):
        """Adds a one-pixel outline of colour c around the opaque pixels."""
        out = Img(self.w, self.h)
        out.p = [row[:] for row in self.p]
        nb = [(1, 0), (-1, 0), (0, 1), (0, -1)]
        if diagonal:
            nb += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
        for y in range(self.h):
            for x in range(self.w):
                if self.p[y][x] is None and any(self.get(x + a, y + b) is not None for a, b in nb):
                    out.p[y][x] = c
        return out


def art_img(rows, pal):
    h = len(rows)
    w = max(len(r) for r in rows)
    for r in rows:
        assert len(r) == w, ("ragged art row", r, w)
    img = Img(w, h)
    img.art(0, 0, rows, pal)
    return img


def clamp8(v):
    return 0 if v < 0 else 255 if v > 255 else int(v)


def mix(a, b, t):
    return tuple(clamp8(a[i] + (b[i] - a[i]) * t) for i in range(3))


def shade(c, k):
    return tuple(clamp8(v * k) for v in c)


def write_bmp(rel, img):
    """Writes img as an uncompressed bottom-up 24-bit BMP; None becomes magenta."""
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    stride = (img.w * 3 + 3) & ~3
    pad = b"\0" * (stride - img.w * 3)
    rows = []
    for y in range(img.h - 1, -1, -1):
        row = bytearray()
        for c in img.p[y]:
            r, g, b = MAGENTA if c is None else c
            if (r, g, b) == MAGENTA and c is not None:
                b = 254  # an opaque pixel must never turn transparent by accident
            row += bytes((b, g, r))
        rows.append(bytes(row) + pad)
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, img.w, img.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)
    WRITTEN.append(rel)


WRITTEN = []

# ---------------------------------------------------------------------------
# The 7x9 console font: caps 6x7 with two-pixel stems, descenders in rows 7-8.
# ---------------------------------------------------------------------------

GLYPHS = {
    'A': ["..##..", ".####.", "##..##", "##..##", "######", "##..##", "##..##"],
    'B': ["#####.", "##..##", "##..##", "#####.", "##..##", "##..##", "#####."],
    'C': [".####.", "##..##", "##....", "##....", "##....", "##..##", ".####."],
    'D': ["####..", "##.##.", "##..##", "##..##", "##..##", "##.##.", "####.."],
    'E': ["######", "##....", "##....", "#####.", "##....", "##....", "######"],
    'F': ["######", "##....", "##....", "#####.", "##....", "##....", "##...."],
    'G': [".####.", "##..##", "##....", "##.###", "##..##", "##..##", ".#####"],
    'H': ["##..##", "##..##", "##..##", "######", "##..##", "##..##", "##..##"],
    'I': [".####.", "..##..", "..##..", "..##..", "..##..", "..##..", ".####."],
    'J': ["..####", "....##", "....##", "....##", "##..##", "##..##", ".####."],
    'K': ["##..##", "##.##.", "####..", "###...", "####..", "##.##.", "##..##"],
    'L': ["##....", "##....", "##....", "##....", "##....", "##....", "######"],
    'M': ["##...##", "###.###", "#######", "##.#.##", "##...##", "##...##", "##...##"],
    'N': ["##..##", "###.##", "######", "##.###", "##..##", "##..##", "##..##"],
    'O': [".####.", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    'P': ["#####.", "##..##", "##..##", "#####.", "##....", "##....", "##...."],
    'Q': [".####.", "##..##", "##..##", "##..##", "##.###", "##.##.", ".##.##"],
    'R': ["#####.", "##..##", "##..##", "#####.", "####..", "##.##.", "##..##"],
    'S': [".####.", "##..##", "##....", ".####.", "....##", "##..##", ".####."],
    'T': ["######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."],
    'U': ["##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    'V': ["##..##", "##..##", "##..##", "##..##", "##..##", ".####.", "..##.."],
    'W': ["##...##", "##...##", "##...##", "##.#.##", "#######", "###.###", "##...##"],
    'X': ["##..##", "##..##", ".####.", "..##..", ".####.", "##..##", "##..##"],
    'Y': ["##..##", "##..##", "##..##", ".####.", "..##..", "..##..", "..##.."],
    'Z': ["######", "....##", "...##.", "..##..", ".##...", "##....", "######"],
    '0': [".####.", "##..##", "##.###", "######", "###.##", "##..##", ".####."],
    '1': ["..##..", ".###..", "..##..", "..##..", "..##..", "..##..", ".####."],
    '2': [".####.", "##..##", "....##", "...##.", "..##..", ".##...", "######"],
    '3': [".####.", "##..##", "....##", "..###.", "....##", "##..##", ".####."],
    '4': ["...##.", "..###.", ".####.", "##.##.", "######", "...##.", "...##."],
    '5': ["######", "##....", "#####.", "....##", "....##", "##..##", ".####."],
    '6': ["..###.", ".##...", "##....", "#####.", "##..##", "##..##", ".####."],
    '7': ["######", "....##", "...##.", "..##..", "..##..", "..##..", "..##.."],
    '8': [".####.", "##..##", "##..##", ".####.", "##..##", "##..##", ".####."],
    '9': [".####.", "##..##", "##..##", ".#####", "....##", "...##.", ".###.."],
    '!': ["..##..", "..##..", "..##..", "..##..", "..##..", "......", "..##.."],
    '"': ["##.##.", "##.##.", "#..#.."],
    '#': [".##.##", "######", ".##.##", ".##.##", ".##.##", "######", ".##.##"],
    '$': ["..##..", ".#####", "##.#..", ".####.", "..#.##", "#####.", "..##.."],
    '%': ["##...#", "##..##", "...##.", "..##..", ".##...", "##..##", "#...##"],
    '&': [".###..", "##.##.", "##.##.", ".###..", "##.###", "##.##.", ".##.##"],
    "'": ["..##..", "..##..", ".##..."],
    '(': ["...##.", "..##..", ".##...", ".##...", ".##...", "..##..", "...##."],
    ')': [".##...", "..##..", "...##.", "...##.", "...##.", "..##..", ".##..."],
    '*': ["......", "##..##", ".####.", "######", ".####.", "##..##", "......"],
    '+': ["......", "..##..", "..##..", "######", "..##..", "..##..", "......"],
    ',': ["......", "......", "......", "......", "......", "..##..", "..##..", ".##..."],
    '-': ["......", "......", "......", "######", "......", "......", "......"],
    '.': ["......", "......", "......", "......", "......", "..##..", "..##.."],
    '/': ["....##", "....##", "...##.", "..##..", ".##...", "##....", "##...."],
    ':': ["......", "..##..", "..##..", "......", "..##..", "..##..", "......"],
    ';': ["......", "..##..", "..##..", "......", "..##..", "..##..", ".##..."],
    '<': ["...##.", "..##..", ".##...", "##....", ".##...", "..##..", "...##."],
    '=': ["......", "......", "######", "......", "######", "......", "......"],
    '>': [".##...", "..##..", "...##.", "....##", "...##.", "..##..", ".##..."],
    '?': [".####.", "##..##", "....##", "...##.", "..##..", "......", "..##.."],
    '@': [".####.", "##..##", "##.###", "##.###", "##.##.", "##....", ".####."],
    '[': [".####.", ".##...", ".##...", ".##...", ".##...", ".##...", ".####."],
    '\\': ["##....", "##....", ".##...", "..##..", "...##.", "....##", "....##"],
    ']': [".####.", "...##.", "...##.", "...##.", "...##.", "...##.", ".####."],
    '^': ["..##..", ".####.", "##..##"],
    '_': ["......", "......", "......", "......", "......", "......", "......", "......", "######"],
    '`': [".##...", "..##.."],
    '{': ["...##.", "..##..", "..##..", ".##...", "..##..", "..##..", "...##."],
    '|': ["..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."],
    '}': [".##...", "..##..", "..##..", "...##.", "..##..", "..##..", ".##..."],
    '~': ["......", "......", ".###.#", "#.###.", "......"],
    'a': ["", "", ".####.", "....##", ".#####", "##..##", ".#####"],
    'b': ["##....", "##....", "#####.", "##..##", "##..##", "##..##", "#####."],
    'c': ["", "", ".####.", "##....", "##....", "##....", ".####."],
    'd': ["....##", "....##", ".#####", "##..##", "##..##", "##..##", ".#####"],
    'e': ["", "", ".####.", "##..##", "######", "##....", ".####."],
    'f': ["..###.", ".##...", "#####.", ".##...", ".##...", ".##...", ".##..."],
    'g': ["", "", ".#####", "##..##", "##..##", "##..##", ".#####", "....##", ".####."],
    'h': ["##....", "##....", "#####.", "##..##", "##..##", "##..##", "##..##"],
    'i': ["..##..", "......", ".###..", "..##..", "..##..", "..##..", ".####."],
    'j': ["....##", "......", "...###", "....##", "....##", "....##", "....##", "##..##", ".####."],
    'k': ["##....", "##....", "##..##", "##.##.", "####..", "##.##.", "##..##"],
    'l': [".###..", "..##..", "..##..", "..##..", "..##..", "..##..", ".####."],
    'm': ["", "", "##.##..", "#######", "##.#.##", "##.#.##", "##...##"],
    'n': ["", "", "#####.", "##..##", "##..##", "##..##", "##..##"],
    'o': ["", "", ".####.", "##..##", "##..##", "##..##", ".####."],
    'p': ["", "", "#####.", "##..##", "##..##", "##..##", "#####.", "##....", "##...."],
    'q': ["", "", ".#####", "##..##", "##..##", "##..##", ".#####", "....##", "....##"],
    'r': ["", "", "##.##.", "###.##", "##....", "##....", "##...."],
    's': ["", "", ".#####", "##....", ".####.", "....##", "#####."],
    't': [".##...", ".##...", "#####.", ".##...", ".##...", ".##.##", "..###."],
    'u': ["", "", "##..##", "##..##", "##..##", "##..##", ".#####"],
    'v': ["", "", "##..##", "##..##", "##..##", ".####.", "..##.."],
    'w': ["", "", "##...##", "##.#.##", "##.#.##", "#######", ".##.##."],
    'x': ["", "", "##..##", ".####.", "..##..", ".####.", "##..##"],
    'y': ["", "", "##..##", "##..##", "##..##", "##..##", ".#####", "....##", ".####."],
    'z': ["", "", "######", "...##.", "..##..", ".##...", "######"],
}


def glyph_img(ch, colour=(0, 0, 0)):
    """The 7x9 cell of one character, ink in the given colour."""
    img = Img(7, 9)
    rows = GLYPHS.get(ch)
    if rows:
        for y, row in enumerate(rows):
            for x, c in enumerate(row):
                if c == '#':
                    img.set(x, y, colour)
    return img


def draw_text(img, x, y, text, colour, scale=1):
    for i, ch in enumerate(text):
        g = glyph_img(ch, colour)
        if scale != 1:
            g = g.scaled(scale)
        img.blit(g, x + i * 8 * scale, y)


def text_width(text, scale=1):
    return (len(text) * 8 - 1) * scale


def make_font():
    img = Img(896, 9)
    for code in range(33, 127):
        img.blit(glyph_img(chr(code)), 7 * code, 0)
    write_bmp("Data/Console/Font.bmp", img)


# ---------------------------------------------------------------------------
# The soldier and everything worn or carried.
# ---------------------------------------------------------------------------

PAL = {
    'K': (26, 28, 20),      # outline
    'D': (58, 66, 34),      # olive, dark
    'O': (84, 96, 48),      # olive
    'o': (108, 122, 64),    # olive, lit
    'l': (140, 154, 88),    # olive highlight
    'P': (70, 74, 46),      # trousers
    'p': (96, 100, 62),     # trousers, lit
    'B': (44, 34, 26),      # boots
    'b': (92, 70, 44),      # belt
    'k': (200, 176, 90),    # buckle / brass
    'S': (236, 184, 138),   # skin
    's': (196, 138, 96),    # skin, shade
    'W': (250, 250, 244),   # eye white
    'E': (20, 20, 24),      # pupil
    'H': (86, 56, 34),      # hair
    'M': (150, 80, 70),     # mouth
    'G': (64, 66, 72),      # gun metal
    'g': (110, 114, 122),   # gun metal, lit
    'w': (128, 82, 44),     # wood
    'x': (168, 116, 64),    # wood, lit
    'T': (150, 140, 110),   # armour plate
    't': (186, 176, 140),   # armour, lit
    'u': (106, 98, 76),     # armour, dark
    'R': (214, 40, 28),     # red
    'r': (150, 20, 16),     # dark red
    'Y': (255, 214, 64),    # yellow
    'y': (255, 150, 30),    # orange
    'F': (255, 250, 200),   # flame core
    'C': (96, 150, 200),    # glass
    'c': (180, 220, 250),   # glass, lit
}

TORSO_STAND = [
    "..KKKKKK..",
    ".KollllOK.",
    "KoolllloOK",
    "KoOllllODK",
    "KoOllllODK",
    "KoOolloODK",
    "KoOolloODK",
    "KKbbkkbbKK",
    ".KPppppPK.",
    ".KPpPPpPK.",
    ".KPpKKpPK.",
    ".KPpKKpPK.",
    ".KPpKKpPK.",
    ".KPPKKPPK.",
    ".KBBKKBBK.",
    "KBBBKKBBBK",
]

# Running, facing left: the chest and toes point to the left.
RUN_UPPER = [
    "...KKKKK..",
    "..KollOOK.",
    ".KollOOODK",
    ".KolllOODK",
    ".KollOOODK",
    ".KoolOODK.",
    ".KoolOODK.",
    "..KbkbbbK.",
]

RUN_LEGS = [
    [   # stride: front leg reaching left, back leg pushing off right
        "..KPpPPPK.",
        ".KPpKKPPK.",
        "KPpK..KPPK",
        "KPK....KPK",
        "KPK....KPK",
        "KBK....KBK",
        "BBK.....KB",
        "KK......KK",
    ],
    [   # passing: one knee up in front, the other leg under the body
        "..KPpPPPK.",
        ".KPpPPPPK.",
        "KPpKKPPK..",
        "KPK.KPPK..",
        "KBK.KPPK..",
        "KK..KPK...",
        "...KBBK...",
        "..KKKKK...",
    ],
    [   # stride, the other way round
        "..KPpPPPK.",
        "..KPKpPPK.",
        ".KPK.KpPK.",
        ".KPK..KPK.",
        "KPK...KPK.",
        "KBK...KBK.",
        "KBBK..KBBK",
        "KKKK..KKKK",
    ],
]

JET_LEGS = [  # legs trailing while flying, facing left; flame under the pack
    "..KPpPPPK.",
    "..KPpPPK..",
    "..KPpPK.Y.",
    "...KPPK.yY",
    "...KPK.YFy",
    "...KBK.yFY",
    "..KBBK..y.",
    "..KKK...y.",
]


def soldier_torso_frames():
    stand = art_img(TORSO_STAND, PAL)
    run = [art_img(RUN_UPPER + legs, PAL) for legs in RUN_LEGS]
    jet = art_img(RUN_UPPER + JET_LEGS, PAL)
    return stand, run, jet


HEAD = [
    ".KKKKKK.",
    "KHHHHHHK",
    "KHSSSSHK",
    "KSEWSEWK",
    "KSSSSSsK",
    "KSSMMSsK",
    ".KSSSsK.",
    "..KKKK..",
]

HELMET = [
    "..KKKKKK..",
    ".KoollOOK.",
    "KoolllOOOK",
    "KKKKKKKKKK",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
]

ARMOUR = [
    "KKKKKK",
    "KtTTuK",
    "KtTTuK",
    "KTkTuK",
    "KuuuuK",
    "KtTTuK",
    "KTTTuK",
    "KuuuuK",
    "KtTTuK",
    "KTTTuK",
    "KTTuuK",
    "KKKKKK",
]

JETPACK = [
    ".KKK.",
    "KgGGK",
    "KgGGK",
    "KRrRK",
    "KgGGK",
    "KgGGK",
    ".KGK.",
    ".KKK.",
]

# Guns facing left (muzzle at x = 0); x = 4 of the picture is the soldier's
# left edge. Row 2 is the muzzle height 4 above the soldier's centre, row 3
# height 3, row 4 height 2. The hands ('S') hold grip and fore-end.
GUNS = {
    'Pistol': [
        "................",
        ".KKKKKK.........",
        "KggggGGK........",
        "KKKKGGSSKKK.....",
        "...KwKSSOOOK....",
        "...KwKKKKKKK....",
        "...KKK..........",
        "................",
    ],
    'ARifle': [
        "................",
        ".K..............",
        "KgKKKKKKKK......",
        "KGGGxxwGGGKKKKK.",
        ".KKKSSKGGGwxxwwK",
        "...KSSKGKSSKKwwK",
        "......KGKSSK.KKK",
        ".....KGK........",
    ],
    'Rifle': [
        "......KKKKKK....",
        "......KcCGGK....",
        "KKKKKKKKKKKKKKK.",
        "KgggggggGGGxxwwK",
        ".KKKKKKSSKGKwwwK",
        "......KSSKSSKKwK",
        ".......KKKSSK.KK",
        "..........KK....",
    ],
    'GLaunch': [
        "KKKKKKKK........",
        "KGgggggGKKKKK...",
        "KGgllggGGGxxwK..",
        "KGgggggGGGwwwwK.",
        "KKKKSSKKGKSSwwwK",
        "....SSKwKKSSKKwK",
        "......KwK.KK..KK",
        "......KKK.......",
    ],
    'Uzi': [
        "................",
        "................",
        "...KKKKKKKK.KKK.",
        "KKKGggggggGKK.K.",
        "KGgGGGGGGGGKKKK.",
        "KKKKKKSSGKK.....",
        "......SSGK......",
        "......KKKK......",
    ],
    'Barrage': [
        "KKKKKKKKKKKKK...",
        "KDKRrOooooOOOK..",
        "KDKrrOolllooOOK.",
        "KDKRrOooooooOOK.",
        "KDKrrOOOOOOODDK.",
        "KKKKKKKKSSKKKK..",
        "....SS..SSK.....",
        "........KKK.....",
    ],
}


def make_soldier():
    stand, run, jet = soldier_torso_frames()
    write_bmp("Data/Game/Torso.bmp", stand)
    strip = Img(30, 16)
    for i, f in enumerate(run):
        strip.blit(f, 10 * i, 0)
    write_bmp("Data/Game/LTorso.bmp", strip)
    rstrip = Img(30, 16)
    for i, f in enumerate(run):
        rstrip.blit(f.mirrored(), 10 * i, 0)
    write_bmp("Data/Game/RTorso.bmp", rstrip)
    write_bmp("Data/Game/JLTorso.bmp", jet)
    write_bmp("Data/Game/JRTorso.bmp", jet.mirrored())
    write_bmp("Data/Game/Head.bmp", art_img(HEAD, PAL))
    write_bmp("Data/Game/Helmet.bmp", art_img(HELMET, PAL))
    write_bmp("Data/Game/Armour.bmp", art_img(ARMOUR, PAL))
    write_bmp("Data/Game/Jetpack.bmp", art_img(JETPACK, PAL))
    for name, rows in GUNS.items():
        left = art_img(rows, PAL)
        write_bmp("Data/Game/L%s.bmp" % name, left)
        write_bmp("Data/Game/R%s.bmp" % name, left.mirrored())


# ---------------------------------------------------------------------------
# Small game pictures.
# ---------------------------------------------------------------------------

def make_small_pictures():
    write_bmp("Data/Game/Spark.bmp", art_img([".y.", "yYy", ".y."], PAL))
    write_bmp("Data/Game/Laser.bmp", art_img([".r.", "rRr", ".r."], PAL))
    write_bmp("Data/Game/Aimer.bmp", art_img([
        "...r...",
        "...R...",
        ".......",
        "rR.R.Rr",
        ".......",
        "...R...",
        "...r...",
    ], PAL))
    write_bmp("Data/Game/Bullet.bmp", art_img([".K.", "KYK", ".K."], PAL))
    write_bmp("Data/Game/Grenade.bmp", art_img([
        ".KKKK.",
        "KolOOK",
        "KoOOOK",
        "KOOODK",
        "KOODDK",
        ".KKKK.",
    ], PAL))
    write_bmp("Data/Game/Rocket.bmp", art_img([
        ".KKK.",
        "KRrrK",
        "KrYrK",
        "KRrrK",
        ".KKK.",
    ], PAL))
    write_bmp("Data/Game/Holder.bmp", art_img([
        "...KK...",
        "...gK...",
        "...gK...",
        "...gK...",
        "...gK...",
        "..KgGK..",
        "..KgGK..",
        ".KKKKKK.",
        "KggggGGK",
        "KKKKKKKK",
    ], PAL))
    write_bmp("Data/Game/Arrow.bmp", art_img([
        "................",
        "....KKKKKKKK....",
        "....KYYYYYyK....",
        "....KYYYYYyK....",
        "....KYYYYYyK....",
        "....KYYYYYyK....",
        "KKKKKYYYYYyKKKKK",
        ".KYYYYYYYYYYYyK.",
        "..KYYYYYYYYYyK..",
        "...KYYYYYYYyK...",
        "....KYYYYYyK....",
        ".....KYYYyK.....",
        "......KYyK......",
        ".......KK.......",
        "................",
        "................",
    ], PAL))
    spawn = Img(16, 16)
    green, dark = (40, 170, 70), (10, 70, 30)
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7.5)
            if 5.6 <= d <= 7.4:
                spawn.set(x, y, green if d < 6.8 else dark)
    spawn.fill(7, 2, 2, 12, green)
    spawn.fill(2, 7, 12, 2, green)
    spawn.fill(6, 6, 4, 4, dark)
    write_bmp("Data/Game/Spawn.bmp", spawn)


def make_explosion_img(rnd, n):
        img = Img(32, 32)
        blobs = [(16 + rnd.uniform(-4, 4), 16 + rnd.uniform(-4, 4), rnd.uniform(5, 9)) for _ in range(6)]
        for y in range(32):
            for x in range(32):
                v = 0.0
                for bx, by, br in blobs:
                    v += br * br / ((x - bx) ** 2 + (y - by) ** 2 + 1.0)
                v += rnd.uniform(-0.3, 0.3)
                if v > 4.5:
                    img.set(x, y, (255, 250, 210))
                elif v > 3.0:
                    img.set(x, y, (255, 220, 80))
                elif v > 2.0:
                    img.set(x, y, (255, 150, 30))
                elif v > 1.4:
                    img.set(x, y, (210, 70, 20))
                elif v > 1.0:
                    img.set(x, y, (90, 40, 30))
        return img


def make_effects():
    rnd = random.Random(7)
    for n in range(3):
        write_bmp("Data/Game/Explosion%d.bmp" % (n + 1), make_explosion_img(rnd, n))
    for n in range(3):
        img = Img(16, 16)
        blobs = [(8 + rnd.uniform(-3, 3), 8 + rnd.uniform(-3, 3), rnd.uniform(2.5, 4.5)) for _ in range(4)]
        for y in range(16):
            for x in range(16):
                v = sum(br * br / ((x - bx) ** 2 + (y - by) ** 2 + 1.0) for bx, by, br in blobs)
                if v > 3.0:
                    img.set(x, y, (170, 170, 166))
                elif v > 1.8:
                    img.set(x, y, (130, 130, 128))
                elif v > 1.2:
                    img.set(x, y, (96, 96, 96))
        write_bmp("Data/Game/Smoke%d.bmp" % (n + 1), img)
    bigs = [
        ["..KK..", ".KRRK.", "KRrRSK", "KrRRrK", ".KrrK.", "..KK.."],
        [".KKK..", "KRRsK.", "KRrRRK", ".KrRrK", "..KrK.", "...K.."],
        ["KK....", "KRK.K.", ".KRKRK", ".KRRrK", "..KrRK", "...KK."],
    ]
    for i, rows in enumerate(bigs):
        write_bmp("Data/Game/BigFrag%d.bmp" % (i + 1), art_img(rows, PAL))
    smalls = [
        [".KK.", "KRrK", "KrRK", ".KK."],
        ["KK..", "KRK.", ".KrK", "..KK"],
        [".K..", "KRK.", "KRrK", ".KK."],
    ]
    for i, rows in enumerate(smalls):
        write_bmp("Data/Game/SmallFrag%d.bmp" % (i + 1), art_img(rows, PAL))


def make_flags():
    cloth = (250, 200, 40)
    cloth_dark = (200, 140, 20)
    pole = (90, 70, 50)
    outline = PAL['K']
    strip = Img(40, 14)
    for f in range(4):
        fr = Img(10, 14)
        for y in range(14):
            fr.set(0, y, pole)
        fr.set(0, 0, outline)
        for x in range(1, 10):
            wave_y = int(round(1.2 * math.sin((x * 0.9) - f * math.pi / 2)))
            top = 1 + wave_y + (x // 5)
            for y in range(top, top + 6 - (x // 4)):
                c = cloth if (x + f) % 4 < 2 else cloth_dark
                fr.set(x, y, c)
        fr = fr.outlined(outline)
        for y in range(14):
            fr.set(0, y, pole)
        strip.blit(fr, 10 * f, 0)
    write_bmp("Data/Game/RFlag.bmp", strip)
    mirrored = Img(40, 14)
    for f in range(4):
        mirrored.blit(strip.crop(10 * f, 0, 10, 14).mirrored(), 10 * f, 0)
    write_bmp("Data/Game/LFlag.bmp", mirrored)


def make_drag():
    img = Img(32, 32)
    c, d = (30, 110, 230), (10, 30, 80)
    for (ox, oy, sx, sy) in ((0, 0, 1, 1), (31, 0, -1, 1), (0, 31, 1, -1), (31, 31, -1, -1)):
        for i in range(10):
            for t in range(3):
                img.set(ox + sx * i, oy + sy * t, d if t == 2 or i == 9 else c)
                img.set(ox + sx * t, oy + sy * i, d if t == 2 or i == 9 else c)
    write_bmp("Data/Game/Drag.bmp", img)


def make_frags():
    skull = [
        "................",
        ".....KKKKKK.....",
        "...KKWWWWWWKK...",
        "..KWWWWWWWWWWK..",
        "..KWWWWWWWWWWK..",
        ".KWWWWWWWWWWWWK.",
        ".KWKKKWWWWKKKWK.",
        ".KWKKKKWWKKKKWK.",
        ".KWKKKWWWWKKKWK.",
        "..KWWWWKKWWWWK..",
        "...KWWWKKWWWK...",
        "....KWWWWWWK....",
        "....KWKWKWKK....",
        "....KWKWKWK.....",
        ".....KKKKK......",
        "................",
    ]
    pal = dict(PAL)
    pal['W'] = (236, 226, 200)
    write_bmp("Data/Game/Frag.bmp", art_img(skull, pal))
    empty = Img(16, 16)
    full = art_img(skull, pal)
    grey = (150, 150, 150)
    for y in range(16):
        for x in range(16):
            if full.get(x, y) == pal['K']:
                inside = full.get(x, y) == pal['K'] and any(
                    full.get(x + a, y + b) is None for a, b in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                if inside:
                    empty.set(x, y, grey)
    write_bmp("Data/Game/Frag2B.bmp", empty)


def make_rounds():
    write_bmp("Data/Game/Round.bmp", art_img([
        "..KK..",
        ".KyyK.",
        ".KyYK.",
        "KKKKKK",
        "KkkkbK",
        "KkYkbK",
        "KkYkbK",
        "KkYkbK",
        "KkYkbK",
        "KkYkbK",
        "KkYkbK",
        "KkYkbK",
        "KkkkbK",
        "KKKKKK",
        "KkkkbK",
        "KKKKKK",
    ], PAL))
    write_bmp("Data/Game/Round_G.bmp", art_img([
        "..KKKK..",
        ".KOoOOK.",
        "KOolOOOK",
        "KOoOOODK",
        "KKKKKKKK",
        "KkYkkkbK",
        "KkYkkkbK",
        "KkYkkkbK",
        "KkYkkkbK",
        "KkYkkkbK",
        "KkYkkkbK",
        "KkYkkkbK",
        "KkYkkkbK",
        "KkYkkkbK",
        "KkkkkkbK",
        "KKKKKKKK",
        "KbbbbbbK",
        "KKKKKKKK",
    ], PAL))
    write_bmp("Data/Game/Round_U.bmp", art_img([
        ".KK.",
        "KyYK",
        "KKKK",
        "KkbK",
        "KYbK",
        "KkbK",
        "KKKK",
        "KKKK",
    ], PAL))
    write_bmp("Data/Game/Round_F.bmp", art_img([
        "...KK...",
        "..KRrK..",
        ".KRRrrK.",
        ".KRrrrK.",
        ".KKKKKK.",
        ".KgGGGK.",
        ".KgGGGK.",
        ".KgGGGK.",
        ".KgGGGK.",
        ".KgGGGK.",
        ".KgGGGK.",
        ".KgGGGK.",
        ".KKKKKK.",
        "KKgGKgKK",
        "KgGKKGgK",
        "KGKKKKGK",
        "KKK..KKK",
        "........",
    ], PAL))


# ---------------------------------------------------------------------------
# Item pickups, 16x16, read on a white map.
# ---------------------------------------------------------------------------

ITEMS = {
    'Helmet': [
        "................",
        "................",
        "......KKKK......",
        "....KKollOKK....",
        "...KolllllOOK...",
        "..KolllllOOOOK..",
        "..KollllOOOOOK..",
        ".KoolllOOOOOODK.",
        ".KOoooOOOOOODDK.",
        "KKKKKKKKKKKKKKKK",
        "KDDDDDDDDDDDDDDK",
        ".KKKKKKKKKKKKKK.",
        "..K..........K..",
        "...K........K...",
        "....KKKKKKKK....",
        "................",
    ],
    'Armour': [
        "................",
        "...KKK....KKK...",
        "..KtTK....KTuK..",
        "..KtTKKKKKKTuK..",
        ".KttTTTTTTTTuuK.",
        ".KtTTTTTTTTTTuK.",
        ".KtTTKKKKKKTTuK.",
        ".KtTTTTTTTTTTuK.",
        ".KuuuuuuuuuuuuK.",
        ".KtTTTTTTTTTTuK.",
        ".KtTTKKKKKKTTuK.",
        ".KtTTTTTTTTTTuK.",
        ".KuuuuuuuuuuuuK.",
        ".KtTTTTTTTTTTuK.",
        "..KKKKKKKKKKKK..",
        "................",
    ],
    'ARifle': [
        "................",
        "................",
        "................",
        "...K............",
        "..KgK...........",
        "KKKKKKKKKKKKKK..",
        "KGgggGGGGwxxxwKK",
        ".KKKKGGGGKwwwwwK",
        "....KGKKGKKKwwwK",
        "....KGK.KGK.KwwK",
        "....KGK.KGK..KKK",
        "...KGGK..KK.....",
        "...KGK..........",
        "...KK...........",
        "................",
        "................",
    ],
    'Rifle': [
        "................",
        "................",
        "......KKKKKK....",
        "......KcCGGK....",
        ".......KKKK.....",
        "KKKKKKKKKKKKKK..",
        "KgggggGGGxxxwwKK",
        ".KKKKKKKKKwwwwwK",
        "........KGKKKwwK",
        "........KK..KKwK",
        "..............KK",
        "................",
        "................",
        "................",
        "................",
        "................",
    ],
    'GLaunch': [
        "................",
        "................",
        "................",
        "KKKKKKKK........",
        "KGgggggGKKKKK...",
        "KGgllggGGGxxwKK.",
        "KGgggggGGGwwwwwK",
        "KKKKKKKKGKKwwwwK",
        "......KGKK..KwwK",
        "......KwK....KKK",
        "......KwK.......",
        "......KKK.......",
        "................",
        "................",
        "................",
        "................",
    ],
    'Uzi': [
        "................",
        "................",
        "................",
        "....KKKKKKKKK...",
        "KKKKGgggggGGGK..",
        "KGgGGGGGGGGGGK..",
        "KKKKKKKGGKKKKK..",
        "......KGGK......",
        "......KGGK......",
        "......KGGK......",
        "......KGGK......",
        "......KGGK......",
        "......KKKK......",
        "................",
        "................",
        "................",
    ],
    'Barrage': [
        "................",
        "................",
        "....KKKKKKKKKK..",
        "KKKKOoooooooOOK.",
        "KRrKOollllllOOOK",
        "KrYKOooooooOOOOK",
        "KRrKOOOOOOOOODDK",
        "KKKKDOOOOOOODDK.",
        "....KKKKKGKKKK..",
        ".........KGK....",
        ".........KGK....",
        "........KKKK....",
        "................",
        "................",
        "................",
        "................",
    ],
    'Jetpack': [
        "................",
        "...KKKK.KKKK....",
        "..KgGGGKgGGGK...",
        "..KgGGGKgGGGK...",
        "..KgGGGKgGGGK...",
        "..KRrrGKRrrGK...",
        "..KgGGGKgGGGK...",
        "..KgGGGKgGGGK...",
        "..KgGGGKgGGGK...",
        "...KGGK.KGGK....",
        "...KKKK.KKKK....",
        "...yYy...yYy....",
        "...YFY...YFY....",
        "....y.....y.....",
        "....y.....y.....",
        "................",
    ],
}

ITEM_ORDER = ['Helmet', 'Armour', 'ARifle', 'Rifle', 'GLaunch', 'Uzi', 'Barrage', 'Jetpack']


def item_images():
    return [art_img(ITEMS[n], PAL) for n in ITEM_ORDER]


def make_items():
    for name, img in zip(ITEM_ORDER, item_images()):
        write_bmp("Data/Game/Pwr_%s.bmp" % name, img)


# ---------------------------------------------------------------------------
# Editor and interface pictures.
# ---------------------------------------------------------------------------

def make_edit_bar():
    img = Img(500, 20)
    for y in range(20):
        c = mix((88, 94, 104), (40, 44, 52), y / 19)
        for x in range(500):
            img.set(x, y, c)
    img.frame(0, 0, 500, 20, (20, 22, 26))
    for i in range(9):
        x = 4 + 18 * i
        img.fill(x, 1, 18, 18, (30, 32, 38))
        img.frame(x, 1, 18, 18, (120, 126, 136))
    draw_text(img, 175, 6, "F FLAG  H CAPTURE  CTRL SNAP  F12 PLAY", (220, 224, 230))
    write_bmp("Data/Game/EditBar.bmp", img)


def make_base_widgets():
    cursor = art_img([
        "K...............",
        "KK..............",
        "KWK.............",
        "KWWK............",
        "KWWWK...........",
        "KWWWWK..........",
        "KWWWWWK.........",
        "KWWWWWWK........",
        "KWWWWWWWK.......",
        "KWWWWWWWWK......",
        "KWWWWWKKKKK.....",
        "KWWKWWK.........",
        "KWK.KWWK........",
        "KK..KWWK........",
        "K....KWWK.......",
        ".....KKKK.......",
    ], PAL)
    write_bmp("Data/Base/Cursor.bmp", cursor)
    for name, lit in (("ButtonOut", False), ("ButtonIn", True)):
        img = Img(16, 16)
        for y in range(16):
            for x in range(16):
                d = math.hypot(x - 7.5, y - 7.5)
                if d <= 7.6:
                    img.set(x, y, (20, 20, 24))
                if d <= 6.4:
                    base = (230, 70, 30) if lit else (110, 40, 30)
                    hi = (255, 220, 150) if lit else (170, 90, 70)
                    t = max(0.0, 1.0 - math.hypot(x - 5.5, y - 5.0) / 5.0)
                    img.set(x, y, mix(base, hi, t))
        write_bmp("Data/Base/%s.bmp" % name, img)
    hbar = Img(800, 1)
    for x in range(800):
        if x % 6 < 3:
            hbar.set(x, 0, (40, 90, 200))
    write_bmp("Data/Base/HBar.bmp", hbar)
    vbar = Img(1, 600)
    for y in range(600):
        if y % 6 < 3:
            vbar.set(0, y, (40, 90, 200))
    write_bmp("Data/Base/VBar.bmp", vbar)


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither_pick(stops, t, x, y):
    """Colour at t in 0..1 along a list of colour stops, ordered-dithered
    between neighbouring stops so the gradient keeps a pixel-art texture."""
    t = min(max(t, 0.0), 1.0) * (len(stops) - 1)
    i = min(int(t), len(stops) - 2)
    f = t - i
    return stops[i + 1] if f * 16 > BAYER4[y % 4][x % 4] + 0.5 else stops[i]


def bevel_panel(img, x, y, w, h, face, light, dark, edge=(14, 12, 16)):
    img.fill(x, y, w, h, face)
    img.frame(x, y, w, h, edge)
    for i in range(1, w - 1):
        img.set(x + i, y + 1, light)
        img.set(x + i, y + h - 2, dark)
    for j in range(1, h - 1):
        img.set(x + 1, y + j, light)
        img.set(x + w - 2, y + j, dark)


def rivet(img, x, y, metal=(150, 146, 156)):
    img.set(x, y, mix(metal, (255, 255, 255), 0.5))
    img.set(x + 1, y, metal)
    img.set(x, y + 1, metal)
    img.set(x + 1, y + 1, shade(metal, 0.5))


def make_map_list():
    img = Img(227, 317)
    # Dark steel frame, three pixels deep, around a light ledger the black
    # names read on; one band per row of the list.
    bevel_panel(img, 0, 0, 227, 317, (52, 50, 60), (104, 100, 116), (28, 26, 32))
    img.frame(2, 2, 223, 313, (20, 18, 22))
    paper = [(240, 232, 210), (228, 218, 192)]
    for i in range(26):
        y0 = 6 + 12 * i
        img.fill(3, y0, 221, 12, paper[i % 2])
    img.fill(3, 3, 221, 3, paper[1])
    img.fill(3, 306, 221, 8, paper[0])
    for y in range(3, 314):
        img.set(3, y, (200, 188, 160))
        img.set(216, y, (206, 150, 120))
    write_bmp("Data/Base/MapList.bmp", img)
    # The highlight: a bright frame above and below the text rows with an
    # arrow head in the margin; text rows 2..10 stay see-through.
    sel = Img(227, 13)
    c, d, hi = (255, 140, 20), (150, 50, 0), (255, 210, 120)
    for x in range(2, 225):
        sel.set(x, 0, d)
        sel.set(x, 1, hi if x % 2 else c)
        sel.set(x, 11, c)
        sel.set(x, 12, d)
    for y in range(2, 11):
        sel.set(0, y, d)
        sel.set(226, y, d)
    sel.set(1, 1, d)
    sel.set(225, 1, d)
    sel.set(1, 11, d)
    sel.set(225, 11, d)
    for j, row in enumerate(["#..", "##.", "###", "###", "###", "##.", "#.."]):
        for i, ch in enumerate(row):
            if ch == '#':
                sel.set(1 + i, 3 + j, c)
                sel.set(225 - i, 3 + j, c)
    for y in range(2, 11):
        for x in range(217, 224):
            if (x + y) % 2 == 0:
                sel.set(x, y, c)
    write_bmp("Data/Base/MapSel.bmp", sel)


def make_console_background():
    rnd = random.Random(11)
    img = Img(800, 350)
    paper = (232, 224, 204)
    # Parchment with a faint grain and faint ruled lines between log lines.
    for y in range(350):
        for x in range(800):
            n = rnd.uniform(-4, 4) + 3 * math.sin(x * 0.013 + y * 0.021) * math.sin(x * 0.031)
            img.set(x, y, (clamp8(paper[0] + n), clamp8(paper[1] + n), clamp8(paper[2] + n * 1.2)))
    for k in range(31):
        y = 326 - 11 * k + 10
        if 0 <= y < 334:
            for x in range(4, 796):
                c = img.get(x, y)
                img.set(x, y, shade(c, 0.95))
    # A faint emblem on the right: the title, much larger, barely darker.
    emblem = "QUILLFRAY"
    ex, ey = 796 - text_width(emblem, 5) - 12, 120
    for i, ch in enumerate(emblem):
        g = glyph_img(ch, (1, 1, 1)).scaled(5)
        for j in range(g.h):
            for q in range(g.w):
                if g.p[j][q] is not None:
                    x, y = ex + i * 40 + q, ey + j
                    img.set(x, y, shade(img.get(x, y), 0.93))
    # Input strip, with a groove above it.
    for y in range(336, 347):
        for x in range(3, 797):
            img.set(x, y, shade(img.get(x, y), 1.03))
    for x in range(3, 797):
        img.set(x, 335, (150, 138, 112))
        img.set(x, 336, (250, 246, 236))
    # Steel frame: thin at the sides, a riveted rail at the bottom whose lower
    # edge is ragged (transparent) so the game shows through.
    steel, lite, dark = (70, 66, 78), (124, 120, 136), (30, 28, 34)
    for y in range(0, 347):
        img.set(0, y, dark)
        img.set(1, y, lite)
        img.set(2, y, steel)
        img.set(797, y, steel)
        img.set(798, y, lite)
        img.set(799, y, dark)
    for x in range(800):
        img.set(x, 347, lite)
        img.set(x, 348, steel)
        img.set(x, 349, dark if (x // 3) % 5 else None)
    for x in range(20, 800, 64):
        rivet(img, x, 347)
    write_bmp("Data/Console/Bkg.bmp", img)


def compose_soldier(gun="ARifle", facing=0, pose="stand", frame=0, helmet=True, armour=False, jetpack=False):
    """A soldier put together the way the game draws one; torso's top left at (8, 10)."""
    img = Img(28, 28)
    stand, run, jet = soldier_torso_frames()
    L, T = 8, 10
    if pose == "jet":
        torso = jet if facing == 0 else jet.mirrored()
    elif pose == "run":
        torso = run[frame] if facing == 0 else run[frame].mirrored()
    else:
        torso = stand
    img.blit(torso, L, T)
    img.blit(art_img(HEAD, PAL), L + 1, T - 8)
    if helmet:
        img.blit(art_img(HELMET, PAL), L, T - 9)
    if armour:
        img.blit(art_img(ARMOUR, PAL), L + 2, T)
    g = art_img(GUNS[gun], PAL)
    img.blit(g if facing == 0 else g.mirrored(), L - 4 if facing == 0 else L - 2, T + 2)
    if jetpack:
        x = L + 5
        img.blit(art_img(JETPACK, PAL), x + 1 if facing == 0 else x - 6, T)
    return img


def dusk_lit(img, sun_dir, dim=0.62, tint=(70, 40, 90), rim=(255, 170, 90)):
    """Darkens a sprite into the dusk and rims its sun-facing edge."""
    out = img.map(lambda c: mix(shade(c, dim), tint, 0.25))
    for y in range(img.h):
        for x in range(img.w):
            if img.p[y][x] is not None and img.get(x + sun_dir, y) is None:
                out.p[y][x] = mix(out.p[y][x], rim, 0.7)
    return out


def draw_platform(img, x, y, w, h, haze=0.0, sky=(60, 40, 90)):
    body, top, lip, under = (46, 40, 60), (240, 150, 90), (150, 90, 80), (26, 22, 36)
    f = lambda c: mix(c, sky, haze)
    img.fill(x, y, w, h, f(body))
    img.fill(x, y, w, 2, f(top))
    img.fill(x, y + 2, w, 1, f(lip))
    img.fill(x, y + h - 2, w, 2, f(under))
    img.frame(x - 1, y - 1, w + 2, h + 2, f((16, 12, 22)))
    for rx in range(x + 6, x + w - 6, 24):
        img.set(rx, y + h // 2 + 1, f((110, 96, 120)))


def big_title(img, text, cx, y, k):
    """Gold bevelled block letters with an outline and a drop shadow."""
    w = text_width(text, k)
    x0 = cx - w // 2
    mask = Img(w + 4 * k, 9 * k + 4 * k)
    for i, ch in enumerate(text):
        g = glyph_img(ch, (1, 1, 1)).scaled(k)
        mask.blit(g, 2 * k + i * 8 * k, 2 * k)
    shadow = mask
    for _ in range(3):
        shadow = shadow.outlined((1, 1, 1), diagonal=True)
    for j in range(shadow.h):
        for i in range(shadow.w):
            if shadow.p[j][i] is not None:
                px, py = x0 - 2 * k + i + 6, y - 2 * k + j + 7
                img.set(px, py, mix(img.get(px, py), (10, 6, 20), 0.7))
    outline = mask.outlined((1, 1, 1), diagonal=True).outlined((1, 1, 1), diagonal=True)
    for j in range(outline.h):
        for i in range(outline.w):
            if outline.p[j][i] is None:
                continue
            px, py = x0 - 2 * k + i, y - 2 * k + j
            if mask.p[j][i] is None:
                img.set(px, py, (26, 14, 20))
                continue
            gy = (j - 2 * k) / (7.0 * k)
            c = mix((255, 246, 190), (255, 190, 60), min(1, gy * 1.6)) if gy < 0.55 else \
                mix((230, 120, 30), (150, 50, 20), (gy - 0.55) / 0.45)
            # Bevel: lit above-left edges, dark below-right edges.
            if mask.get(i - 1, j - 1) is None:
                c = mix(c, (255, 255, 240), 0.6)
            elif mask.get(i + 1, j + 1) is None:
                c = mix(c, (90, 30, 10), 0.5)
            img.set(px, py, c)


def make_start_background():
    rnd = random.Random(23)
    img = Img(800, 600)
    sky = [(12, 10, 34), (26, 16, 56), (52, 24, 82), (98, 36, 100), (156, 54, 98),
           (206, 84, 86), (238, 128, 76), (252, 178, 92)]
    horizon = 470
    for y in range(600):
        t = (y / horizon) ** 1.25
        for x in range(800):
            img.set(x, y, dither_pick(sky, t, x, y))
    for _ in range(170):
        x, y = rnd.randrange(800), int(rnd.random() ** 1.8 * 280)
        b = rnd.uniform(0.4, 1.0) * (1 - y / 320)
        img.set(x, y, mix(img.get(x, y), (255, 250, 230), b))
    for _ in range(10):
        x, y = rnd.randrange(800), rnd.randrange(10, 180)
        for dx, dy in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)):
            img.set(x + dx, y + dy, (255, 250, 220) if (dx, dy) == (0, 0) else (200, 180, 220))
    # The setting sun, banded like heat shimmer, half behind the hills.
    sx, sy, sr = 660, 420, 78
    for y in range(sy - sr - 40, sy + sr):
        for x in range(sx - sr - 40, sx + sr + 40):
            d = math.hypot(x - sx, y - sy)
            if d <= sr:
                band = y > sy - 20 and ((y - (sy - 20)) % 12) < (y - (sy - 20)) / 10
                if not band:
                    t = (y - (sy - sr)) / (2 * sr)
                    img.set(x, y, mix((255, 236, 150), (255, 120, 70), t))
            elif d < sr + 40:
                g = (1 - (d - sr) / 40) ** 2 * 0.45
                img.set(x, y, mix(img.get(x, y), (255, 190, 120), g))
    # Two ranges of hills, the far one hazy.
    def ridge(base, amp, seeds, colour, top_colour):
        for x in range(800):
            h = base
            for k, (f, p) in enumerate(seeds):
                h -= amp / (k + 1) * math.sin(x * f + p)
            h = int(h)
            for y in range(h, 600):
                img.set(x, y, top_colour if y - h < 2 else colour)
    ridge(440, 26, [(0.011, 1.0), (0.027, 2.0), (0.061, 0.4)], (78, 34, 78), (140, 60, 90))
    ridge(488, 20, [(0.008, 4.0), (0.031, 1.2), (0.09, 2.2)], (34, 18, 40), (90, 40, 60))
    # Ruins on the near ridge.
    for bx, bw, bh in ((40, 26, 46), (72, 14, 30), (590, 30, 56), (626, 12, 34), (740, 22, 40)):
        top = 505 - bh
        img.fill(bx, top, bw, bh + 100, (26, 14, 30))
        for wy in range(top + 6, top + bh - 4, 10):
            for wx in range(bx + 4, bx + bw - 4, 8):
                if rnd.random() < 0.35:
                    img.fill(wx, wy, 3, 4, (255, 170, 80))
        for i in range(bw // 4):
            img.fill(bx + i * 4, top - rnd.randrange(0, 6), 4, 6, (26, 14, 30))
    for y in range(520, 600):
        for x in range(800):
            img.set(x, y, dither_pick([(34, 18, 40), (20, 10, 26), (12, 6, 16)], (y - 520) / 80, x, y))
    # Floating platforms with little soldiers fighting over them.
    for (x, y, w, h, haze) in ((30, 300, 120, 14, 0.35), (560, 250, 150, 14, 0.35),
                               (90, 400, 150, 16, 0.0), (600, 362, 160, 16, 0.0),
                               (0, 210, 70, 12, 0.55), (730, 170, 70, 12, 0.55)):
        draw_platform(img, x, y, w, h, haze)
    soldiers = [  # x, feet y, gun, facing, pose, frame, helmet, armour, jetpack
        (120, 400, "ARifle", 1, "stand", 0, True, False, False),
        (190, 400, "Rifle", 1, "run", 0, False, True, False),
        (660, 362, "Barrage", 0, "stand", 0, True, True, False),
        (720, 362, "Uzi", 0, "run", 2, False, False, False),
        (220, 300, "GLaunch", 1, "jet", 0, True, False, True),
        (585, 220, "Pistol", 0, "jet", 0, False, False, True),
    ]
    for (x, feet, gun, facing, pose, frame, helm, arm, jp) in soldiers:
        s = compose_soldier(gun, facing, pose, frame, helm, arm, jp).scaled(2)
        s = dusk_lit(s, 1 if x > 400 else -1)
        img.blit(s, x - 26, feet - 52 + (0 if pose != "jet" else -40))
    # Tracers crossing the gaps, an explosion, a flying head.
    for (x0, y0, x1, y1) in ((160, 377, 262, 372), (632, 340, 546, 347), (214, 336, 270, 331)):
        for i in range(0, 100, 9):
            t = i / 100
            px, py = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            img.fill(int(px), int(py), 5, 1, (255, 236, 140))
    ex = make_explosion_img(random.Random(99), 1).scaled(2)
    img.blit(ex, 30, 240)
    head = art_img(HEAD, PAL).scaled(2)
    img.blit(dusk_lit(head, 1), 668, 268)
    for i in range(12):
        img.set(660 + i * 3 + rnd.randrange(-1, 2), 290 + i + rnd.randrange(-2, 3), (180, 20, 24))
    # The list panel: a riveted steel frame with a name plate.
    px, py, pw, ph = 273, 205, 255, 365
    for y in range(py + 6, py + ph + 8):
        for x in range(px + 8, px + pw + 8):
            img.set(x, y, mix(img.get(x, y), (8, 4, 14), 0.5))
    bevel_panel(img, px, py, pw, ph, (62, 58, 72), (124, 118, 140), (32, 30, 38))
    img.frame(px + 4, py + 4, pw - 8, ph - 8, (40, 36, 46))
    img.frame(px + 12, py + 32, pw - 24, ph - 44, (18, 16, 22))
    img.frame(px + 13, py + 33, pw - 26, ph - 46, (140, 90, 60))
    for (rx, ry) in ((px + 5, py + 5), (px + pw - 7, py + 5), (px + 5, py + ph - 7), (px + pw - 7, py + ph - 7)):
        rivet(img, rx, ry)
    bevel_panel(img, px + 40, py + 8, pw - 80, 20, (210, 150, 70), (255, 220, 150), (120, 70, 30))
    label = "CHOOSE A MAP"
    draw_text(img, 400 - text_width(label) // 2 + 1, py + 14, label, (120, 60, 20))
    draw_text(img, 400 - text_width(label) // 2, py + 13, label, (30, 16, 8))
    # A plate behind the EXIT button so its black label reads.
    bevel_panel(img, 12, 565, 72, 28, (222, 214, 192), (250, 246, 232), (150, 140, 120))
    hint = "PRESS ~ FOR THE CONSOLE"
    hx = 790 - text_width(hint)
    draw_text(img, hx + 1, 581, hint, (8, 4, 12))
    draw_text(img, hx, 580, hint, (226, 200, 170))
    big_title(img, "QUILLFRAY", 400, 54, 7)
    sub = "BY OMBRELUX"
    draw_text(img, 400 - text_width(sub) // 2 + 1, 137, sub, (8, 4, 12))
    draw_text(img, 400 - text_width(sub) // 2, 136, sub, (250, 210, 160))
    write_bmp("Data/Base/Bkg.bmp", img)


def make_icon():
    img = Img(64, 64)
    disc = Img(64, 64)
    for y in range(64):
        for x in range(64):
            d = math.hypot(x - 31.5, y - 31.5)
            if d <= 31:
                disc.set(x, y, (20, 16, 24) if d > 29 else mix((255, 200, 90), (200, 70, 40), y / 63))
    img.blit(disc, 0, 0)
    head = art_img(HEAD, PAL).scaled(5)
    helmet = art_img(HELMET, PAL).scaled(5)
    img.blit(head, 12, 16)
    img.blit(helmet, 7, 11)
    write_bmp("Data/Base/Icon.bmp", img)


def make_pictures():
    make_font()
    make_soldier()
    make_small_pictures()
    make_effects()
    make_flags()
    make_drag()
    make_frags()
    make_rounds()
    make_items()
    make_edit_bar()
    make_base_widgets()
    make_map_list()
    make_console_background()
    make_start_background()
    make_icon()


# ---------------------------------------------------------------------------
# Sounds.
# ---------------------------------------------------------------------------

class Synth:
    """Sample-list helpers; every signal is a list of floats near -1..1."""

    def __init__(self, seed):
        self.rnd = random.Random(seed)

    def noise(self, n):
        g = self.rnd.uniform
        return [g(-1.0, 1.0) for _ in range(n)]


def n_of(seconds):
    return int(round(seconds * RATE))


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff may be a number or a list per sample."""
    out, y = [], 0.0
    fixed = not isinstance(cutoff, list)
    a = 1.0 - math.exp(-2 * math.pi * cutoff / RATE) if fixed else 0.0
    for i, v in enumerate(x):
        if not fixed:
            a = 1.0 - math.exp(-2 * math.pi * cutoff[i] / RATE)
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    lp = lowpass(x, cutoff)
    return [a - b for a, b in zip(x, lp)]


def bandpass(x, freq, q):
    """Constant-peak biquad band-pass; freq may be a list per sample."""
    out = []
    x1 = x2 = y1 = y2 = 0.0
    fixed = not isinstance(freq, list)
    for i, v in enumerate(x):
        if i == 0 or not fixed:
            f = freq if fixed else freq[i]
            w = 2 * math.pi * min(f, RATE * 0.45) / RATE
            alpha = math.sin(w) / (2 * q)
            b0, b2 = alpha, -alpha
            a0, a1, a2 = 1 + alpha, -2 * math.cos(w), 1 - alpha
            b0, b2, a1, a2 = b0 / a0, b2 / a0, a1 / a0, a2 / a0
        y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, v
        y2, y1 = y1, y
        out.append(y)
    return out


def env_exp(n, attack, decay):
    """Linear attack of `attack` s, then exponential decay with time constant `decay` s."""
    na = max(1, n_of(attack))
    out = []
    for i in range(n):
        t = i / RATE
        if i < na:
            out.append(i / na)
        else:
            out.append(math.exp(-(t - attack) / decay))
    return out


def fade_tail(x, seconds):
    m = min(len(x), n_of(seconds))
    for i in range(m):
        x[len(x) - m + i] *= 0.5 * (1 + math.cos(math.pi * i / m))
    return x


def tone(freqs, shape="sine", phase=0.0):
    """An oscillator following per-sample frequencies."""
    out = []
    for f in freqs:
        phase += f / RATE
        p = phase % 1.0
        if shape == "sine":
            out.append(math.sin(2 * math.pi * p))
        elif shape == "square":
            out.append(1.0 if p < 0.5 else -1.0)
        elif shape == "saw":
            out.append(2.0 * p - 1.0)
        else:
            out.append(4.0 * abs(p - 0.5) - 1.0)
    return out


def sweep(n, f0, f1, curve=1.0):
    return [f0 + (f1 - f0) * (i / max(1, n - 1)) ** curve for i in range(n)]


def expsweep(n, f0, f1):
    return [f0 * (f1 / f0) ** (i / max(1, n - 1)) for i in range(n)]


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def add(*signals, gains=None):
    n = max(len(s) for s in signals)
    gains = gains or [1.0] * len(signals)
    out = [0.0] * n
    for s, g in zip(signals, gains):
        for i, v in enumerate(s):
            out[i] += g * v
    return out


def delay(x, seconds, pad=0):
    return [0.0] * n_of(seconds) + list(x) + [0.0] * pad


def softclip(x, drive=1.0):
    return [math.tanh(v * drive) for v in x]


def normalise(x, peak=0.89):
    m = max(abs(v) for v in x) or 1.0
    return [v * peak / m for v in x]


def write_wav(name, channels, bits, peak=0.89):
    """Writes resources/sounds/<name>.wav; `channels` is a list of sample lists."""
    rnd = random.Random(name)
    m = max(max(abs(v) for v in ch) for ch in channels) or 1.0
    chs = [[v * peak / m for v in ch] for ch in channels]
    n = max(len(c) for c in chs)
    chs = [c + [0.0] * (n - len(c)) for c in chs]
    frames = bytearray()
    for i in range(n):
        for c in chs:
            v = c[i]
            if bits == 16:
                frames += struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
            else:
                d = rnd.uniform(-0.5, 0.5) + rnd.uniform(-0.5, 0.5)
                frames.append(max(1, min(255, int(round(128 + v * 127 + d)))))
    rel = "resources/sounds/%s.wav" % name
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(len(chs))
        w.setsampwidth(bits // 8)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
    WRITTEN.append(rel)


def gunshot(seed, length, crack_hp, body_lp, body_decay, thump_hz, thump_gain, crack_decay=0.012, ring=None):
    """A gunshot: a bright crack, a filtered noise body, a low thump and an optional ring."""
    s = Synth(seed)
    n = n_of(length)
    noise = s.noise(n)
    crack = mul(highpass(noise, crack_hp), env_exp(n, 0.0005, crack_decay))
    body = mul(lowpass(s.noise(n), body_lp), env_exp(n, 0.002, body_decay))
    thump = mul(tone(expsweep(n, thump_hz * 2.2, thump_hz)), env_exp(n, 0.001, 0.05))
    parts = [crack, body, thump]
    gains = [0.9, 1.3, thump_gain]
    if ring:
        f, g, d = ring
        parts.append(mul(bandpass(s.noise(n), f, 18), env_exp(n, 0.001, d)))
        gains.append(g)
    out = softclip(add(*parts, gains=gains), 1.6)
    return fade_tail(out, 0.03)


def make_sounds():
    write_wav("9MM", [gunshot(1, 0.26, 2500, 1800, 0.045, 110, 0.8)], 16)
    write_wav("ARIFLE", [gunshot(2, 0.24, 1800, 2400, 0.05, 90, 1.0, ring=(3200, 2.5, 0.04))], 16)
    write_wav("UZI", [gunshot(3, 0.12, 3000, 3000, 0.025, 140, 0.6, crack_decay=0.008)], 8)
    left = gunshot(4, 0.42, 1500, 1500, 0.09, 70, 1.2, crack_decay=0.02)
    right = add(left, delay(lowpass(left, 1200), 0.05), gains=[1.0, 0.35])[:len(left)]
    left = add(left, delay(lowpass(left, 1200), 0.07), gains=[1.0, 0.35])[:len(left)]
    write_wav("SRIFLE", [fade_tail(left, 0.05), fade_tail(right, 0.05)], 16)
    make_other_sounds()


def make_other_sounds():
    s = Synth(5)
    n = n_of(1.1)
    cut = [4000 * math.exp(-i / RATE / 0.18) + 150 for i in range(n)]
    boom = mul(lowpass(s.noise(n), cut), env_exp(n, 0.003, 0.3))
    sub = mul(tone(expsweep(n, 110, 30)), env_exp(n, 0.003, 0.25))
    write_wav("EXPLODE", [fade_tail(softclip(add(boom, sub, gains=[3.0, 0.9]), 1.4), 0.2)], 16)
    n = n_of(0.6)
    cut = [6000 * math.exp(-i / RATE / 0.08) + 300 for i in range(n)]
    flak = mul(lowpass(s.noise(n), cut), env_exp(n, 0.001, 0.12))
    write_wav("FLAK", [fade_tail(softclip(flak, 3.0), 0.1)], 16)
    n = n_of(0.3)
    thonk = mul(tone(expsweep(n, 220, 70)), env_exp(n, 0.002, 0.07))
    puff = mul(bandpass(s.noise(n), 500, 2), env_exp(n, 0.001, 0.05))
    write_wav("GRENADE", [fade_tail(add(thonk, puff, gains=[1.0, 2.0]), 0.05)], 16)
    n = n_of(0.45)
    rush = mul(bandpass(s.noise(n), expsweep(n, 3000, 600), 1.5), env_exp(n, 0.02, 0.15))
    write_wav("ROCKET", [fade_tail(rush, 0.08)], 16)
    n = n_of(0.5)
    whine = mul(tone(expsweep(n, 2600, 900)), env_exp(n, 0.002, 0.18))
    ping = mul(highpass(s.noise(n), 3000), env_exp(n, 0.0005, 0.006))
    write_wav("RICOCHET", [fade_tail(add(whine, ping), 0.08)], 16)
    n = n_of(0.3)
    chink = add(*[mul(tone([f] * n), env_exp(n, 0.0005, d)) for f, d in
                  ((2150, 0.09), (3380, 0.06), (4730, 0.04), (6120, 0.03))])
    write_wav("CHINK", [fade_tail(chink, 0.05)], 16)
    n = n_of(0.09)
    write_wav("POP", [mul(tone(expsweep(n, 900, 200)), env_exp(n, 0.001, 0.025))], 8)
    n = n_of(0.35)
    splat = mul(lowpass(s.noise(n), 900), env_exp(n, 0.002, 0.08))
    write_wav("SPLAT", [fade_tail(splat, 0.05)], 8)
    notes = [523.25, 659.25, 783.99, 1046.5]
    pw = []
    for f in notes:
        m = n_of(0.08)
        pw += mul(tone([f] * m, "square"), env_exp(m, 0.002, 0.05))
    write_wav("POWERUP", [fade_tail(lowpass(pw, 5000), 0.03)], 8)
    sc = []
    for f, d in ((523.25, 0.12), (659.25, 0.12), (783.99, 0.12), (1046.5, 0.4)):
        m = n_of(d)
        sc += mul(tone([f] * m, "square"), env_exp(m, 0.002, 0.15))
    write_wav("SCORE", [fade_tail(lowpass(sc, 4000), 0.05)], 8)
    n = n_of(0.5)
    groan = mul(bandpass(tone(sweep(n, 150, 90), "saw"), 700, 3), env_exp(n, 0.02, 0.2))
    write_wav("DIE", [fade_tail(groan, 0.05)], 8)
    n = n_of(0.18)
    grunt = mul(bandpass(tone(sweep(n, 130, 100), "saw"), 500, 3), env_exp(n, 0.01, 0.06))
    write_wav("MANHIT", [fade_tail(grunt, 0.03)], 8)
    n = n_of(0.75)
    jet = bandpass(s.noise(n), 900, 0.8)
    write_wav("JETPACK", [jet], 8)
    write_wav("WHODAMAN", [mul(tone([440] * n_of(0.6), "square"), env_exp(n_of(0.6), 0.01, 0.3))], 8)
    write_wav("LOSER", [mul(tone(sweep(n_of(0.8), 300, 150), "saw"), env_exp(n_of(0.8), 0.01, 0.4))], 8)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--pictures", action="store_true")
    ap.add_argument("--sounds", action="store_true")
    args = ap.parse_args()
    both = not args.pictures and not args.sounds
    if args.pictures or both:
        make_pictures()
    if args.sounds or both:
        make_sounds()
    print("wrote %d files" % len(WRITTEN))


if __name__ == "__main__":
    main()
