#!/usr/bin/env bash
# The demo magazine builds to the same bytes every time, holds everything of its
# file plan, passes the builder's own asset checks, and its archive gives back
# the catalogue and every article exactly.
set -euo pipefail
build=${VELQ_BUILD:?} source=${VELQ_SOURCE:?}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for run in a b; do
  "$build/velq-demo" build "$source/content/demo" "$tmp/$run/demo" "$tmp/$run/res" "$build/velq-pack"
done

(cd "$tmp/a" && find . -type f | sort) >"$tmp/files.a"
(cd "$tmp/b" && find . -type f | sort) >"$tmp/files.b"
diff "$tmp/files.a" "$tmp/files.b"
while read -r file; do
  cmp "$tmp/a/$file" "$tmp/b/$file"
done <"$tmp/files.a"

expected=(demo/data/velq.dat demo/data/LICENSE-DejaVu.txt
  demo/sound/velq.mod demo/sound/article.wav demo/sound/page.wav demo/sound/back.wav
  res/splash.bmp res/icon.bmp)
for family in verdana serif mono; do
  for style in "" B I Z; do expected+=("demo/data/$family$style.TTF"); done
done
for file in "${expected[@]}"; do
  [[ -s "$tmp/a/$file" ]] || { echo "missing: $file"; exit 1; }
done
if grep -q '\.part$' "$tmp/files.a"; then echo "a partial file was left behind"; exit 1; fi
cmp "$tmp/a/demo/data/verdanaZ.TTF" "${VELQ_FONT_DIR:?}/DejaVuSans-BoldOblique.ttf"
cmp "$tmp/a/demo/data/serifI.TTF" "$VELQ_FONT_DIR/DejaVuSerif-Italic.ttf"

"$build/velq-demo" --check "$tmp/a/demo" "$tmp/a/res"

# The same facts read straight from the bytes, independent of the builder's checks:
# the samples are PCM, mono, 8 bits; the module is a four-channel "M.K." module.
for sample in article page back; do
  wav=$tmp/a/demo/sound/$sample.wav
  [[ "$(head -c 4 "$wav")" == RIFF && "$(dd if="$wav" bs=1 skip=8 count=8 status=none)" == "WAVEfmt " ]]
  read -r format channels <<<"$(od -An -tu2 -j20 -N4 "$wav")"
  bits=$(od -An -tu2 -j34 -N2 "$wav")
  [[ $format == 1 && $channels == 1 && ${bits// /} == 8 ]] || { echo "$sample.wav: format $format, $channels channels, $bits bits"; exit 1; }
done
[[ "$(dd if="$tmp/a/demo/sound/velq.mod" bs=1 skip=1080 count=4 status=none)" == M.K. ]]

# Nothing lost on the way into the archive.
for file in "$source/content/demo/velq.cfg" "$source"/content/demo/articles/*.txt; do
  "$build/velq-pack" extract "$tmp/a/demo/data/velq.dat" "$(basename "$file")" "$tmp/out"
  cmp "$file" "$tmp/out"
done
echo "demo magazine reproducible and complete"
