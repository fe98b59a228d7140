#!/usr/bin/env bash
# Installs the Debian packages VELQ builds, runs and is tested with, but only the
# ones that are missing: `apt-get update` runs only when something must be installed.
#
#   scripts/deps.sh            building and running (help2man makes the manual pages)
#   scripts/deps.sh --package  and making the Debian package (dpkg-shlibdeps, file)
#   scripts/deps.sh --test     and everything the tests use, packaging's checks included
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libx11-dev libopenmpt-dev libjpeg62-turbo-dev libfreetype-dev libpng-dev zlib1g-dev
  libtinyobjloader-dev
  fonts-dejavu-core fonts-dejavu-extra
  help2man
)
package_tools=(dpkg-dev file)
for option in "$@"; do
  case $option in
    --package) packages+=("${package_tools[@]}") ;;
    --test)
      packages+=(libgtest-dev libgmock-dev libbenchmark-dev liblz4-dev clang libclang-rt-dev xvfb xauth xdotool xfonts-base
                 python3 libosmesa6-dev clang-format-14 "${package_tools[@]}" lintian desktop-file-utils man-db) ;;
    *) echo "deps.sh: unknown option '$option' (--package or --test)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
