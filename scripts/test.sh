#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything and runs every test through CTest:
# the main build, the core again under ASan and UBSan, and the fuzzer.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh runtime build test
JOBS=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"

# What an install puts down, through the desktop's and the man pages' own
# validators: any message fails.
stage=$(mktemp -d)
cmake --install build --prefix "$stage/usr" >/dev/null
desktop-file-validate "$stage/usr/share/applications/kadrune.desktop"
appstream_out=$(appstreamcli validate --pedantic --no-net "$stage/usr/share/metainfo/org.kadrune.kadrune.metainfo.xml")
echo "$appstream_out"
if echo "$appstream_out" | grep -q '^[EWIP]:'; then exit 1; fi
for page in "$stage"/usr/share/man/man1/*.1; do
  mandoc -T lint -W warning "$page"
done
rm -rf "$stage"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKADRUNE_GUI=OFF -DKADRUNE_SANITIZE=ON
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS" -LE e2e

if [ -f fuzz/CMakeLists.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKADRUNE_GUI=OFF -DKADRUNE_TESTS=OFF -DKADRUNE_FUZZ=ON
  cmake --build build-fuzz -j "$JOBS"
  ctest --test-dir build-fuzz --output-on-failure
fi

# Windows: the core cross-built with MinGW-w64 (no Qt), its unit tests run
# under Wine in a prefix made for this run, so Wine's first start is counted.
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKADRUNE_GUI=OFF -DKADRUNE_CLI=OFF
cmake --build build-win -j "$JOBS"
wineprefix=$(mktemp -d)
KADRUNE_WINEPREFIX="$wineprefix" ctest --test-dir build-win --output-on-failure -j "$JOBS" -L windows
KADRUNE_WINEPREFIX="$wineprefix" sh scripts/wine-run.sh --stop
rm -rf "$wineprefix"
