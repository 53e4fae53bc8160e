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
    "KK..KK",
    "KtKKtK",
    "KtTTuK",
    "KtTTuK",
    "KuKKuK",
    "KtTTuK",
    "KtTTuK",
    "KuKKuK",
    "KtTTuK",
    "KtTTuK",
    "KTTTuK",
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
    # Sparks double as blood drops, so a red rim around a hot core.
    write_bmp("Data/Game/Spark.bmp", art_img([".R.", "RyR", ".R."], PAL))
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
        ".KKKKKK.",
        ".KkkkkK.",
        "..KkkK..",
        "...gK...",
        "...gK...",
        "...gK...",
        "..KgGK..",
        ".KgggGK.",
        "KRRWWRRK",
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


class ValueNoise:
    """Smooth 2-D noise from a seeded lattice, for fire and smoke."""

    def __init__(self, rnd, cell):
        self.cell = cell
        self.grid = {}
        self.rnd = rnd

    def at(self, x, y):
        gx, gy = x / self.cell, y / self.cell
        x0, y0 = int(math.floor(gx)), int(math.floor(gy))
        fx, fy = gx - x0, gy - y0
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

        def g(i, j):
            if (i, j) not in self.grid:
                self.grid[(i, j)] = self.rnd.random()
            return self.grid[(i, j)]
        a = g(x0, y0) + (g(x0 + 1, y0) - g(x0, y0)) * fx
        b = g(x0, y0 + 1) + (g(x0 + 1, y0 + 1) - g(x0, y0 + 1)) * fx
        return a + (b - a) * fy


FIRE = [(70, 36, 30), (150, 40, 20), (220, 80, 20), (255, 150, 30), (255, 220, 80), (255, 250, 214)]


def make_explosion_img(rnd, n):
    """A ragged fireball: hot core, orange flame, sooty fringe, flying embers."""
    img = Img(32, 32)
    coarse, fine = ValueNoise(rnd, 6.0), ValueNoise(rnd, 2.5)
    radius = (11.5, 13.5, 12.5)[n]
    lobes = [(k, rnd.uniform(0, 2 * math.pi), rnd.uniform(0.04, 0.1)) for k in (2, 3, 5, 7)]
    for y in range(32):
        for x in range(32):
            dx, dy = x - 15.5, y - 15.5
            a = math.atan2(dy, dx)
            r = radius * (1 + sum(amp * math.cos(k * (a - ph)) for k, ph, amp in lobes))
            d = math.hypot(dx, dy) / max(r, 1)
            heat = 1.15 - d - 0.35 * coarse.at(x, y) - 0.2 * fine.at(x, y)
            if n == 2:
                heat += 0.06 * math.cos(9 * a)
            if heat > 0.62:
                img.set(x, y, FIRE[5])
            elif heat > 0.48:
                img.set(x, y, FIRE[4])
            elif heat > 0.33:
                img.set(x, y, FIRE[3])
            elif heat > 0.2:
                img.set(x, y, FIRE[2])
            elif heat > 0.09:
                img.set(x, y, FIRE[1])
            elif heat > 0.0:
                img.set(x, y, FIRE[0] if (x + y) % 2 or heat > 0.04 else None)
    for _ in range(10 + 4 * n):
        a = rnd.uniform(0, 2 * math.pi)
        r = rnd.uniform(radius * 0.95, 15.5)
        x, y = 15.5 + math.cos(a) * r, 15.5 + math.sin(a) * r
        img.set(x, y, FIRE[rnd.choice((2, 3, 4))])
    return img


