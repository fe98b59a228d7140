#!/usr/bin/env bash
# The builder refuses bad sources with a message that names the place, leaves no
# half archive behind, and its asset checks catch a faulty magazine.
set -euo pipefail
build=${VELQ_BUILD:?} source=${VELQ_SOURCE:?}
demo=$build/velq-demo pack=$build/velq-pack
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAILED: $*"; exit 1; }

# A copy of the sources whose files the cases below replace.
fresh_source() {
  rm -rf "$tmp/src" "$tmp/out"
  mkdir -p "$tmp/src/assets"
  cp -r "$source/content/demo/articles" "$source/content/demo/velq.cfg" "$tmp/src/"
  cp "$source/content/demo/assets/tune.txt" "$tmp/src/assets/"
}

# Runs a build that must fail and whose message must contain $1.
expect_build_failure() {
  local want=$1 packer=${2:-$pack}
  if "$demo" build "$tmp/src" "$tmp/out/demo" "$tmp/out/res" "$packer" 2>"$tmp/err"; then
    fail "build succeeded, expected: $want"
  fi
  grep -qF -- "$want" "$tmp/err" || fail "expected '$want', got: $(cat "$tmp/err")"
  [[ ! -e "$tmp/out/demo/data/velq.dat" && ! -e "$tmp/out/demo/data/velq.dat.part" ]] ||
    fail "a failed build left an archive ($want)"
}

# ---- bad scores: each line of the table is "expected message|score text" ------
good_pattern='pattern a\nchords Am F C G\ndrums k...h...s...h...\nbass 1...............\nlead A-2:32 r:32\n'
cases=(
  "tune.txt:5: lead: the lengths add up to 60, not 64|pattern a\nchords Am F C G\ndrums k...h...s...h...\nbass 1...............\nlead A-2:60\n"
  "tune.txt:3: drums: 16 or 64 steps of k s h .|pattern a\nchords Am F C G\ndrums k...x...s...h...\n"
  "tune.txt:2: bad chord 'H'|pattern a\nchords Am F H G\n"
  "tune.txt:5: lead: bad note 'C-4:4'|pattern a\nchords Am F C G\ndrums k...h...s...h...\nbass 1...............\nlead C-4:4 r:60\n"
  "tune.txt:6: order names unknown pattern 'b'|${good_pattern}order a b\n"
  "tune.txt:9: loop names a pattern that is not in the order|${good_pattern}pattern c\nchords Am F C G\norder a\nloop c\n"
  "tune.txt:1: speed must be 1..31|speed 0\n"
  "tune.txt:1: unknown statement 'volume'|volume 3\n"
  "no order|${good_pattern}"
)
for entry in "${cases[@]}"; do
  fresh_source
  printf "${entry#*|}" >"$tmp/src/assets/tune.txt"
  expect_build_failure "${entry%%|*}"
done

# ---- bad inputs around the score -----------------------------------------------
fresh_source
rm "$tmp/src/velq.cfg"
expect_build_failure "velq.cfg is missing"

fresh_source
cp "$tmp/src/articles/$(ls "$tmp/src/articles" | head -n 1)" "$tmp/src/articles/ZZ.txt"
cp "$tmp/src/articles/ZZ.txt" "$tmp/src/articles/zz.txt"
expect_build_failure "two archive entries would be named 'zz.txt'"

fresh_source
expect_build_failure "create $tmp/out/demo/data/velq.dat.part failed" /bin/false

# ---- the asset checks find faults ------------------------------------------------
fresh_source
"$demo" build "$tmp/src" "$tmp/good/demo" "$tmp/good/res" "$pack"
"$demo" --check "$tmp/good/demo" "$tmp/good/res" >/dev/null || fail "a good build fails its checks"

expect_check_fault() {
  local want=$1
  if "$demo" --check "$tmp/bad/demo" "$tmp/bad/res" >"$tmp/report" 2>&1; then fail "check passed, expected: $want"; fi
  grep -qF -- "FAULT: $want" "$tmp/report" || fail "expected 'FAULT: $want' in: $(cat "$tmp/report")"
}
reset_bad() { rm -rf "$tmp/bad"; cp -r "$tmp/good" "$tmp/bad"; }

reset_bad  # a 16-bit sample
printf 'RIFF\x28\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x44\xac\x00\x00\x02\x00\x10\x00data\x04\x00\x00\x00\x00\x10\x00\xf0' \
  >"$tmp/bad/demo/sound/page.wav"
expect_check_fault "sound/page.wav is 8-bit mono WAV (not 8-bit mono)"

reset_bad  # a loose picture of the wrong size shadows the archive's
cp "$tmp/good/demo.pictures/swatch.jpg" "$tmp/bad/demo/photo.jpg"
expect_check_fault "photo.jpg loads at 240x150 (found 180x60)"

reset_bad  # a missing font
rm "$tmp/bad/demo/data/monoI.TTF"
expect_check_fault 'font DATA\monoI.TTF opens'

reset_bad  # a tune too short to carry a session
printf "${good_pattern}order a\n" >"$tmp/src/assets/tune.txt"
"$demo" build "$tmp/src" "$tmp/bad/demo" "$tmp/bad/res" "$pack"
expect_check_fault "music lasts 7.7 s before it loops (at least 30 s)"
echo "builder errors and asset checks behave"
