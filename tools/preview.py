#!/usr/bin/env python3
"""Writes zoomed PNG previews of the game's pictures into /tmp/preview/.

Reads the BMP files back from Data/ (so the previews show what the game
loads), draws magenta as a pale checker, and adds two sheets: every game
sprite on the white of a map, and soldiers put together the way the game
draws them (head, helmet, armour, gun and jetpack at their offsets).

Usage: tools/preview.py [--zoom N] [--out DIR]
"""

import argparse
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAGENTA = (255, 0, 255)


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    w, h = struct.unpack_from("<ii", data, 18)
    bpp = struct.unpack_from("<H", data, 28)[0]
    assert bpp == 24, path
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(abs(h)):
        src = y if h < 0 else abs(h) - 1 - y
        base = offset + src * stride
        row = []
        for x in range(w):
            b, g, r = data[base + 3 * x: base + 3 * x + 3]
            row.append((r, g, b))
        rows.append(row)
    return rows


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for c in row:
            raw += bytes(c)

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def zoom(rows, k, checker=True, bg=None):
    out = []
    for y, row in enumerate(rows):
        line = []
        for x, c in enumerate(row):
            if c == MAGENTA:
                if bg is not None:
                    c = bg
                elif checker:
                    c = (255, 255, 255) if (x + y) % 2 == 0 else (222, 222, 230)
            line += [c] * k
        for _ in range(k):
            out.append(list(line))
    return out


class Canvas:
    def __init__(self, w, h, c=(255, 255, 255)):
        self.rows = [[c] * w for _ in range(h)]

    def draw(self, rows, x, y, sx=0, sy=0, sw=None, sh=None):
        sw = len(rows[0]) if sw is None else sw
        sh = len(rows) if sh is None else sh
        for j in range(sh):
            for i in range(sw):
                c = rows[sy + j][sx + i]
                yy, xx = y + j, x + i
                if c != MAGENTA and 0 <= yy < len(self.rows) and 0 <= xx < len(self.rows[0]):
                    self.rows[yy][xx] = c

    def box(self, x0, y0, x1, y1, fill, edge):
        for y in range(y0, y1):
            for x in range(x0, x1):
                edge_px = y in (y0, y1 - 1) or x in (x0, x1 - 1)
                self.rows[y][x] = edge if edge_px else fill


def game(name):
    return read_bmp(os.path.join(ROOT, "Data", "Game", name + ".bmp"))


def soldier_sheet():
    """Soldiers as the game draws them, on a white map above a platform."""
    c = Canvas(200, 70)
    c.box(0, 52, 200, 70, (255, 255, 255), (0, 0, 0))
    torso, head, helmet, armour, jet = game("Torso"), game("Head"), game("Helmet"), game("Armour"), game("Jetpack")
    strips = [game("LTorso"), game("RTorso")]
    jets = [game("JLTorso"), game("JRTorso")]
    guns = ["Pistol", "ARifle", "Rifle", "GLaunch", "Uzi", "Barrage"]
    x = 8
    # One soldier per gun and facing, alternating still / running / flying.
    for gi, gun in enumerate(guns):
        for facing in (0, 1):
            L, T = x, 36
            kind = (gi * 2 + facing) % 3
            if kind == 0:
                c.draw(torso, L, T)
            elif kind == 1:
                c.draw(strips[facing], L, T, sx=10 * (gi % 3), sw=10)
            else:
                c.draw(jets[facing], L, T - 10)
                T -= 10
            c.draw(head, L + 1, T - 8)
            if gi % 2 == 0:
                c.draw(helmet, L, T - 9)
            if gi >= 3:
                c.draw(armour, L + 2, T)
            g = game(("L" if facing == 0 else "R") + gun)
            c.draw(g, L - 4 if facing == 0 else L - 2, T + 2)
            if kind == 2 or gi == 5:
                cx = L + 5
                c.draw(jet, cx + 1 if facing == 0 else cx - 6, T)
            x += 16
    return c.rows


def sprites_sheet():
    names = ["Spark", "Laser", "Aimer", "Bullet", "Grenade", "Rocket", "Head", "Helmet", "Armour",
             "Jetpack", "Holder", "Spawn", "Arrow", "Frag", "Frag2B", "BigFrag1", "BigFrag2", "BigFrag3",
             "SmallFrag1", "SmallFrag2", "SmallFrag3", "Round", "Round_G", "Round_U", "Round_F",
             "Pwr_Helmet", "Pwr_Armour", "Pwr_ARifle", "Pwr_Rifle", "Pwr_GLaunch", "Pwr_Uzi",
             "Pwr_Barrage", "Pwr_Jetpack", "Smoke1", "Smoke2", "Smoke3", "Explosion1", "Explosion2",
             "Explosion3", "RFlag", "LFlag", "Drag", "LTorso", "RTorso", "Torso", "JLTorso", "JRTorso"]
    c = Canvas(240, 150)
    x, y, rowh = 2, 2, 0
    for n in names:
        rows = game(n)
        w, h = len(rows[0]), len(rows)
        if x + w > 238:
            x, y, rowh = 2, y + rowh + 3, 0
        c.draw(rows, x, y)
        x += w + 3
        rowh = max(rowh, h)
    return c.rows