def smoke_img(rnd):
    """A soft grey puff: overlapping round billows, each lit from the upper
    left and rimmed below, drawn back to front so the lobes stay distinct."""
    img = Img(16, 16)
    billows = [(7.5 + rnd.uniform(-1, 1), 9.0, 4.2)]
    for k in range(4):
        a = math.pi * (1.05 + 0.9 * k / 3) + rnd.uniform(-0.2, 0.2)
        d = rnd.uniform(3.0, 3.8)
        billows.append((7.5 + math.cos(a) * d * 1.1, 8.0 + math.sin(a) * d, rnd.uniform(2.4, 3.2)))
    billows.sort(key=lambda b: b[1])
    greys = [(104, 104, 112), (136, 136, 144), (164, 164, 170), (190, 190, 196), (214, 214, 218)]
    for bx, by, br in billows:
        for y in range(16):
            for x in range(16):
                d = math.hypot(x - bx, y - by) / br
                if d > 1.0:
                    continue
                lx, ly = (x - bx) / br, (y - by) / br
                v = 0.62 - 0.42 * (lx + ly) / 1.414 - 0.2 * d * d
                if d > 0.8 and lx + ly > 0.2:
                    v = 0.1
                img.set(x, y, greys[max(0, min(4, int(v * 5)))])
    return img.outlined((92, 92, 100))


def make_effects():
    rnd = random.Random(7)
    for n in range(3):
        write_bmp("Data/Game/Explosion%d.bmp" % (n + 1), make_explosion_img(rnd, n))
    for n in range(3):
        write_bmp("Data/Game/Smoke%d.bmp" % (n + 1), smoke_img(rnd))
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


def flag_frame(f):
    """One frame of the flag, pole on the left, cloth streaming right."""
    img = Img(10, 14)
    cloth, lit, fold = (250, 204, 40), (255, 238, 130), (200, 130, 20)
    phase = f * math.pi / 2
    for x in range(1, 10):
        amp = 0.25 + 0.16 * x
        top = 1.0 + amp * math.sin(0.95 * x - phase) + 0.12 * x
        slope = math.cos(0.95 * x - phase)
        height = 6 - (1 if x > 7 else 0)
        t0 = int(round(top))
        for y in range(t0, t0 + height):
            c = lit if slope > 0.45 else fold if slope < -0.45 else cloth
            img.set(x, y, c)
    img = img.outlined(PAL['K'])
    # Pole with a brass knob.
    for y in range(1, 14):
        img.set(0, y, (120, 86, 54) if y % 3 else (84, 60, 40))
    img.set(0, 0, PAL['k'])
    img.set(1, 0, None)
    return img


