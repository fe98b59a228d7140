#!/usr/bin/env bash
# Configures a build folder with every option given, so that a folder configured
# by one script and reused by the other never keeps a stale choice from its cache.
#
#   scripts/configure.sh viewer DIR   the viewer, the tools and the demo magazine (./run.sh)
#   scripts/configure.sh tests DIR    the same, plus the unit tests and benchmarks (./test.sh)
#   scripts/configure.sh asan DIR     unit tests under AddressSanitizer and UBSan
#   scripts/configure.sh tsan DIR     unit tests (and the demo magazine) under ThreadSanitizer
#   scripts/configure.sh fuzz DIR     the libFuzzer targets (clang)
#
# "viewer" and "tests" compile every library with the same build type and flags:
# they differ only in which targets exist, so switching a folder between them
# (./run.sh after ./test.sh, or the other way round) rebuilds nothing.
set -euo pipefail
kind=${1:?usage: configure.sh viewer|tests|asan|tsan|fuzz DIR}
dir=${2:?usage: configure.sh viewer|tests|asan|tsan|fuzz DIR}
cd "$(dirname "$0")/.."

common=(-G Ninja -DVELQ_SANITIZE=OFF -DVELQ_TSAN=OFF -DVELQ_FUZZ=OFF -DVELQ_DEMO=ON -DVELQ_PACKAGING=ON)
case $kind in
  viewer) options=("${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQ_WERROR=ON -DVELQ_TESTS=OFF -DVELQ_BENCH=OFF) ;;
  tests) options=("${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQ_WERROR=ON -DVELQ_TESTS=ON -DVELQ_BENCH=ON) ;;
  asan)
    options=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELQ_WERROR=OFF -DVELQ_SANITIZE=ON -DVELQ_TSAN=OFF -DVELQ_FUZZ=OFF
             -DVELQ_TESTS=ON -DVELQ_BENCH=OFF -DVELQ_DEMO=OFF -DVELQ_PACKAGING=OFF) ;;
  tsan)
    options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQ_WERROR=OFF -DVELQ_SANITIZE=OFF -DVELQ_TSAN=ON
             -DVELQ_FUZZ=OFF -DVELQ_TESTS=ON -DVELQ_BENCH=OFF -DVELQ_DEMO=ON -DVELQ_PACKAGING=OFF) ;;
  fuzz)
    export CC=clang CXX=clang++
    options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQ_WERROR=OFF -DVELQ_SANITIZE=ON -DVELQ_TSAN=OFF -DVELQ_FUZZ=ON
             -DVELQ_TESTS=OFF -DVELQ_BENCH=OFF -DVELQ_DEMO=OFF -DVELQ_PACKAGING=OFF) ;;
  *) echo "configure.sh: unknown kind '$kind' (viewer, tests, asan, tsan or fuzz)" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" "${options[@]}" >/dev/null
