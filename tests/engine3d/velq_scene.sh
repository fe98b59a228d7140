#!/bin/bash
# velq-scene as an author uses it: import an OBJ model with its MTL and picture,
# print what the scene and a camera path hold, write a camera path from text, and
# the refusals of each command with their messages and exit status: files that
# are not regular (a FIFO, /dev/zero) or lie outside the model's folder, faults
# named with their line, the warnings of path, and render's time limit.
set -euo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
TOOL="$BUILD/velq-scene"
FIXTURES="$SOURCE/tests/engine3d/fixtures"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# run EXPECTED_STATUS COMMAND...: output in $WORK/out and $WORK/err
run() {
    local expected=$1
    shift
    set +e
    "$@" >"$WORK/out" 2>"$WORK/err"
    local status=$?
    set -e
    [[ $status == "$expected" ]] || fail "'$*' ended with $status, not $expected: $(cat "$WORK/out" "$WORK/err")"
}
has() { grep -qF -- "$2" "$WORK/$1" || fail "$1 lacks '$2': $(cat "$WORK/$1")"; }

cp -r "$FIXTURES/cube" "$WORK/cube"
cd "$WORK"

# ---- import -------------------------------------------------------------------------
run 0 "$TOOL" import cube/cube.obj -o cube/cube.p3d
has out "cube/cube.p3d: 1 meshes, 12 faces"
has out "cube/cube.p3d: size 2 x 2 x 2, from (-1, -1, -1) to (1, 1, 1)"
has err "cube/cube.obj: warning: the model is only 2 units across"
run 0 "$TOOL" import cube/cube.obj -o cube/fit.p3d --fit 40 --up z
has out "cube/fit.p3d: size 40 x 40 x 40, from (-20, -20, -20) to (20, 20, 20)"
[[ ! -s err ]] || fail "a model of 40 units was warned about: $(cat err)"

# Flags by name; without velq_flags the mesh is lit, and the light comes along.
sed 's/velq_flags 0x1000/velq_flags affine wire/' cube/cube.mtl >cube/named.mtl
sed 's/cube.mtl/named.mtl/' cube/cube.obj >cube/named.obj
run 0 "$TOOL" import cube/named.obj -o cube/named.p3d
run 0 "$TOOL" info cube/named.p3d
has out "flags 0x00003000 affine wire: 12 faces"
sed '/velq_flags/d' cube/cube.mtl >cube/lit.mtl
sed 's/cube.mtl/lit.mtl/' cube/cube.obj >cube/lit.obj
run 0 "$TOOL" import cube/lit.obj -o cube/lit.p3d --light 0,10,-20
has out "lit from (0, 10, -20) (1 light objects, one per lit mesh)"
has out "cube/lit.p3d: wrote lit_lm.bmp beside it"
run 0 "$TOOL" info cube/lit.p3d
has out "flags 0x00090001 lit map-sub32: 12 faces"
has out "1 SHADOW, parent none, 0 keys, lights object 0, mode 4, factor 1, at (0, 10, -20)"
has out "map lit_lm: slot 4, 128 x 128, 32-bit, 12 faces"

# A picture the engine cannot find by its name: refused, nothing written.
sed 's/wood.bmp/wood.gif/' cube/cube.mtl >cube/gif.mtl
sed 's/cube.mtl/gif.mtl/' cube/cube.obj >cube/gif.obj
run 1 "$TOOL" import cube/gif.obj -o cube/gif.p3d
has err "map_Kd wood.gif is not a BMP, JPG or PNG picture"
[[ ! -e cube/gif.p3d ]] || fail "a refused import wrote its scene"
# A PNG picture whose name a BMP beside the scene answers first: the engine would
# show the BMP, and the import says so.
cp "$FIXTURES/textured/panel.png" cube/wood.png
sed 's/wood.bmp/wood.png/' cube/cube.mtl >cube/png.mtl
sed 's/cube.mtl/png.mtl/' cube/cube.obj >cube/png.obj
run 0 "$TOOL" import cube/png.obj -o cube/png.p3d
has err "cube/wood.png: warning: the engine shows /"
has err "/cube/wood.bmp for the texture wood, not this picture"
rm cube/wood.png
sed 's/velq_flags 0x1000/velq_flags many/' cube/cube.mtl >cube/bad.mtl
sed 's/cube.mtl/bad.mtl/' cube/cube.obj >cube/bad.obj
run 1 "$TOOL" import cube/bad.obj -o cube/bad.p3d
has err "cube/bad.obj:15: material 'wood': velq_flags takes flag names or numbers, not 'many'"
run 1 "$TOOL" import cube/absent.obj -o x.p3d
has err "cube/absent.obj: was not found"