def make_flags():
    right = Img(40, 14)
    left = Img(40, 14)
    for f in range(4):
        fr = flag_frame(f)
        right.blit(fr, 10 * f, 0)
        left.blit(fr.mirrored(), 10 * f, 0)
    write_bmp("Data/Game/RFlag.bmp", right)
    write_bmp("Data/Game/LFlag.bmp", left)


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
    full = art_img(skull, pal)
    empty = full.map(lambda c: (150, 150, 156) if c == pal['K'] else None)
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
        "..K.............",
        "..K..KKKKKKK....",
        "KKKKKxxxxKgggKKK",
        "KggggwwwwKGGGxxK",
        "KKKKKKKGGGGGKwwK",
        "......KGGKKGKwwK",
        ".....KGGK.KGKwwK",
        ".....KGGK.KGKwwK",
        "....KGGK..KKKKKK",
        "....KGK.........",
        "....KK..........",
        "................",
        "................",
    ],
    'Rifle': [
        "................",
        "................",
        "......KKKKKKK...",
        ".....KcCGGGGgK..",
        "......KKKKKKK...",
        "........K..K....",
        "KKKKKKKKKKKKKKK.",
        "KgggggggGGGxxxxK",
        "KKKKKKKKKKKwwwwK",
        ".........KGKKwwK",
        ".........KGK.KwK",
        ".........KK..KwK",
        ".............KKK",
        "................",
        "................",
        "................",
    ],
    'GLaunch': [
        "................",
        "................",
        "................",
        "KKKKKKKKK.......",
        "KGgggggggKKKKK..",
        "KGgllllggGGxxxK.",
        "KGgggggggGGwwwwK",
        "KGGGGGGGGGGwwwwK",
        "KKKKKKKKKGKKwwwK",
        "......KwKGK.KwwK",
        "......KwKKK.KwwK",
        "......KwK....KKK",
        "......KKK.......",
        "................",
        "................",
        "................",
    ],
    'Uzi': [
        "................",
        "................",
        "................",
        "..........KKKKK.",
        "...KKKKKKKK...K.",
        "..KGgggggggKKKK.",
        "KKKGGGGGGGGGK...",
        "KgKGGGGGGGGGK...",
        "KKKKKKGGGKKKK...",
        ".....KGGGK.K....",
        ".....KGGGKK.....",
        ".....KgGGK......",
        ".....KgGGK......",
        ".....KgGGK......",
        ".....KKKKK......",
        "................",
    ],
    'Barrage': [
        "................",
        "................",
        "...........KK...",
        "..KKKKKKKKKKKK..",
        "KKKOooooooooOOK.",
        "KRKOollllllloOK.",
        "KrKOoooooooooOK.",
        "KRKOOOOOOOOOODK.",
        "KrKDDDDDDDDDDDK.",
        "KKKKKKKGKKKGKK..",
        "......KGK.KGK...",
        "......KKK.KKK...",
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
        img.fill(x, 1, 18, 18, (206, 210, 218))
        img.frame(x, 1, 18, 18, (18, 20, 24))
        for q in range(1, 17):
            img.set(x + q, 2, (150, 154, 164))
            img.set(x + 1, 1 + q, (150, 154, 164))
    # The slot after the nine tools is the platform tool: any click right of
    # the spawn point's slot draws platforms again, and this slot shows it.
    x = 4 + 18 * 9
    img.fill(x, 1, 18, 18, (206, 210, 218))
    img.frame(x, 1, 18, 18, (18, 20, 24))
    img.fill(x + 3, 7, 12, 6, (255, 255, 255))
    img.frame(x + 3, 7, 12, 6, (0, 0, 0))
    for q in range(3):
        img.set(x + 2 + q, 5, (40, 90, 200))
        img.set(x + 2, 5 + q, (40, 90, 200))
        img.set(x + 15 - q, 14, (40, 90, 200))
        img.set(x + 15, 14 - q, (40, 90, 200))
    draw_text(img, 193, 6, "F FLAG  H CAPTURE  CTRL SNAP  F12 PLAY", (220, 224, 230))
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
    # A soft vignette towards the edges keeps the middle brightest.
    for y in range(350):
        for x in range(800):
            dx, dy = (x - 400) / 400.0, (y - 175) / 175.0
            v = 1.0 - 0.10 * (dx * dx) - 0.07 * (dy * dy)
            img.set(x, y, shade(img.get(x, y), v))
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
        img.set(x, 0, dark)
        img.set(x, 1, steel)
        img.set(x, 2, lite)
        img.set(x, 3, steel)
        img.set(x, 4, dark)
        img.set(x, 347, lite)
        img.set(x, 348, steel)
        img.set(x, 349, dark if (x // 3) % 5 else None)
    for x in range(20, 800, 64):
        rivet(img, x, 347)
        rivet(img, x, 1)
    # Corner brackets of the frame.
    for (cx, cy, sx, sy) in ((3, 0, 1, 1), (796, 0, -1, 1), (3, 346, 1, -1), (796, 346, -1, -1)):
        for i in range(12):
            img.set(cx + sx * i, cy, steel)
            img.set(cx + sx * i, cy + sy, dark)
            img.set(cx, cy + sy * i, steel)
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
    """A round badge: dusk disc, crossed rifles, an army helmet in front."""
    img = Img(64, 64)
    for y in range(64):
        for x in range(64):
            d = math.hypot(x - 31.5, y - 31.5)
            if d <= 31.5:
                c = dither_pick([(255, 214, 110), (240, 130, 70), (150, 50, 90), (60, 24, 70)], y / 63, x, y)
                if d > 28.5:
                    c = (20, 14, 24) if d > 30.5 or d < 29.5 else (250, 200, 120)
                img.set(x, y, c)
    for sgn in (1, -1):
        for t in range(-24, 25):
            x, y = 31.5 + sgn * t * 0.8, 34 + t * 0.6
            for w in (-1, 0, 1):
                img.set(x, y + w, (30, 30, 36) if abs(w) == 1 else (110, 112, 124))
            if t > 12:
                for w in (-2, -1, 0, 1, 2):
                    img.set(x, y + w, (120, 76, 40) if abs(w) < 2 else (40, 24, 14))
    helmet = Img(64, 64)
    for y in range(12, 40):
        for x in range(8, 56):
            dx, dy = (x - 31.5) / 20.0, (y - 37.0) / 22.0
            if dx * dx + dy * dy <= 1.0 and y <= 37:
                light = -dx * 0.6 - dy * 0.8
                c = mix((60, 70, 34), (150, 166, 96), max(0.0, min(1.0, 0.35 + light * 0.6)))
                helmet.set(x, y, c)
    for x in range(6, 58):
        for y in range(37, 42):
            helmet.set(x, y, (70, 80, 40) if y < 40 else (44, 50, 26))
    for x in range(14, 50, 6):
        for y in range(16, 37):
            if helmet.get(x + (y // 3) % 2, y) is not None and (y + x) % 4 == 0:
                helmet.set(x + (y // 3) % 2, y, (50, 58, 28))
    helmet = helmet.outlined((16, 16, 12), diagonal=True)
    img.blit(helmet, 0, 0)
    for j, row in enumerate(["..#..", "..#..", "#####", ".###.", ".#.#."]):
        for i, ch in enumerate(row):
            if ch == '#':
                img.fill(27 + 2 * i, 24 + 2 * j, 2, 2, (250, 220, 100))
    draw_text(img, 32 - text_width("QF") // 2 + 1, 49, "QF", (20, 10, 10))
    draw_text(img, 32 - text_width("QF") // 2, 48, "QF", (255, 236, 170))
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


def gunshot(seed, length, crack_hp, body_lp, body_decay, thump_hz, thump_gain, crack_decay=0.012, ring=None,
            drive=1.6):
    """A gunshot: a bright crack, a filtered noise body, a low thump and an optional ring."""
    s = Synth(seed)
    n = n_of(length)
    crack = mul(highpass(s.noise(n), crack_hp), env_exp(n, 0.0004, crack_decay))
    cut = [body_lp * math.exp(-i / RATE / (body_decay * 2.5)) + 200 for i in range(n)]
    body = mul(lowpass(s.noise(n), cut), env_exp(n, 0.001, body_decay))
    thump = mul(tone(expsweep(n, thump_hz * 2.5, thump_hz)), env_exp(n, 0.001, 0.04))
    parts = [crack, body, thump]
    gains = [1.0, 1.6, thump_gain]
    if ring:
        f, g, d = ring
        parts.append(mul(bandpass(s.noise(n), f, 14), env_exp(n, 0.001, d)))
        gains.append(g)
    out = softclip(add(*parts, gains=gains), drive)
    return fade_tail(out, 0.03)


def formant_voice(seed, pitch, vowels, length, breath=0.15, jitter=0.02):
    """A crude vocal tract: a buzzing glottal source through three formant
    resonators whose frequencies glide through the given vowels."""
    s = Synth(seed)
    n = n_of(length)
    freqs = []
    wobble = 0.0
    for i in range(n):
        t = i / max(1, n - 1)
        wobble += (s.rnd.uniform(-1, 1) * jitter - wobble) * 0.01
        freqs.append(pitch(t) * (1 + wobble))
    src = [v - 0.3 * w for v, w in zip(tone(freqs, "saw"), tone([f * 2 for f in freqs], "saw"))]
    src = add(lowpass(src, 3000), highpass(s.noise(n), 1500), gains=[1.0, breath])

    def track(k):
        out = []
        for i in range(n):
            t = i / max(1, n - 1) * (len(vowels) - 1)
            j = min(int(t), len(vowels) - 2)
            f = t - j
            out.append(vowels[j][k] + (vowels[j + 1][k] - vowels[j][k]) * f)
        return out
    return add(bandpass(src, track(0), 6), bandpass(src, track(1), 9), bandpass(src, track(2), 12),
               gains=[1.0, 0.55, 0.25])


AH, UH, UGH, OH, EH = (760, 1150, 2500), (640, 1190, 2390), (520, 920, 2400), (500, 800, 2450), (600, 1700, 2500)


def brass(freq, length, vibrato=0.0, wah=None, seed=0):
    """A brassy note: saw plus square, a low-pass that opens with the attack."""
    n = n_of(length)
    f = [freq * (1 + vibrato * math.sin(2 * math.pi * 5.5 * i / RATE) * min(1, i / RATE / 0.15)) for i in range(n)]
    raw = add(tone(f, "saw"), tone(f, "square"), gains=[0.7, 0.3])
    env = [min(1.0, i / (0.025 * RATE)) * (1 - 0.25 * i / n) for i in range(n)]
    cut = wah or [700 + 2200 * min(1.0, i / (0.05 * RATE)) for i in range(n)]
    return fade_tail(mul(lowpass(lowpass(raw, cut), cut), env), min(0.06, length / 3))


def espeak_line(text, args):
    """The spoken line from espeak-ng at 22050 Hz, trimmed; None without espeak-ng."""
    exe = shutil.which("espeak-ng")
    if not exe:
        return None
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "line.wav")
        subprocess.run([exe] + args + ["-w", path, text], check=True, stdout=subprocess.DEVNULL)
        if shutil.which("sox"):
            fixed = os.path.join(tmp, "fixed.wav")
            subprocess.run(["sox", path, "-r", str(RATE), "-c", "1", "-b", "16", fixed], check=True)
            path = fixed
        with wave.open(path, "rb") as w:
            raw = w.readframes(w.getnframes())
            width = w.getsampwidth()
    if width != 2:
        return None
    x = [v / 32768.0 for v in struct.unpack("<%dh" % (len(raw) // 2), raw)]
    peak = max(abs(v) for v in x) or 1.0
    idx = [i for i, v in enumerate(x) if abs(v) > 0.02 * peak]
    x = x[max(0, idx[0] - 100): idx[-1] + 400]
    return [v / peak for v in x]


def place(dst, src, at, gain=1.0):
    i0 = n_of(at)
    if len(dst) < i0 + len(src):
        dst.extend([0.0] * (i0 + len(src) - len(dst)))
    for i, v in enumerate(src):
        dst[i0 + i] += v * gain
    return dst


def cheer(seed, length):
    """A crowd-ish roar: band-limited noise with a slow swell and chatter."""
    s = Synth(seed)
    n = n_of(length)
    roar = bandpass(s.noise(n), 1200, 0.7)
    chatter = [1 + 0.35 * math.sin(2 * math.pi * (7 + 3 * math.sin(i / RATE * 2.1)) * i / RATE) for i in range(n)]
    env = [min(1.0, i / (0.25 * RATE)) * (1 - i / n) ** 0.7 for i in range(n)]
    return mul(mul(roar, chatter), env)


def make_sounds():
    write_wav("9MM", [gunshot(1, 0.24, 2600, 2600, 0.04, 120, 0.9, crack_decay=0.01)], 16)
    write_wav("ARIFLE", [gunshot(2, 0.26, 1800, 3200, 0.05, 85, 1.3, crack_decay=0.012,
                                 ring=(2900, 2.2, 0.05), drive=2.0)], 16)
    write_wav("UZI", [gunshot(3, 0.11, 3200, 4000, 0.022, 150, 0.6, crack_decay=0.007, drive=2.2)], 8)
    shot = gunshot(4, 0.45, 1400, 2200, 0.08, 60, 1.6, crack_decay=0.018, ring=(1900, 1.0, 0.12), drive=2.2)
    echo = lowpass(lowpass(shot, 1400), 1400)
    left = add(shot, delay(echo, 0.085), gains=[1.0, 0.4])[:len(shot)]
    right = add(shot, delay(echo, 0.12), gains=[1.0, 0.4])[:len(shot)]
    write_wav("SRIFLE", [fade_tail(left, 0.08), fade_tail(right, 0.08)], 16)
    make_blast_sounds()
    make_impact_sounds()
    make_jingles()
    make_voices()


def make_blast_sounds():
    s = Synth(5)
    n = n_of(1.15)
    cut = [5000 * math.exp(-i / RATE / 0.12) + 180 for i in range(n)]
    boom = mul(lowpass(lowpass(s.noise(n), cut), cut), env_exp(n, 0.002, 0.32))
    sub = mul(tone(expsweep(n, 120, 28)), env_exp(n, 0.002, 0.3))
    crackle = [0.0] * n
    for _ in range(70):
        i = int(s.rnd.random() ** 1.6 * n * 0.8)
        for k in range(40):
            if i + k < n:
                crackle[i + k] += s.rnd.uniform(-1, 1) * math.exp(-k / 8) * (1 - i / n)
    crack = mul(highpass(s.noise(n), 2000), env_exp(n, 0.0005, 0.015))
    write_wav("EXPLODE", [fade_tail(softclip(add(boom, sub, crackle, crack, gains=[5.0, 1.2, 0.35, 0.8]), 1.8),
                                    0.3)], 16)
    n = n_of(0.6)
    cut = [7000 * math.exp(-i / RATE / 0.06) + 300 for i in range(n)]
    burst = mul(lowpass(s.noise(n), cut), env_exp(n, 0.0005, 0.1))
    pop = mul(tone(expsweep(n, 300, 60)), env_exp(n, 0.001, 0.05))
    crack = mul(highpass(s.noise(n), 2500), env_exp(n, 0.0003, 0.01))
    write_wav("FLAK", [fade_tail(softclip(add(burst, pop, crack, gains=[3.0, 0.9, 1.2]), 2.0), 0.12)], 16)
    n = n_of(0.32)
    thonk = mul(tone(expsweep(n, 240, 75)), env_exp(n, 0.001, 0.06))
    tube = mul(bandpass(s.noise(n), expsweep(n, 900, 300), 3), env_exp(n, 0.001, 0.05))
    click = mul(highpass(s.noise(n), 3000), env_exp(n, 0.0003, 0.004))
    write_wav("GRENADE", [fade_tail(softclip(add(thonk, tube, click, gains=[1.0, 2.5, 0.6]), 1.5), 0.06)], 16)
    n = n_of(0.48)
    hiss = mul(bandpass(s.noise(n), expsweep(n, 700, 3500), 1.2), [min(1, i / (0.03 * RATE)) *
                                                                   math.exp(-i / RATE / 0.2) for i in range(n)])
    thump = mul(tone(expsweep(n, 160, 50)), env_exp(n, 0.001, 0.05))
    roar = mul(lowpass(s.noise(n), 600), env_exp(n, 0.005, 0.12))
    write_wav("ROCKET", [fade_tail(softclip(add(hiss, thump, roar, gains=[2.2, 1.0, 1.4]), 1.5), 0.1)], 16)


def make_impact_sounds():
    s = Synth(6)
    n = n_of(0.55)
    f = [v * (1 + 0.025 * math.sin(2 * math.pi * 31 * i / RATE)) for i, v in enumerate(expsweep(n, 3300, 1100))]
    whine = mul(tone(f), [min(1, i / (0.012 * RATE)) * math.exp(-i / RATE / 0.2) for i in range(n)])
    ping = mul(bandpass(s.noise(n), 4500, 3), env_exp(n, 0.0003, 0.01))
    write_wav("RICOCHET", [fade_tail(add(whine, ping, gains=[0.8, 2.0]), 0.1)], 16)
    n = n_of(0.32)
    partials = ((1870, 0.11, 1.0), (3010, 0.08, 0.7), (4250, 0.05, 0.55), (5600, 0.035, 0.4), (7300, 0.02, 0.3))
    chink = add(*[mul(tone([fr] * n), env_exp(n, 0.0003, d)) for fr, d, _ in partials],
                gains=[g for _, _, g in partials])
    click = mul(highpass(s.noise(n), 5000), env_exp(n, 0.0002, 0.003))
    write_wav("CHINK", [fade_tail(add(chink, click, gains=[1.0, 1.5]), 0.06)], 16)
    n = n_of(0.09)
    pop = mul(tone(expsweep(n, 1100, 180)), env_exp(n, 0.0005, 0.022))
    pop = add(pop, mul(lowpass(s.noise(n), 3000), env_exp(n, 0.0002, 0.004)), gains=[1.0, 0.8])
    write_wav("POP", [fade_tail(pop, 0.02)], 8)
    n = n_of(0.38)
    squelch = mul(bandpass(s.noise(n), expsweep(n, 1300, 250), 2.5), env_exp(n, 0.002, 0.09))
    drops = [0.0] * n
    for k in range(7):
        at = s.rnd.uniform(0.0, 0.22)
        m = n_of(s.rnd.uniform(0.02, 0.05))
        blip = mul(tone(expsweep(m, s.rnd.uniform(500, 900), s.rnd.uniform(150, 300))), env_exp(m, 0.001, 0.012))
        place(drops, blip, at, s.rnd.uniform(0.4, 0.8))
    thud = mul(tone(expsweep(n, 140, 60)), env_exp(n, 0.001, 0.04))
    write_wav("SPLAT", [fade_tail(softclip(add(squelch, drops, thud, gains=[3.0, 0.7, 0.8]), 1.4), 0.06)], 8)


def chime(freq, length, decay):
    n = n_of(length)
    body = add(tone([freq] * n, "square"), tone([freq * 2] * n, "tri"), tone([freq * 3.01] * n), gains=[0.5, 0.4, 0.15])
    return mul(lowpass(body, 6000), env_exp(n, 0.002, decay))


def make_jingles():
    notes = [523.25, 659.25, 783.99, 1046.5, 1318.5]
    pw = []
    for i, f in enumerate(notes):
        place(pw, chime(f, 0.2, 0.06), 0.05 * i, 1.0)
    sparkle = []
    for i, f in enumerate(notes):
        place(sparkle, chime(f * 2, 0.15, 0.04), 0.05 * i + 0.09, 0.35)
    pw = add(pw, sparkle)
    write_wav("POWERUP", [fade_tail(pw, 0.04)], 8)
    sc = []
    tune = ((392.0, 0.0, 0.12), (523.25, 0.11, 0.12), (659.25, 0.22, 0.12), (783.99, 0.33, 0.22),
            (659.25, 0.52, 0.1), (1046.5, 0.62, 0.5))
    for f, at, d in tune:
        place(sc, chime(f, d + 0.15, d * 0.8), at, 1.0)
        place(sc, chime(f * 1.5, d + 0.1, d * 0.6), at, 0.25)
    for f in (523.25, 659.25, 783.99):
        place(sc, brass(f / 2, 0.55), 0.62, 0.35)
    write_wav("SCORE", [fade_tail(sc, 0.08)], 8)


def make_voices():
    die = formant_voice(8, lambda t: 150 - 70 * t + 8 * math.sin(t * 25), [AH, AH, UH, UGH], 0.62, breath=0.3)
    die = mul(die, [min(1, t / 0.04) * (1 - t / 0.62) ** 0.6 for t in (i / RATE for i in range(len(die)))])
    write_wav("DIE", [fade_tail(softclip(normalise(die), 1.3), 0.05)], 8)
    hit = formant_voice(9, lambda t: 175 - 45 * t, [UH, UGH], 0.2, breath=0.4)
    hit = mul(hit, [min(1, t / 0.012) * math.exp(-t / 0.07) for t in (i / RATE for i in range(len(hit)))])
    write_wav("MANHIT", [fade_tail(softclip(normalise(hit), 1.6), 0.03)], 8)
    make_jetpack()
    make_round_end_lines()


def make_jetpack():
    """Rushing exhaust that loops without a seam: the last samples cross-fade
    into the first, and the flutter runs a whole number of cycles."""
    s = Synth(10)
    n, fade = n_of(0.75), n_of(0.12)
    raw_n = n + fade
    noise = s.noise(raw_n)
    rush = bandpass(noise, 800, 0.6)
    rumble = lowpass(lowpass(s.noise(raw_n), 220), 220)
    hiss = highpass(s.noise(raw_n), 4000)
    x = add(rush, rumble, hiss, gains=[1.0, 3.0, 0.15])
    flutter = [1 + 0.12 * math.sin(2 * math.pi * 12 * i / n) for i in range(raw_n)]
    x = mul(x, flutter)
    loop = x[:n]
    for i in range(fade):
        t = i / fade
        loop[i] = x[i] * math.sqrt(t) + x[n + i] * math.sqrt(1 - t)
    write_wav("JETPACK", [softclip(normalise(loop, 0.8), 1.2)], 8)


def make_round_end_lines():
    voice = espeak_line("Who's da man!", ["-v", "en-us+m3", "-s", "150", "-p", "72", "-a", "200"])
    win = []
    # Fanfare: da-da-da-DAAA in G under the voice, and a cheer.
    for f, at, d in ((392.0, 0.0, 0.1), (392.0, 0.12, 0.1), (392.0, 0.24, 0.1), (523.25, 0.36, 0.7)):
        place(win, brass(f, d + 0.05, vibrato=0.01 if d > 0.5 else 0.0), at, 0.5)
        place(win, brass(f * 1.26, d + 0.05), at, 0.3)
    place(win, cheer(13, 1.4), 0.3, 0.35)
    if voice:
        place(win, voice, 0.3, 1.0)
    else:
        place(win, formant_voice(14, lambda t: 220 - 60 * t, [UH, AH, EH, AH], 0.8), 0.3, 0.9)
    write_wav("WHODAMAN", [fade_tail(softclip(normalise(win), 1.2), 0.1)], 8)
    voice = espeak_line("Loser!", ["-v", "en-us+m1", "-s", "110", "-p", "25", "-a", "200"])
    lose = []
    # The sad trombone: four falling notes, the last one wobbling.
    for f, at, d, vib in ((233.1, 0.55, 0.28, 0.0), (220.0, 0.85, 0.28, 0.0), (207.7, 1.15, 0.28, 0.0),
                          (196.0, 1.45, 0.8, 0.03)):
        m = n_of(d)
        wah = [500 + 900 * (0.5 + 0.5 * math.sin(math.pi * min(1, i / m * 1.5))) for i in range(m)]
        place(lose, brass(f, d, vibrato=vib, wah=wah), at, 0.55)
    if voice:
        place(lose, voice, 0.0, 1.0)
    else:
        place(lose, formant_voice(16, lambda t: 120 - 30 * t, [OH, UGH, EH], 0.6), 0.0, 0.9)
    write_wav("LOSER", [fade_tail(softclip(normalise(lose), 1.2), 0.15)], 8)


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
