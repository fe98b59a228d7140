#!/usr/bin/env bash
# The bundled demo magazine as a reader meets it: velq-lint finds nothing to
# report, and a play run walks the menu, every topic, every article and every page,
# and leaves through the exit scene; each screen must match its golden picture
# exactly.
#
# After a deliberate change of the content or of the rendering, look at the new
# shots and rewrite the goldens with:
#   VELQ_UPDATE_GOLDEN=1 ctest --test-dir build -R magazine.demo_walk
set -euo pipefail
demo="$VELQ_BUILD/demo"
golden="$VELQ_SOURCE/tests/magazine/golden"
[[ -f $demo/data/velq.dat ]] || { echo "FAIL: no demo magazine in $demo (the 'demo' target builds it)"; exit 1; }
cd "$demo"

echo "--- velq-lint --strict"
"$VELQ_BUILD/velq-lint" --strict || { echo "FAIL: the demo magazine does not pass velq-lint"; exit 1; }

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
names=(menu)
script="wait 5; shot $shots/menu.png"
previous=""
while read -r topic file pages; do
  base="$topic-${file%.*}"
  if [[ $topic != "$previous" ]]; then
    # Back to the menu (the topic stays selected), one down, open the next topic.
    [[ -n $previous ]] && script+="; key Escape; wait 5; key Down; wait 2"
    script+="; key Enter"
    previous=$topic
  else
    script+="; key Down"
  fi
  script+="; wait 30; shot $shots/$base-1.png"; names+=("$base-1")
  for ((p = 2; p <= pages; p++)); do
    script+="; key Right; wait 30; shot $shots/$base-$p.png"; names+=("$base-$p")
  done
done < <("$VELQ_BUILD/velq-lint" --list)
script+="; key Escape; wait 5; shot $shots/menu-last.png"
names+=(menu-last)
# Escape leaves: the exit scene over the last screen at its first frame, 300 and
# 1100 ticks in, and 64 ticks into the fade a key starts; a second key ends it.
script+="; key Escape; shot $shots/exit-0.png; wait 300; shot $shots/exit-300.png; wait 800"
script+="; shot $shots/exit-1100.png; key A; wait 64; shot $shots/exit-fade.png; key A"
names+=(exit-0 exit-300 exit-1100 exit-fade)

echo "--- play run over ${#names[@]} screens"
"$VELQ_BUILD/velq" --data "$demo" --nosound --play "$script"

failed=0
for name in "${names[@]}"; do
  [[ -f $shots/$name.png ]] || { echo "FAIL: no shot $name.png"; failed=1; continue; }
  if [[ ${VELQ_UPDATE_GOLDEN:-0} == 1 ]]; then
    cp "$shots/$name.png" "$golden/$name.png"
  elif ! cmp -s "$shots/$name.png" "$golden/$name.png"; then
    mkdir -p "$VELQ_BUILD/failed-shots"
    cp "$shots/$name.png" "$VELQ_BUILD/failed-shots/$name.png"
    echo "FAIL: $name.png differs from its golden (new shot in $VELQ_BUILD/failed-shots)"
    failed=1
  fi
done
# Goldens of screens the walk no longer reaches are stale.
for g in "$golden"/*.png; do
  n=$(basename "$g" .png)
  [[ " ${names[*]} " == *" $n "* ]] || { echo "FAIL: stale golden $n.png"; failed=1; }
done
((failed == 0)) || exit 1
echo "demo walk: ${#names[@]} screens match"
