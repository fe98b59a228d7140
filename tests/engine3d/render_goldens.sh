#!/bin/bash
# Frames of small scenes drawn by velq-scene render, compared with golden/ to the
# byte (the PNG writer always gives the same bytes for the same pixels):
#   cube        the imported OBJ cube (OBJ + MTL + BMP fixture) from a fixed camera;
#   passes      one mesh per drawing pass in front of a wall, over a background
#               picture that the exit sequence captures as the standard texture;
#   hierarchy   meshes moving through a chain of parents along keyframe tracks,
#               seen from a moving camera, at t = 0 and after 76 frames drawn over
#               each other (the page is never cleared), with its depth buffer;
#   import-*    models imported from OBJ fixtures written for these tests, each
#               seen from a fixed camera: colours (Kd colours from the palette,
#               quads and five-cornered gables, the default light), keyhole (one
#               concave face of 66 corners: the whole ring with its hole open), zup
#               (a z-up signpost stood upright with --up z, its flag two-sided),
#               tiny (a 1.5-unit model made 30 units across with --fit), lamp (a
#               ball lit from a light given with --light), textured (a six-cornered
#               panel wearing a PNG picture with alpha, upright as drawn).
# Regenerate the goldens with VELQ_UPDATE_GOLDEN=1 after a deliberate change, and
# look at them.
set -euo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
TOOL="$BUILD/velq-scene"
HERE="$SOURCE/tests/engine3d"
GOLDEN="$HERE/golden"
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/shots"
failures=0

# compare NAME: the shot against its golden (or the golden rewritten)
compare() {
    local shot="$WORK/shots/$1.png" golden="$GOLDEN/$1.png"
    if [[ "${VELQ_UPDATE_GOLDEN:-0}" == 1 ]]; then
        mkdir -p "$GOLDEN"
        cp "$shot" "$golden"
        echo "updated $golden"
    elif ! cmp -s "$shot" "$golden"; then
        echo "FAIL: $1.png differs from $golden" >&2
        failures=$((failures + 1))
    fi
}

# A 640 x 480 background: colour ramps with a checker, as a 24-bit BMP.
"$PYTHON" - "$WORK/screen.bmp" <<'EOF'
import struct, sys
w, h = 640, 480
rows = []
for y in range(h - 1, -1, -1):
    rows.append(bytes(b for x in range(w) for b in (x * 255 // w, y * 255 // h, ((x ^ y) & 64) * 2)))
data = b''.join(rows)
header = b'BM' + struct.pack('<IHHI', 54 + len(data), 0, 0, 54) + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 0, 0, 0, 0)
open(sys.argv[1], 'wb').write(header + data)
EOF

cp -r "$HERE/fixtures/cube" "$HERE/fixtures/passes" "$WORK/"
"$TOOL" import "$WORK/cube/cube.obj" -o "$WORK/cube/cube.p3d" >/dev/null
"$TOOL" render "$WORK/cube/cube.p3d" --camera 6,4,-12,-0.29,0.464,0 --time 0 -o "$WORK/shots/cube.png"
compare cube

"$TOOL" import "$WORK/passes/passes.obj" -o "$WORK/passes/passes.p3d" --light none >/dev/null
"$TOOL" render "$WORK/passes/passes.p3d" --camera 0,0,0,0,0,0 --time 0 --background "$WORK/screen.bmp" \
    -o "$WORK/shots/passes.png"
compare passes

mkdir "$WORK/hierarchy"
cp "$HERE/fixtures/cube/wood.bmp" "$WORK/hierarchy/"
"$PYTHON" "$HERE/make_hierarchy.py" "$WORK/hierarchy/hierarchy.p3d"
printf 'position 0 6 -4 0\nposition 10 10 5 150\ntarget 0 2 30 0 0\ntarget 0 4 32 0.2 150\n' >"$WORK/keys.txt"
"$TOOL" path "$WORK/keys.txt" -o "$WORK/hierarchy/camera.pkf" >/dev/null
"$TOOL" render "$WORK/hierarchy/hierarchy.p3d" "$WORK/hierarchy/camera.pkf" --time 0 -o "$WORK/shots/hierarchy-t0.png"
compare hierarchy-t0
"$TOOL" render "$WORK/hierarchy/hierarchy.p3d" "$WORK/hierarchy/camera.pkf" --time 15 --background "$WORK/screen.bmp" \
    -o "$WORK/shots/hierarchy-t15.png" --depth "$WORK/shots/hierarchy-t15-depth.png"
compare hierarchy-t15
compare hierarchy-t15-depth

# render_import NAME "CAMERA X Y Z" "TARGET X Y Z" [IMPORT OPTION...]
render_import() {
    local name=$1 position=$2 target=$3
    shift 3
    cp -r "$HERE/fixtures/$name" "$WORK/"
    "$TOOL" import "$WORK/$name/$name.obj" -o "$WORK/$name/$name.p3d" "$@" >/dev/null
    printf 'position %s 0\ntarget %s 0 0\n' "$position" "$target" >"$WORK/$name/view.txt"
    "$TOOL" path "$WORK/$name/view.txt" -o "$WORK/$name/view.pkf" >/dev/null
    "$TOOL" render "$WORK/$name/$name.p3d" "$WORK/$name/view.pkf" --time 0 -o "$WORK/shots/import-$name.png"
    compare "import-$name"
}
render_import colours "24 22 -36" "0 7 0"
render_import keyhole "0 0 -50" "0 0 0"
render_import zup "10 14 -40" "2 10 0" --up z
render_import tiny "22 26 -34" "0 0 0" --fit 30
render_import lamp "0 0 -40" "0 0 0" --light 30,25,-10
render_import textured "0 0 -40" "0 0 0"

if ((failures > 0)); then
    echo "$failures frame(s) differ" >&2
    exit 1
fi
echo "render goldens: all frames match"
