#!/usr/bin/env bash
# velq-lint on the resources a magazine needs: every missing screen picture, and
# the flare sprite, is reported in one run at its own file; pictures of sizes the
# viewer cannot draw correctly are errors (a screen left partly uncovered, a clock
# cut off by the screen's edge, a spotlight mask that is not 8-bit, a refused
# optional picture), other sizes warnings.
set -euo pipefail
lint="$VELQ_BUILD/velq-lint"
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$PYTHON" "$VELQ_SOURCE/tests/e2e/make_magazine.py" "$work/base"

# check NAME STATUS: velq-lint in $work/NAME must print expected.txt there, with STATUS.
check() {
  local status=0
  (cd "$work/$1" && "$lint" > out.txt 2> err.txt) || status=$?
  if ! diff -u "$work/$1/expected.txt" "$work/$1/out.txt"; then
    echo "FAIL $1: velq-lint output differs (stderr: $(cat "$work/$1/err.txt"))"; exit 1
  fi
  [[ $status == "$2" ]] || { echo "FAIL $1: exit status $status, want $2"; exit 1; }
}

# Three pictures missing: each is named, in one run.
cp -r "$work/base" "$work/missing"
rm "$work/missing/_help1.jpg" "$work/missing/_topbar.jpg" "$work/missing/lens.bmp"
cat > "$work/missing/expected.txt" <<'EXPECTED'
lens.bmp:1:1: error: - can't init kv3d! code 3 (the flare sprite cannot be made: 'lens.bmp' was not found)
_help1.jpg:1:1: error: - bitmaps not loaded! ('_help1.jpg' was not found)
_topbar.jpg:1:1: error: - bitmaps not loaded! ('_topbar.jpg' was not found)
handp.p3d:1:1: error: - 3d model not loaded! (texture not usable! [] (no texture is loaded: the 3D engine has not started))
EXPECTED
check missing 1

# Pictures of other sizes.
cp -r "$work/base" "$work/sizes"
(cd "$work/sizes" && "$PYTHON" - "$VELQ_SOURCE/tests/e2e" <<'PY'
import struct, sys
sys.path.insert(0, sys.argv[1])
from make_magazine import bmp
gray = lambda x, y: (90, 90, 90)
bmp("_full.jpg", 640, 300, gray)    # short: rows 300..399 uncovered on both screens
bmp("_help2.jpg", 640, 100, gray)   # taller than the bar: cut off by the screen
bmp("_topbar.jpg", 600, 30, gray)   # narrower (_full.jpg shows beside it) and over the page area
bmp("_clkfont.bmp", 73, 60, gray)   # 7 x 60 digits: cut off right and below; 3 columns spare
bmp("lens.bmp", 32, 16, gray)       # squeezed into a square
bmp("zs_mask.bmp", 16, 16, gray)    # 24-bit: the mask is read from 8-bit files only
# An RLE-compressed standard texture: refused, the engine's gradient stands in.
open("standard.bmp", "wb").write(struct.pack("<2sIHHI", b"BM", 1078 + 4, 0, 0, 1078)
    + struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 8, 1, 4, 2835, 2835, 0, 0) + bytes(1024 + 4))
PY
)
cat > "$work/sizes/expected.txt" <<'EXPECTED'
handp.p3d:1:1: warning: the exit scene leaves part of the frame undrawn at 0.0 s (90.6 %), 2.0 s (90.6 %), 4.0 s (90.6 %), 6.0 s (90.6 %), 8.0 s (90.6 %), 10.0 s (90.6 %), 12.0 s (90.6 %), 14.0 s (90.6 %), 16.0 s (90.6 %), 18.0 s (90.6 %), 20.0 s (90.6 %), 22.0 s (90.6 %), 24.0 s (90.6 %), 26.0 s (90.6 %), 28.0 s (90.6 %): the page is never cleared, so those pixels keep the previous frame's colours and smear into trails (close the scene with a sky that covers the frame)
_full.jpg:1:1: warning: '_full.jpg' is 640 x 300 pixels, not the 640 x 480 of the background of both screens, drawn at (0, 0): what lies under it shows below it
_help2.jpg:1:1: warning: '_help2.jpg' is 640 x 100 pixels, not the 640 x 80 of the article screen's bottom bar, drawn at (0, 400): the screen cuts off its bottom
_topbar.jpg:1:1: warning: '_topbar.jpg' is 600 x 30 pixels, not the 640 x 20 of the article screen's top bar, drawn at (0, 0): what lies under it shows to its right; it reaches over what is drawn below it
_full.jpg:1:1: error: the menu screen leaves pixels no screen picture covers (x 0 to 639, rows 300 to 399): they keep whatever was on screen before (_full.jpg should be 640 x 480)
_full.jpg:1:1: error: the article screen leaves pixels no screen picture covers (x 0 to 639, rows 300 to 399): they keep whatever was on screen before (_full.jpg should be 640 x 480)
_clkfont.bmp:1:1: error: '_clkfont.bmp' gives digits of 7 x 60 pixels: the clock (4 digits and their gaps, 32 x 60) drawn at (611, 427) is cut off by the screen's edge (digits may be at most 6 x 53)
_clkfont.bmp:1:1: warning: '_clkfont.bmp' is 73 pixels wide: ten digits of 7 pixels leave its last 3 columns unused (make it 70 wide)
lens.bmp:1:1: warning: 'lens.bmp' is 32 x 16 pixels: the flare sprite is scaled to a square, so it is drawn out of shape
standard.bmp:1:1: error: the standard texture is refused, a gradient stands in: 'standard.bmp' is an RLE-compressed BMP, which VELQ does not read (save it uncompressed)
zs_mask.bmp:1:1: error: 'zs_mask.bmp' is a 24-bit BMP: the spotlight mask is read as one palette index a pixel, from an 8-bit BMP only (save it as 8-bit gray)
EXPECTED
check sizes 1

# The pictures at their sizes: nothing to say about them. The test magazine's
# exit scene is a bare hand without a sky, so the frame-coverage warning is all
# that remains.
sed -n 1p "$work/sizes/expected.txt" > "$work/base/expected.txt"
check base 0
echo "velq-lint: missing and misfitting resources found in one run"
