#!/usr/bin/env bash
# velq-lint on articles with PNG and 32-bit BMP pictures: a PNG loads whatever
# its name says (transparent or not), a damaged one is an error with libpng's
# reason, and a 32-bit BMP whose alpha channel holds transparency is warned about
# once, at the picture, however often it is placed.
set -euo pipefail
lint="$VELQ_BUILD/velq-lint"
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$PYTHON" "$VELQ_SOURCE/tests/e2e/make_magazine.py" "$work/mag"
cd "$work/mag"
"$PYTHON" - <<'PY'
import struct, zlib

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

def png(width, height, rgba):
    raw = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

leaf = png(8, 8, [v for i in range(64) for v in ((40, 160, 60, 255) if (i % 8 + i // 8) % 3 else (0, 0, 0, 0))])
open("leaf.png", "wb").write(leaf)
open("leaf.jpg", "wb").write(leaf)  # a PNG under a JPEG name
open("cut.png", "wb").write(leaf[:40])

def bmp32(path, alpha):
    rows = b"".join(bytes((10, 20, 30, alpha(i))) for i in range(16))
    open(path, "wb").write(struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
        + struct.pack("<IiiHHIIiiII", 40, 4, 4, 1, 32, 0, len(rows), 2835, 2835, 0, 0) + rows)

bmp32("shade.bmp", lambda i: 255 if i % 2 else 64)  # real transparency: ignored, warned
bmp32("plain.bmp", lambda i: 0)                      # an unused fourth byte: nothing to say
PY
printf '%s\r\n' '<image leaf.png> A leaf <imagetrans leaf.jpg> and <imagexytrans leaf.png 300 60> three times.' \
  '<image plain.bmp> <image shade.bmp> shaded.<newpage><image shade.bmp> again.' > good.txt
printf '%s\r\n' 'A cut <image cut.png> picture.' > bad.txt

status=0
"$lint" good.txt bad.txt > out.txt 2> err.txt || status=$?
cat > expected.txt <<'EXPECTED'
shade.bmp:1:1: warning: 'shade.bmp' is a 32-bit BMP with an alpha channel: VELQ ignores alpha and draws every pixel opaque
bad.txt:1:7: error: Image: file 'cut.png' cannot be used: 'cut.png' cannot be decoded as a PNG picture: the file ends early!
EXPECTED
if ! diff -u expected.txt out.txt; then
  echo "FAIL: velq-lint output differs (stderr: $(cat err.txt))"; exit 1
fi
[[ $status == 1 ]] || { echo "FAIL: exit status $status, want 1"; exit 1; }
# Nothing of a decoder's own reaches standard error.
if grep -v '^velq-lint: ' err.txt; then echo "FAIL: lines on standard error"; exit 1; fi
echo "velq-lint: PNG pictures load, a cut one is named, ignored BMP alpha is warned about"
