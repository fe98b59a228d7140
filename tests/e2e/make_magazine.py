#!/usr/bin/env python3
"""Builds the small magazine the end-to-end walks run in: catalogue, two topics,
articles of one to three pages with a link and a picture (and the files the
links name), screen pictures and
clock digits (24-bit BMP files; the viewer reads a BMP under any picture name),
fonts copied from DejaVu, three 8-bit mono WAV samples, a tiny looping MOD, and
the exit scene: one triangle in front of the camera ("handp.p3d"), a camera path
standing still ("handp.pkf") and a flare sprite ("lens.bmp").

usage: make_magazine.py DIR
"""
import os
import shutil
import struct
import sys
import wave

W, H = 640, 480


def bmp(path, width, height, pixel):
    """24-bit bottom-up BMP; pixel(x, y) -> (r, g, b)."""
    row_size = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


# Seven-segment digits, 6 x 11 cells each (the widest the clock's place at x 611
# takes: 611 + 4 x 6 + 4 = 639), so every digit is told apart in a shot.
SEGMENTS = {0: "abcdef", 1: "bc", 2: "abdeg", 3: "abcdg", 4: "bcfg", 5: "acdfg",
            6: "acdefg", 7: "abc", 8: "abcdefg", 9: "abcdfg"}


def digit_pixel(x, y):
    d, cx = divmod(x, 6)
    on = SEGMENTS[d]
    lit = ((y == 0 and "a" in on) or (y == 5 and "g" in on) or (y == 10 and "d" in on)
           or (cx == 5 and y <= 5 and "b" in on) or (cx == 5 and y >= 5 and "c" in on)
           or (cx == 1 and y <= 5 and "f" in on) or (cx == 1 and y >= 5 and "e" in on))
    return (230, 240, 200) if lit and 1 <= cx <= 5 else (10, 20, 30)


def scene(path, names=(("", ""),)):
    """A P3D scene (version 0x200) of one MODEL per (texture, map) name pair: a
    triangle 10 units ahead of a camera at the origin, corners ordered so that it
    faces the camera, with plain flags. The default is one triangle with the
    standard texture (empty name) and no map."""
    header = struct.pack("<4siiI3i", b"KV3D", 0x200, len(names), 0x11223344, 0, 0, 0).ljust(256, b"\0")
    no_parent = 0x42424242
    obj = struct.pack("<iiI", 0, 0, no_parent).ljust(36, b"\0")
    corners = [(-4.0, -3.0, 10.0), (4.0, -3.0, 10.0), (0.0, 4.0, 10.0)]
    mesh = struct.pack("<ii", len(corners), 1) + b"".join(struct.pack("<3f", *c) for c in corners)
    texels = struct.pack("<3f3f", 0.0, 120.0, 120.0, 0.0, 60.0, 120.0)  # rows, then columns
    objects = b""
    for texture, map_name in names:
        face = (struct.pack("<3i", 0, 1, 2) + texels + texture.encode().ljust(15, b"\0")
                + map_name.encode().ljust(15, b"\0") + struct.pack("<I", 1))
        objects += obj + mesh + face
    with open(path, "wb") as f:
        f.write(header + objects)


def camera_path(path):
    """A "KVK2" camera path of one key per track: at the origin looking along +z."""
    position = struct.pack("<i4f", 1, 0.0, 0.0, 0.0, 300.0)
    target = struct.pack("<i5f", 1, 0.0, 0.0, 10.0, 0.0, 300.0)
    with open(path, "wb") as f:
        f.write(b"KVK2" + position + target)


def glow_pixel(x, y):
    d = (x - 16) ** 2 + (y - 16) ** 2
    v = max(0, 255 - d * 255 // 256) // 2
    return (v, v, v)


def wav(path, samples, rate=22050):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(samples))


def tone(freq, seconds, rate=22050, amplitude=100):
    n = int(seconds * rate)
    period = rate / freq
    return [128 + (amplitude if (i % period) < period / 2 else -amplitude) for i in range(n)]


