#!/usr/bin/env python3
"""Checks for the end-to-end walks: PNG shots compared by their pixels, and
recordings of SDL's disk audio driver (44100 Hz, stereo, signed 16-bit).

  check.py same A.png B.png [Y0 Y1]   the pixels (of rows Y0..Y1-1) are equal
  check.py differ A.png B.png [Y0 Y1] they are not
  check.py golden GOLDEN.png SHOT.png shot equals the golden picture; with
                                      VELQ_UPDATE_GOLDEN=1 the golden is rewritten
  check.py lit A.png B.png X Y        pixel (X, Y) of B is A's brightened by (40, 50, 70)
  check.py music REC.raw              the recording is not silent
  check.py tone REC.raw HZ            a tone of HZ stands out somewhere in the second half
                                      and nowhere in the first
  check.py louder REC.raw RATIO       the first second of sound is about RATIO times
                                      as loud as the last second
  check.py brightness A.png B.png LOW HIGH
                                      B's mean brightness is LOW..HIGH times A's
  check.py fades REC.raw              the sound keeps its level for two seconds, then
                                      falls, never rising again, through about half
                                      of it to below an eighth
  check.py covered DEPTH.png          no pixel of a depth picture (velq-scene render
                                      --depth, 16-bit gray) is 0: a face drew every one
"""
import math
import os
import shutil
import struct
import sys
import zlib


def png_stream(path):
    """The header and the inflated (still filtered) image data of a PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, header, idat = 8, b"", b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IHDR":
            header = data[pos + 8:pos + 8 + length]
        elif kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    return header, zlib.decompress(idat)


def read_png(path):
    """Returns (width, height, rows of pixels) of an 8-bit RGB/RGBA PNG (pixels as RGB
    tuples) or a 16-bit gray one (pixels as 1-tuples of the value)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) not in ((8, 2), (8, 6), (16, 0)):
                raise SystemExit(f"{path}: unsupported PNG format")
            channels = {2: 3, 6: 4, 0: 2}[colour]  # bytes a pixel
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if colour == 0:
            rows.append([(line[2 * x] << 8 | line[2 * x + 1],) for x in range(width)])
        else:
            rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows



def count_differences(a, b, y0=None, y1=None):
    # Identical filtered data is identical pixels; decoding (slow here) is only
    # needed to count differences or to look at some rows.
    if y0 is None and png_stream(a) == png_stream(b):
        return 0
    ra, rb = read_png(a)[2], read_png(b)[2]
    if y0 is not None:
        ra, rb = ra[y0:y1], rb[y0:y1]
    return sum(1 for la, lb in zip(ra, rb) for pa, pb in zip(la, lb) if pa != pb)


def mean_brightness(path):
    rows = read_png(path)[2]
    return sum(sum(p) for row in rows for p in row) / (3 * len(rows) * len(rows[0]))


def samples(path):
    with open(path, "rb") as f:
        data = f.read()
    count = len(data) // 4
    frames = struct.unpack("<%dh" % (count * 2), data[:count * 4])
    return [(frames[2 * i] + frames[2 * i + 1]) / 2 for i in range(count)]


def rms(values):
    return math.sqrt(sum(v * v for v in values) / max(1, len(values)))


def tone_strength(block, hz, rate=44100):
    """Goertzel power of hz in the block, relative to the block's energy."""
    k = 2 * math.cos(2 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for v in block:
        s1, s2 = v + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    energy = sum(v * v for v in block) * len(block) / 2
    return power / energy if energy else 0.0


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd in ("same", "differ"):
        region = (int(args[2]), int(args[3])) if len(args) == 4 else (None, None)
        n = count_differences(args[0], args[1], *region)
        if (n == 0) != (cmd == "same"):
            raise SystemExit(f"{cmd}: {args[0]} and {args[1]} differ in {n} pixels")
    elif cmd == "golden":
        golden, shot = args
        if os.environ.get("VELQ_UPDATE_GOLDEN") == "1":
            shutil.copyfile(shot, golden)
            print(f"updated {golden}")
            return
        if not os.path.exists(golden):
            raise SystemExit(f"missing golden {golden} (run with VELQ_UPDATE_GOLDEN=1 to create it)")
        n = count_differences(golden, shot)
        if n:
            raise SystemExit(f"{shot} differs from {golden} in {n} pixels")
    elif cmd == "lit":
        a, b, x, y = args[0], args[1], int(args[2]), int(args[3])
        pa, pb = read_png(a)[2][y][x], read_png(b)[2][y][x]
        want = tuple(min(255, c + d) for c, d in zip(pa, (40, 50, 70)))
        if pb != want:
            raise SystemExit(f"lit: pixel {x},{y} is {pb}, expected {want} from {pa}")
    elif cmd == "music":
        level = rms(samples(args[0]))
        if level < 200:
            raise SystemExit(f"music: recording is silent (rms {level:.1f})")
    elif cmd == "tone":
        s, hz, block = samples(args[0]), float(args[1]), 2048
        strengths = [tone_strength(s[i:i + block], hz) for i in range(0, len(s) - block, block)]
        half = len(strengths) // 2
        first, second = max(strengths[:half], default=0), max(strengths[half:], default=0)
        if not (second > 0.2 and second > 4 * first):
            raise SystemExit(f"tone {hz}: strongest {second:.3f} after, {first:.3f} before")
    elif cmd == "louder":
        s, ratio = samples(args[0]), float(args[1])
        start = next((i for i, v in enumerate(s) if v), len(s))  # the device starts before the music
        first, last = rms(s[start + 4410:start + 44100]), rms(s[-44100:])
        if last == 0 or not (0.75 * ratio < first / last < 1.33 * ratio):
            raise SystemExit(f"louder: first {first:.1f}, last {last:.1f}, expected ratio {ratio}")
    elif cmd == "brightness":
        a, b, low, high = mean_brightness(args[0]), mean_brightness(args[1]), float(args[2]), float(args[3])
        if a == 0 or not (low <= b / a <= high):
            raise SystemExit(f"brightness: {args[1]} is {b:.1f}, {args[0]} {a:.1f}: expected {low}..{high} times")
    elif cmd == "fades":
        s = samples(args[0])
        start = next((i for i, v in enumerate(s) if v), len(s))
        level = [rms(s[i:i + 4410]) for i in range(start, len(s) - 4410, 4410)]  # tenths of a second
        full = sorted(level[:10])[5] if len(level) >= 10 else 0
        drop = next((i for i, v in enumerate(level) if v < 0.9 * full), len(level))
        falling = level[drop:]
        if not (len(level) >= 30 and drop >= 18  # the menu's second and the scene's, before the key
                and any(0.4 * full < v < 0.6 * full for v in falling)  # half way
                and min(level) < full / 8  # near the end
                and all(b <= 1.05 * a + 1 for a, b in zip(falling, falling[1:]))):  # never louder again
            shown = ", ".join(f"{v:.0f}" for v in level)
            raise SystemExit(f"fades: levels by tenths of a second {shown}: expected steady, then falling "
                             "through half to below an eighth")
    elif cmd == "covered":
        rows = read_png(args[0])[2]
        bare = sum(1 for row in rows for p in row if p[0] == 0)
        if bare:
            share = 100.0 * bare / (len(rows) * len(rows[0]))
            raise SystemExit(f"covered: {args[0]}: {bare} pixels ({share:.2f} %) were drawn by no face")
    else:
        raise SystemExit(f"unknown check {cmd}")


if __name__ == "__main__":
    main()