# Hostile models: each refused at once with its reason (and line), nothing written.
mkfifo cube/fifo.obj
run 1 timeout 10 "$TOOL" import cube/fifo.obj -o x.p3d
has err "cube/fifo.obj: is not a regular file"
run 1 "$TOOL" import /dev/zero -o x.p3d
has err "/dev/zero: is not a regular file"
sed 's|mtllib cube.mtl|mtllib ../../../../dev/zero|' cube/cube.obj >cube/zero.obj
run 1 "$TOOL" import cube/zero.obj -o x.p3d
has err "cube/zero.obj:1: mtllib: '../../../../dev/zero' reaches outside the model's folder"
sed 's|mtllib cube.mtl|mtllib /dev/zero|' cube/cube.obj >cube/zero.obj
run 1 "$TOOL" import cube/zero.obj -o x.p3d
has err "cube/zero.obj:1: mtllib: '/dev/zero' lies outside the model's folder"
sed 's|^f 5/1 6/2 7/3 8/4|f 5/-50 6/2 7/3 8/4|' cube/cube.obj >cube/index.obj
run 1 "$TOOL" import cube/index.obj -o x.p3d
has err "cube/index.obj:17: the corner '5/-50' names a vertex, texture coordinate or normal the model does not have"
sed 's|^v 1 1 1|v 1 nan 1|' cube/cube.obj >cube/nan.obj
run 1 "$TOOL" import cube/nan.obj -o x.p3d
has err "cube/nan.obj:9: expected 'v X Y Z' with finite numbers"
[[ ! -e x.p3d ]] || fail "a refused import wrote its scene"
run 2 "$TOOL" import cube/cube.obj -o x.p3d --scale 2 --fit 10
run 2 "$TOOL" import cube/cube.obj -o x.p3d --up x
run 2 "$TOOL" import cube/cube.obj -o x.p3d --light 1,2

# ---- path ---------------------------------------------------------------------------
cat >keys.txt <<'EOF'
# a camera circling in front of the cube
position 0 2 -12 0
position 8 4 -9 40   # four seconds later
target 0 0 0 0.1 0
EOF
run 0 "$TOOL" path keys.txt -o cube/cam.pkf
has out "cube/cam.pkf: 2 position keys, 1 target keys"
printf 'position 0 0 -10 0\nposition 1 2 x 5\n' >bad_keys.txt
run 1 "$TOOL" path bad_keys.txt -o bad.pkf
has err "bad_keys.txt:2: expected 'position X Y Z DURATION'"
printf 'target 1 2 3 4\n' >short_keys.txt
run 1 "$TOOL" path short_keys.txt -o bad.pkf
has err "short_keys.txt:1: expected 'target X Y Z ROLL DURATION'"
printf 'position 0 0 -10 0\n' >no_target.txt
run 1 "$TOOL" path no_target.txt -o bad.pkf
has err "needs at least one position key and one target key"
run 1 timeout 10 "$TOOL" path /dev/zero -o bad.pkf
has err "/dev/zero: is not a regular file"
[[ ! -e bad.pkf ]] || fail "a refused path was written"

# Warnings: two moving tracks that end apart; a path that ends before the scene's
# own animation (the hierarchy's keys run for 3 s).
printf 'position 0 2 -12 0\nposition 8 4 -9 40\ntarget 0 0 0 0 0\ntarget 1 0 0 0 20\n' >apart.txt
run 0 "$TOOL" path apart.txt -o apart.pkf
has err "apart.txt: warning: the position keys end at 4.0 s, the target keys at 2.0 s: from 2.0 s on the camera moves while its target stands"
run 0 "$TOOL" path keys.txt -o cube/cam.pkf
[[ ! -s err ]] || fail "a one-key target track was warned about: $(cat err)"
mkdir hierarchy
cp cube/wood.bmp hierarchy/
python3 "$SOURCE/tests/engine3d/make_hierarchy.py" hierarchy/hierarchy.p3d
printf 'position 0 2 -12 0\nposition 8 4 -9 20\ntarget 0 0 0 0 0\n' >short.txt
run 0 "$TOOL" path short.txt -o hierarchy/cam.pkf --scene hierarchy/hierarchy.p3d
has err "short.txt: warning: the path ends at 2.0 s, the scene's own animation at 3.0 s: from 2.0 s on the camera stands still"
run 0 "$TOOL" info hierarchy/hierarchy.p3d hierarchy/cam.pkf
has err "hierarchy/cam.pkf: warning: the path ends at 2.0 s, the scene's own animation at 3.0 s"
run 0 "$TOOL" path keys.txt -o hierarchy/cam.pkf --scene hierarchy/hierarchy.p3d
[[ ! -s err ]] || fail "a path longer than the scene was warned about: $(cat err)"
# A key at the same time as the one before it (a duration of 0) is written with a
# warning naming its line: the camera jumps there. The frames after the jump
# still show the cube, where the spline through such keys was once infinite on
# every segment and the camera saw nothing.
cat >jump_keys.txt <<'EOF'
position 0 2 -12 0
position 8 4 -9 40
position -8 4 -9 0
position 0 2 -12 40
target 0 0 0 0 0
EOF
run 0 "$TOOL" path jump_keys.txt -o cube/jump.pkf
has err "velq-scene: jump_keys.txt:3: warning: this position key has a duration of 0"
run 0 "$TOOL" render cube/cube.p3d cube/jump.pkf --time 60 -o jump.png
run 0 "$TOOL" render cube/cube.p3d --camera 0,0,12,0,0,0 --time 0 -o away.png
python3 "$SOURCE/tests/e2e/check.py" differ jump.png away.png >/dev/null || fail "the frame after the jump shows nothing"
rm jump.png away.png

