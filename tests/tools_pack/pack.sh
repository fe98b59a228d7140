#!/usr/bin/env bash
# velq-pack end to end: create, list, extract, reproducibility, damaged archives
# and command-line errors.
set -u
pack="${VELQ_BUILD:?}/velq-pack"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect STATUS COMMAND...: runs the command and checks its exit status.
expect() {
    local want=$1; shift
    "$@" >out.txt 2>err.txt
    local got=$?
    [ "$got" -eq "$want" ] || fail "'$*' exited $got, wanted $want: $(cat err.txt)"
}

mkdir in
for i in $(seq 1 300); do echo "topic $((i % 9)) Music article page"; done >in/velq.cfg
head -c 5000 /dev/urandom >in/noise.bin
printf '\377\330\377\340JFIF-like picture bytes %.0s' $(seq 1 50) >in/_full.jpg
: >in/empty.txt

expect 0 "$pack" create mag.dat in/velq.cfg in/noise.bin in/_full.jpg in/empty.txt
expect 0 "$pack" create again.dat in/velq.cfg in/noise.bin in/_full.jpg in/empty.txt
cmp -s mag.dat again.dat || fail "the same inputs gave different archives"

expect 0 "$pack" list mag.dat
grep -Eq ' lzrw3 +velq.cfg$' out.txt || fail "velq.cfg not packed: $(cat out.txt)"
grep -Eq ' stored +noise.bin$' out.txt || fail "noise.bin not stored"
grep -Eq ' stored +_full.jpg$' out.txt || fail "the picture is not stored"
[ "$(sed -n 2p out.txt | awk '{print $4}')" = velq.cfg ] || fail "entries not in argument order"

for name in velq.cfg noise.bin _full.jpg empty.txt; do
    expect 0 "$pack" extract mag.dat "$name" "x_$name"
    cmp -s "in/$name" "x_$name" || fail "$name did not come back unchanged"
done
"$pack" extract mag.dat VELQ.CFG >stdout.cfg || fail "extract to standard output failed"
cmp -s in/velq.cfg stdout.cfg || fail "extract to standard output differs"

expect 1 "$pack" extract mag.dat missing.txt
grep -q "missing.txt" err.txt || fail "no message for a missing entry"
expect 1 "$pack" list no-such.dat
expect 1 "$pack" create bad.dat in/missing-file
[ ! -e bad.dat ] || fail "a failed create left an archive behind"
expect 1 "$pack" create bad.dat in
expect 1 "$pack" create dup.dat in/velq.cfg in/velq.cfg
# A mistyped command line never overwrites content: an existing non-archive, or
# an input that is also the output, is left alone.
cp in/velq.cfg keep.cfg
expect 1 "$pack" create keep.cfg in/noise.bin
cmp -s in/velq.cfg keep.cfg || fail "create overwrote a file that is not an archive"
cp mag.dat self.dat
expect 1 "$pack" create self.dat in/velq.cfg self.dat
cmp -s mag.dat self.dat || fail "create overwrote its own input"
expect 0 "$pack" create again.dat in/velq.cfg

# Damage: a directory past the end of the file, a truncated file, a wrong size
# for the packed entry (byte 12 of the first directory record).
size=$(stat -c %s mag.dat)
diroff=$(od -An -tu4 -j8 -N4 mag.dat | tr -d ' ')
cp mag.dat baddir.dat; printf '\377\377\377\000' | dd of=baddir.dat bs=1 seek=8 conv=notrunc status=none
head -c $((size - 7)) mag.dat >cut.dat
cp mag.dat badsize.dat; printf '\001\000\000\000' | dd of=badsize.dat bs=1 seek=$((diroff + 12)) conv=notrunc status=none
expect 1 "$pack" list baddir.dat
expect 1 "$pack" list cut.dat
expect 1 "$pack" list badsize.dat
grep -q "velq.cfg' is damaged" err.txt || fail "the damaged entry is not named: $(cat err.txt)"
expect 1 "$pack" extract badsize.dat velq.cfg
expect 0 "$pack" extract badsize.dat noise.bin x2
head -c 3 /dev/zero >tiny.dat
expect 1 "$pack" list tiny.dat

expect 2 "$pack"
expect 2 "$pack" create only.dat
expect 2 "$pack" list
expect 2 "$pack" extract mag.dat
expect 2 "$pack" frobnicate
expect 0 "$pack" --help
grep -q "velq-pack create ARCHIVE FILE" out.txt || fail "--help prints no usage"

[ "$failures" -eq 0 ] && echo "velq-pack: all checks passed"
exit "$failures"
