#!/usr/bin/env bash
# The Debian package, built by CPack from this build into a temporary folder (the
# system is never touched: nothing is installed): it is named velq_VERSION_ARCH.deb;
# its control file depends on xdg-utils and on the Debian package of each library a
# packaged program links (as this system's loader and dpkg find them); it holds exactly the files `cmake --install` puts
# in a prefix, the data byte for byte and the programs stripped; lintian reports no
# error (its warnings are printed).
set -euo pipefail
: "${VELQ_BUILD:?}" "${VELQ_SOURCE:?}"
work=$(mktemp -d "${TMPDIR:-/tmp}/velq-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian file readelf; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh --test installs it)"
done

version=$("$VELQ_BUILD/velq" --version)
version=${version#velq }
deb=$work/package/velq_${version}_$(dpkg --print-architecture).deb

echo "--- cpack -G DEB"
cpack --config "$VELQ_BUILD/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
[[ -f $deb ]] || { ls "$work/package"; fail "no package named ${deb##*/}"; }

echo "--- dpkg-deb --info"
dpkg-deb --info "$deb" | tee "$work/info"
grep -q "^ Package: velq$" "$work/info" || fail "the package is not named velq"
grep -q "^ Version: $version$" "$work/info" || fail "the package is not of version $version"
depends=$(sed -n 's/^ Depends: //p' "$work/info")
# The Debian package that holds a library the program links, as the loader finds it
# on this system (so the names are this release's, whichever it is). With merged
# /usr, ldd may name /lib/... where dpkg recorded /usr/lib/...
owner() {  # owner PROGRAM LIBRARY.so.N
  local path
  path=$(ldd "$1" | awk -v lib="$2" '$1 == lib { print $3 }')
  [[ -n $path ]] || fail "${1##*/} links $2, which the loader does not find"
  for candidate in "$path" "/usr$path" "$(realpath "$path")"; do
    dpkg -S "$candidate" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return
  done
  fail "no Debian package holds $path (${1##*/} links it)"
}
# One dependency for each library a packaged program links, and the link opener.
required=(xdg-utils)
dpkg-deb -x "$deb" "$work/unpacked"
for program in "$work"/unpacked/usr/bin/*; do
  for library in $(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]$/\1/p'); do
    required+=("$(owner "$program" "$library")")
  done
done
mapfile -t required < <(printf '%s\n' "${required[@]}" | sort -u)
echo "needed: ${required[*]}"
for package in "${required[@]}"; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "the package does not depend on $package (Depends: $depends)"
done

echo "--- dpkg-deb --contents against an installed prefix"
cmake --install "$VELQ_BUILD" --prefix "$work/prefix/usr" >/dev/null
(cd "$work/prefix" && find . -type f | sort) >"$work/prefix.files"
(cd "$work/unpacked" && find . -type f | sort) >"$work/unpacked.files"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/contents.files"
diff -u "$work/prefix.files" "$work/contents.files" || fail "the package and the installed prefix hold other files"
diff -u "$work/contents.files" "$work/unpacked.files" || fail "the package unpacks to other files than it lists"
diff -r --exclude=bin "$work/prefix/usr" "$work/unpacked/usr" || fail "the package's data differ from the installed data"
for program in "$work"/unpacked/usr/bin/*; do
  file "$program" | grep -q "ELF.*, stripped" || fail "${program##*/} is not a stripped program"
done

echo "--- lintian"
# Exit status 1 when lintian finds an error (or cannot run); warnings are listed.
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$work/lintian.log" || fail "lintian reports errors"
grep -q "^E: " "$work/lintian.log" && fail "lintian reports errors"
echo "package: all checks passed"