def base(name):
    return read_bmp(os.path.join(ROOT, "Data", "Base", name + ".bmp"))


def text(c, font, s, x, y):
    for j, ch in enumerate(s):
        if ch != ' ' and ord(ch) < 128:
            c.draw(font, x + 8 * j, y, sx=7 * ord(ch), sw=7, sh=9)


def start_screen(font):
    """The selection screen as the game draws it: list, highlight, EXIT, cursor."""
    c = Canvas(800, 600)
    c.draw(base("Bkg"), 0, 0)
    c.draw(base("MapList"), 287, 239)
    names = ["NEW MAP (800X600)", "ARENA", "SECOND ARENA", "TOWERS", "THE PIT", "SKY BRIDGES",
             "CANYON RUN", "CAPTURE THE FLAG ONE", "WWWWWWWWWWWWWWWWWWWWWWWWWW"]
    sel = base("MapSel")
    for i, n in enumerate(names):
        ty = 239 + 8 + 12 * i
        text(c, font, n, 292, ty)
        if i == 2:
            c.draw(sel, 287, ty - 2)
    c.draw(base("ButtonOut"), 20, 571)
    text(c, font, "EXIT", 41, 574)
    c.draw(base("Cursor"), 400, 275)
    return c.rows


def console_screen(font):
    c = Canvas(800, 600)
    c.draw(base("Bkg"), 0, 0)
    bk = read_bmp(os.path.join(ROOT, "Data", "Console", "Bkg.bmp"))
    c.draw(bk, 0, 0)
    log = [" --- QUILLFRAY CONSOLE --- ", "TYPE CMDLIST TO VIEW A LIST OF COMMANDS.", ">CMDLIST",
           "  GET", "  SET", "  CMDLIST", "  VARLIST", "  QUIT", "  EDIT", "  END", "  SAVE", "  LOAD",
           "  EXEC", ">GET FRAGLIMIT", "FRAGLIMIT = 12", ">LOAD DATA\\MAPS\\ARENA.MAP",
           "LOADED MAP DATA\\MAPS\\ARENA.MAP (1600X1200, 23 PLATFORMS)", "UNRECOGNIZED COMMAND.",
           "ERROR: \"FOO\" DOES NOT EXIST", "abcdefghijklmnopqrstuvwxyz 0123456789 !?.,:;'\"()[]{}<>/\\|_-+=*&^%$#@~`"]
    for k, line in enumerate(reversed(log)):
        text(c, font, line, 4, 326 - 11 * k)
    text(c, font, ">SET AI 0", 4, 337)
    return c.rows


