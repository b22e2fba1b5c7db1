#!/bin/bash
# SPDX-License-Identifier: MIT
# Start-up with COUNT files named on the command line against Open of the
# same files, in the same run (bench/startup_list.cpp, offscreen). Last line:
# "listing_over_open R" (start-up less the empty window, over Open; target
# <= 1.2) and "startup_over_open R" (the whole start-up over Open).
#
# usage: bench/startup_list.sh [BUILD]
#   BUILD  a build folder with bench/startup_list built; without it, it is
#          built (Release) in build-bench
# env: COUNT (2000), ROUNDS (5)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-}
COUNT=${COUNT:-2000}
ROUNDS=${ROUNDS:-5}
if [ -z "$BUILD" ]; then
  BUILD=build-bench
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKADRUNE_TESTS=OFF -DKADRUNE_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target startup_list >/dev/null
fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kadrune-startup-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# Small files: the cost is in the listing, not in the bytes.
sox -D -n -r 8000 -c 1 -b 16 "$WORK/one.wav" synth 0.1 sine 440
for i in $(seq -w 1 "$COUNT"); do cp "$WORK/one.wav" "$WORK/f$i.wav"; done
"$BUILD/bench/startup_list" "$ROUNDS" "$WORK"/f*.wav