# ---- info ---------------------------------------------------------------------------
# Run from elsewhere: the scene's textures are found in its own directory.
run 0 "$TOOL" info cube/cube.p3d cube/cam.pkf
cat >expected <<'EOF'
cube/cube.p3d: P3D version 0x200, 1 objects
  0 MODEL, parent none, 0 keys, 8 vertices, 12 faces
    texture wood: slot 3, 16 x 16, 32-bit, 12 faces
    flags 0x00001000 affine: 12 faces
cube/cam.pkf: 2 position keys, 1 target keys, length 40 (4.0 s)
EOF
diff expected out || fail "info printed something else"

# A damaged scene: the loader's line, and the file named.
head -c 400 cube/cube.p3d >cube/cut.p3d
run 1 "$TOOL" info cube/cut.p3d
has out "- file too short!"
has err "cube/cut.p3d: not a scene VELQ can load"
run 1 "$TOOL" info cube/cube.p3d cube/wood.bmp
has out "bad type! [BM"

# A texture the scene names but its folder lacks: info says the file is missing.
mkdir bare
cp cube/cube.p3d bare/
run 0 "$TOOL" info bare/cube.p3d
has out "    texture wood: file missing (no picture file has this name), the standard texture in its place, 12 faces"

# ---- render --coverage ------------------------------------------------------------------
# The cube leaves most of each frame undrawn; a wall wider than the view covers it.
run 0 "$TOOL" render cube/cube.p3d cube/cam.pkf --coverage
has out "cube/cube.p3d: warning: the exit scene leaves part of the frame undrawn at 0.0 s ("
has out "28.0 s ("
printf 'v -4000 -3000 -1000\nv 4000 -3000 -1000\nv 4000 3000 -1000\nv -4000 3000 -1000\nf 1 2 3\nf 1 3 4\n' >wall.obj
run 0 "$TOOL" import wall.obj -o wall.p3d
run 0 "$TOOL" render wall.p3d --camera 0,0,0,0,0.5,0 --coverage
[[ "$(cat "$WORK/out")" == "wall.p3d: every sampled frame (0 to 28 s) covers the whole page" ]] ||
    fail "coverage of the wall: $(cat "$WORK/out")"
[[ -z $(find . -name '*.png') ]] || fail "--coverage without -o wrote a frame"

# ---- usage ----------------------------------------------------------------------------
run 2 "$TOOL"
run 2 "$TOOL" render cube/cube.p3d --time 1 -o f.png
has err "render needs either a camera path or --camera"
run 2 "$TOOL" render cube/cube.p3d --camera 1,2,3 --time 1 -o f.png
run 2 "$TOOL" render cube/cube.p3d cube/cam.pkf --time -1 -o f.png
run 2 "$TOOL" render cube/cube.p3d cube/cam.pkf --time 100000 -o f.png
has err "--time takes tenths of a second, 0 to 294.4 (the exit scene's end)"

# ---- render to the end ------------------------------------------------------------------
# The whole exit sequence, 1473 frames: past 26.9 s the fade darkens the picture,
# at 29.44 s almost to black.
run 0 "$TOOL" render cube/cube.p3d cube/cam.pkf --time 0 --background cube/wood.bmp -o before.png
run 0 "$TOOL" render cube/cube.p3d cube/cam.pkf --time 294.4 --background cube/wood.bmp -o end.png
python3 "$SOURCE/tests/e2e/check.py" brightness before.png end.png 0 0.05 || fail "the fade did not darken the end"
run 2 "$TOOL" frobnicate
echo "velq-scene: all checks passed"