def game_screen(font):
    """A stretch of a map in play, HUD included, and the editor's bar."""
    c = Canvas(800, 600)
    for (x0, y0, x1, y1) in ((40, 400, 420, 440), (470, 330, 760, 352), (120, 250, 300, 266), (0, 560, 800, 600)):
        c.box(x0, y0, x1, y1, (255, 255, 255), (0, 0, 0))
    torso, head, helmet, armour, jet = game("Torso"), game("Head"), game("Helmet"), game("Armour"), game("Jetpack")
    strips = [game("LTorso"), game("RTorso")]
    def soldier(L, T, facing, gun, pose, frame=0, helm=False, arm=False, jp=False):
        if pose == "run":
            c.draw(strips[facing], L, T, sx=10 * frame, sw=10)
        elif pose == "jet":
            c.draw(game(("JLTorso", "JRTorso")[facing]), L, T)
        else:
            c.draw(torso, L, T)
        c.draw(head, L + 1, T - 8)
        if helm:
            c.draw(helmet, L, T - 9)
        if arm:
            c.draw(armour, L + 2, T)
        c.draw(game(("L" if facing == 0 else "R") + gun), L - 4 if facing == 0 else L - 2, T + 2)
        if jp:
            x = L + 5
            c.draw(jet, x + 1 if facing == 0 else x - 6, T)
    soldier(200, 384, 1, "ARifle", "stand", helm=True)
    c.draw(game("Arrow"), 197, 384 - 38)
    c.draw(game("Aimer"), 290, 370)
    soldier(300, 384, 0, "Uzi", "run", 1, arm=True)
    soldier(520, 314, 0, "Barrage", "stand", helm=True, arm=True, jp=True)
    soldier(600, 280, 1, "Pistol", "jet", jp=True)
    soldier(700, 314, 0, "Rifle", "run", 2)
    for i in range(8):
        c.draw(game("Laser"), 700 - 20 * (i + 1), 321)
    c.draw(game("RFlag"), 150, 236, sx=0, sw=10)
    c.draw(game("Holder"), 250, 240)
    items = ["Pwr_Helmet", "Pwr_Armour", "Pwr_ARifle", "Pwr_Rifle", "Pwr_GLaunch", "Pwr_Uzi", "Pwr_Barrage", "Pwr_Jetpack"]
    for i, n in enumerate(items):
        c.draw(game(n), 60 + 40 * i, 543)
    c.draw(game("Explosion2"), 430, 300)
    for i, n in enumerate(["Smoke1", "Smoke2", "Smoke3"]):
        c.draw(game(n), 470 + 14 * i, 286 - 6 * i)
    c.draw(game("Grenade"), 380, 380)
    c.draw(game("Rocket"), 470, 300)
    for i in range(6):
        c.draw(game("Bullet"), 240 + 8 * i, 378)
    c.draw(head, 560, 250)
    for i, n in enumerate(["BigFrag1", "BigFrag2", "SmallFrag1", "SmallFrag2", "Spark", "Spark"]):
        c.draw(game(n), 566 + 9 * i, 258 + (i % 3) * 4)
    for i in range(12):
        c.draw(game("Frag" if i < 5 else "Frag2B"), 5 + 17 * i, 5)
    rs = game("Round")
    for i in range(12):
        c.draw(rs, 795 - 12 * 7 + 7 * i, 595 - 16)
    text(c, font, "SERGEANT", 205 - 32, 384 - 22)
    # The editor overlay.
    c.draw(base("HBar"), 0, 470)
    c.draw(base("VBar"), 640, 0)
    bar = game("EditBar")
    c.draw(bar, 150, 575)
    for i, n in enumerate(items + ["Spawn"]):
        c.draw(game(n), 155 + 18 * i, 570 if i == 3 else 577)
    d = game("Drag")
    c.draw(d, 480, 420, 0, 0, 16, 16)
    c.draw(d, 620 - 16, 420, 16, 0, 16, 16)
    c.draw(d, 480, 470 - 16, 0, 16, 16, 16)
    c.draw(d, 620 - 16, 470 - 16, 16, 16, 16, 16)
    c.draw(game("Spawn"), 540, 437)
    c.draw(base("Cursor"), 620, 470)
    return c.rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zoom", type=int, default=4)
    ap.add_argument("--out", default="/tmp/preview")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for folder in ("Base", "Game", "Console"):
        d = os.path.join(ROOT, "Data", folder)
        for name in sorted(os.listdir(d)):
            if not name.lower().endswith(".bmp"):
                continue
            rows = read_bmp(os.path.join(d, name))
            k = 1 if len(rows[0]) * len(rows) > 200000 else args.zoom
            write_png(os.path.join(args.out, "%s_%s.png" % (folder, name[:-4])), zoom(rows, k))
    write_png(os.path.join(args.out, "sheet_soldiers.png"), zoom(soldier_sheet(), args.zoom, checker=False))
    write_png(os.path.join(args.out, "sheet_sprites.png"), zoom(sprites_sheet(), args.zoom, checker=False))
    font = read_bmp(os.path.join(ROOT, "Data", "Console", "Font.bmp"))
    c = Canvas(420, 60, (230, 222, 200))
    lines = ["THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG", "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
             "the quick brown fox jumps over the lazy dog", ">SET FRAGLIMIT 12   LOADED DATA\\MAPS\\ARENA.MAP"]
    for i, line in enumerate(lines):
        for j, ch in enumerate(line):
            code = ord(ch)
            if code != 32:
                c.draw(font, 4 + 8 * j, 4 + 11 * i, sx=7 * code, sw=7, sh=9)
    write_png(os.path.join(args.out, "sheet_font.png"), zoom(c.rows, 3, checker=False))
    write_png(os.path.join(args.out, "screen_start.png"), zoom(start_screen(font), 1, checker=False))
    write_png(os.path.join(args.out, "screen_console.png"), zoom(console_screen(font), 1, checker=False))
    write_png(os.path.join(args.out, "screen_game.png"), zoom(game_screen(font), 1, checker=False))
    print("previews in", args.out)


if __name__ == "__main__":
    main()
