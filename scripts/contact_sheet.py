#!/usr/bin/env python3
"""Contact sheets of play-run shots, to look over a whole sequence at once.

  contact_sheet.py sheet OUT.png SHOT.png...   every shot shrunk 4 times, ten to a
                                               row, each labelled with the number
                                               in its file name (a play run's tick)
  contact_sheet.py zoom IN.png OUT.png X0 Y0 X1 Y1 [TIMES]
                                               the pixels X0..X1-1, Y0..Y1-1 of IN
                                               enlarged TIMES times (default 3)

Shots every 20 ticks of the exit scene, for example:
  s="key Escape; shot /tmp/x/t0000.png"
  for t in $(seq 20 20 1460); do s+="; wait 20; shot /tmp/x/t$(printf %04d $t).png"; done
  build/velq --data build/demo --nosound --play "$s"
  scripts/contact_sheet.py sheet /tmp/sheet.png /tmp/x/t*.png
The pictures are for looking at; they are not kept in the repository.
"""
import os
import re
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from check import read_png  # noqa: E402

# Digits 3 pixels wide and 5 high, row by row from the top.
DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
          "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"]


def write_png(path, width, height, pixels):
    """pixels: a list of rows of (r, g, b)."""
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def label(canvas, x, y, text, scale=2):
    for k, ch in enumerate(text):
        if not ch.isdigit():
            continue
        bits = DIGITS[int(ch)]
        for r in range(5):
            for c in range(3):
                if bits[r * 3 + c] == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            canvas[y + r * scale + dy][x + (k * 4 + c) * scale + dx] = (255, 220, 0)


def sheet(out, shots, shrink=4, columns=10, gap=4):
    tiles = []
    for path in shots:
        w, h, rows = read_png(path)
        tw, th = w // shrink, h // shrink
        tile = [[rows[y * shrink + shrink // 2][x * shrink + shrink // 2] for x in range(tw)] for y in range(th)]
        number = re.findall(r"\d+", os.path.basename(path))
        tiles.append((tile, tw, th, number[-1] if number else ""))
    tw, th = tiles[0][1], tiles[0][2]
    rows_of_tiles = (len(tiles) + columns - 1) // columns
    width, height = columns * (tw + gap) + gap, rows_of_tiles * (th + gap) + gap
    canvas = [[(40, 40, 40)] * width for _ in range(height)]
    for i, (tile, _, _, number) in enumerate(tiles):
        x0, y0 = gap + (i % columns) * (tw + gap), gap + (i // columns) * (th + gap)
        for y in range(th):
            canvas[y0 + y][x0:x0 + tw] = tile[y]
        label(canvas, x0 + 2, y0 + 2, number)
    write_png(out, width, height, canvas)


def zoom(src, out, x0, y0, x1, y1, times=3):
    _, _, rows = read_png(src)
    canvas = []
    for y in range(y0, y1):
        row = [rows[y][x] for x in range(x0, x1) for _ in range(times)]
        canvas.extend([row] * times)
    write_png(out, (x1 - x0) * times, (y1 - y0) * times, canvas)


def main(args):
    if len(args) >= 3 and args[0] == "sheet":
        sheet(args[1], args[2:])
    elif len(args) in (7, 8) and args[0] == "zoom":
        zoom(args[1], args[2], *map(int, args[3:]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