def mod(path):
    """A ProTracker module: one square-wave sample looping under one note."""
    sample = bytes([0x40] * 16 + [0xC0] * 16)  # signed 8-bit square wave
    out = bytearray(b"velq e2e".ljust(20, b"\0"))
    out += b"square".ljust(22, b"\0") + struct.pack(">HBBHH", len(sample) // 2, 0, 48, 0, len(sample) // 2)
    for _ in range(30):
        out += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes([1, 127]) + bytes(128) + b"M.K."
    pattern = bytearray(64 * 4 * 4)
    for row in range(0, 64, 16):  # sample 1, period 428, every 16 rows on channel 0
        pattern[row * 16:row * 16 + 4] = bytes([0x01, 0xAC, 0x10, 0x00])
    out += pattern + sample
    with open(path, "wb") as f:
        f.write(out)


CATALOGUE = """topic news News of the week
topic lab The lab
news alpha.txt Alpha: the first~page one
news beta.txt Beta: the second~part two
news gamma.txt Gamma: the third~part three
lab delta.txt Delta: lab notes~only one
!music main tune.mod
!sound article art.wav
!sound page page.wav
!sound back back.wav
"""

ARTICLES = {
    "alpha.txt": "<size 14><b>Alpha<\\b> <rem title>\r<br><size 10>"
                 "The first article has two pages. Open the <link http://example.org/a>"
                 "example site<\\link> to read more.\r<br>"
                 "<image pic.bmp> A picture sits beside this text.\r<br>"
                 "Again: <link HTTP://EXAMPLE.org/a>the same site<\\link>, and <link other.txt>another<\\link>.\r<newpage>"
                 "Page two of alpha.\r<br>Press Down for the next article.",
    "beta.txt": "<color FFE080>Beta<color 255 255 255> has three pages.\r<newpage>"
                "Second page of beta.\r<newpage>Third page of beta.",
    "gamma.txt": "Gamma is one page long. <link -docs/readme.txt>a dashed link<\\link>",
    "delta.txt": "Delta lives in the lab.",
}


def main():
    out = sys.argv[1]
    # The DejaVu folder the build found (ctest sets it for every test script).
    font_dir = os.environ.get("VELQ_FONT_DIR")
    if not font_dir:
        sys.exit("make_magazine.py: VELQ_FONT_DIR is not set (ctest sets it to the DejaVu folder the build found)")
    os.makedirs(os.path.join(out, "DATA"), exist_ok=True)
    files = {}

    def put(name, writer):
        files[name] = writer

    put("velq.cfg", lambda p: open(p, "w").write(CATALOGUE))
    for name, text in ARTICLES.items():
        # Tags close with '/'; the source above writes them with '\\' for legibility.
        put(name, lambda p, t=text: open(p, "wb").write(t.replace("<\\", "</").encode("latin-1")))
    put("_full.jpg", lambda p: bmp(p, W, H, lambda x, y: (40 + x * 80 // W, 60 + y * 60 // H, 120)))
    put("_help1.jpg", lambda p: bmp(p, W, 80, lambda x, y: (20, 30 + (x // 40) % 2 * 20, 50)))
    put("_help2.jpg", lambda p: bmp(p, W, 80, lambda x, y: (50, 30, 20 + (y // 10) % 2 * 20)))
    put("_topbar.jpg", lambda p: bmp(p, W, 20, lambda x, y: (30, 30, 30 + x // 20)))
    put("_clkfont.bmp", lambda p: bmp(p, 60, 11, digit_pixel))
    put("other.txt", lambda p: open(p, "wb").write(b"Another file, opened by a link.\r\n"))
    put("pic.bmp", lambda p: bmp(p, 48, 32, lambda x, y: (200, 60 + 4 * y, 40 + 4 * x)))
    put("art.wav", lambda p: wav(p, tone(660, 0.15)))
    put("page.wav", lambda p: wav(p, tone(880, 0.25)))
    put("back.wav", lambda p: wav(p, tone(330, 0.15)))
    put("tune.mod", mod)
    put("handp.p3d", scene)
    put("handp.pkf", camera_path)
    put("lens.bmp", lambda p: bmp(p, 32, 32, glow_pixel))
    put("-docs/readme.txt", lambda p: open(p, "wb").write(b"A file in a folder whose name starts with a dash.\r\n"))
    fonts = {"verdana.TTF": "DejaVuSans.ttf", "verdanaB.TTF": "DejaVuSans-Bold.ttf",
             "verdanaI.TTF": "DejaVuSans-Oblique.ttf", "verdanaZ.TTF": "DejaVuSans-BoldOblique.ttf"}
    for name, source in fonts.items():
        put("DATA/" + name, lambda p, s=source: shutil.copyfile(os.path.join(font_dir, s), p))

    for name, writer in sorted(files.items()):
        os.makedirs(os.path.dirname(os.path.join(out, name)), exist_ok=True)
        writer(os.path.join(out, name))


if __name__ == "__main__":
    main()
