#!/usr/bin/env bash
# VELQ installed with `cmake --install` into a temporary prefix, the prefix then moved,
# and the installed programs used from another folder as a user would: every program
# answers --version with the build's version; a play run of the installed demo magazine
# (no --data) reaches the exit scene and shows what the build's viewer shows; velq-lint
# passes the installed demo; the installed velq-demo writes a starter magazine with the
# installed fonts, which passes velq-lint and plays to its exit scene; each manual page renders without a warning and names its
# program's version; the desktop entry validates and its icons are where it points.
# The programs find their data only from their own location: with the demo (or the
# fonts) moved aside the viewer (or velq-demo) names the two places it looked in, both
# inside the moved prefix.
set -euo pipefail
: "${VELQ_BUILD:?}" "${VELQ_SOURCE:?}"
CHECK="python3 $VELQ_SOURCE/tests/e2e/check.py"
work=$(mktemp -d "${TMPDIR:-/tmp}/velq-installed-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in man dpkg-divert desktop-file-validate file; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh --test installs it)"
done
# Nothing the runs write may reach the real home.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_STATE_HOME=$work/home/state XDG_CACHE_HOME=$work/home/cache
mkdir -p "$HOME"

cmake --install "$VELQ_BUILD" --prefix "$work/first" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
grep -i "warning" "$work/install.log" && fail "cmake --install warned"
mv "$work/first" "$work/moved"
prefix=$work/moved
mkdir "$work/elsewhere"
cd "$work/elsewhere"

programs=(velq velq-lint velq-pack velq-scene velq-demo)
version=$("$VELQ_BUILD/velq" --version)
version=${version#velq }
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "the build's velq --version gives '$version'"

echo "--- what the prefix holds"
expected=(share/velq/demo/data/velq.dat share/velq/demo/data/LICENSE-DejaVu.txt share/velq/demo/sound/velq.mod
          share/velq/res/DejaVuSans.ttf share/velq/res/splash.bmp share/velq/res/icon.bmp
          share/velq/fonts/DejaVuSans.ttf share/velq/fonts/LICENSE-DejaVu.txt
          share/applications/velq.desktop share/doc/velq/copyright share/doc/velq/changelog.gz)
for program in "${programs[@]}"; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
  expected+=("share/man/man1/$program.1.gz")
done
for size in 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/velq.png"); done
for file in "${expected[@]}"; do [[ -f $prefix/$file ]] || fail "$file is not installed"; done
find "$prefix" -name '*.part' | grep . && fail "an unfinished file was installed"

echo "--- --version from $PWD"
for program in "${programs[@]}"; do
  out=$("$prefix/bin/$program" --version) || fail "$program --version failed"
  [[ $out == "$program $version" ]] || fail "$program --version prints '$out', not '$program $version'"
done

echo "--- a play run of the installed demo through the exit scene"
play_demo() {  # play_demo SHOTS VELQ [ARGS...]: the menu, then the exit scene 300 ticks in
  local shots=$1
  shift
  mkdir -p "$shots"
  "$@" --play "wait 5; shot $shots/menu.png; key Escape; wait 300; shot $shots/exit.png" >"$shots/out" 2>"$shots/err" ||
    { cat "$shots/err"; fail "the play run of $* failed"; }
}
play_demo "$work/installed" "$prefix/bin/velq"
play_demo "$work/build" "$VELQ_BUILD/velq" --data "$VELQ_BUILD/demo"
$CHECK differ "$work/installed/menu.png" "$work/installed/exit.png" || fail "the exit scene did not change the screen"
for shot in menu exit; do
  cmp -s "$work/installed/$shot.png" "$work/build/$shot.png" || fail "the installed $shot screen differs from the build's"
done

echo "--- velq-lint on the installed demo"
"$prefix/bin/velq-lint" --strict "$prefix/share/velq/demo" || fail "velq-lint finds faults in the installed demo"

echo "--- a starter magazine from the installed velq-demo"
"$prefix/bin/velq-demo" new mymag 2>"$work/new.err" || { cat "$work/new.err"; fail "velq-demo new failed"; }
cmp -s mymag/data/verdanaB.TTF "$prefix/share/velq/fonts/DejaVuSans-Bold.ttf" || fail "the starter's fonts are not the installed ones"
cmp -s mymag/data/LICENSE-DejaVu.txt "$prefix/share/velq/fonts/LICENSE-DejaVu.txt" || fail "the starter lacks the fonts' licence"
"$prefix/bin/velq-lint" --strict mymag || fail "velq-lint finds faults in the starter magazine"
play_demo "$work/starter" "$prefix/bin/velq" --data mymag
$CHECK differ "$work/starter/menu.png" "$work/starter/exit.png" || fail "the starter's exit scene did not change the screen"
cmp -s "$work/starter/menu.png" "$work/installed/menu.png" && fail "the starter magazine shows the demo's menu"

echo "--- manual pages"
# Ubuntu's minimized images divert man to a notice that the pages were removed; the
# real program is where dpkg-divert says.
man=$(dpkg-divert --truename "$(command -v man)")
for program in "${programs[@]}"; do
  page=$prefix/share/man/man1/$program.1.gz
  MANWIDTH=80 "$man" --warnings -l "$page" >"$work/$program.txt" 2>"$work/$program.warnings" || fail "man -l $page failed"
  [[ ! -s $work/$program.warnings ]] || { cat "$work/$program.warnings"; fail "man warns about $program.1"; }
  grep -q "^NAME" "$work/$program.txt" || fail "$program.1 has no NAME section"
  grep -q "^ *$program - " "$work/$program.txt" || fail "$program.1 does not name $program"
  grep -q -- "--version" "$work/$program.txt" || fail "$program.1 does not hold the program's --help"
  grep -q "$program $version" "$work/$program.txt" || fail "$program.1 is not of version $version"
done

echo "--- desktop entry and icons"
desktop=$prefix/share/applications/velq.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects velq.desktop"
exec_line=$(grep '^Exec=' "$desktop")
[[ -x $prefix/bin/${exec_line#Exec=} ]] || fail "the entry starts '${exec_line#Exec=}', which is not installed"
grep -qx 'Icon=velq' "$desktop" || fail "the entry names another icon"
for size in 32 48 64 128 256; do
  file "$prefix/share/icons/hicolor/${size}x$size/apps/velq.png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "the ${size}x$size icon is not a $size-pixel PNG with transparency"
done

echo "--- data found from the program's own place"
# Through a symbolic link elsewhere the program still finds the prefix it lives in.
ln -s "$prefix/bin/velq" "$work/elsewhere/velq"
./velq --play "wait 5; shot $work/linked.png" >/dev/null 2>&1 || fail "velq started through a link finds no demo"
cmp -s "$work/linked.png" "$work/installed/menu.png" || fail "velq through a link shows another menu"
# With the demo moved aside, the viewer names where it looked, and --data still opens it.
mv "$prefix/share/velq/demo" "$prefix/share/velq/demo-aside"
set +e
"$prefix/bin/velq" --play "quit" >/dev/null 2>"$work/missing.err"
status=$?
set -e
[[ $status == 1 ]] || fail "velq without a demo ended with status $status, not 1"
grep -qF "not in $prefix/bin/demo or $prefix/bin/../share/velq/demo" "$work/missing.err" ||
  { cat "$work/missing.err"; fail "velq without a demo does not name the places it looked in"; }
"$prefix/bin/velq" --data "$prefix/share/velq/demo-aside" --play "wait 5; shot $work/data.png" >/dev/null 2>&1 ||
  fail "--data does not open the magazine"
cmp -s "$work/data.png" "$work/installed/menu.png" || fail "--data shows another menu"
# With the fonts moved aside, velq-demo new names where it looked and writes nothing.
mv "$prefix/share/velq/fonts" "$prefix/share/velq/fonts-aside"
if "$prefix/bin/velq-demo" new nofonts 2>"$work/nofonts.err"; then fail "velq-demo new without fonts succeeded"; fi
grep -qF "not in $prefix/bin/fonts or $prefix/bin/../share/velq/fonts" "$work/nofonts.err" ||
  { cat "$work/nofonts.err"; fail "velq-demo without fonts does not name the places it looked in"; }
[[ ! -e nofonts ]] || fail "velq-demo new without fonts left a folder behind"
echo "installed: all checks passed"
