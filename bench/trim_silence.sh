#!/bin/bash
# SPDX-License-Identifier: MIT
# Finding the silence of a long file reads its ends only: a one-hour 16-bit
# stereo 48 kHz file (about 660 MB) with 1 s of silence at each end, against
# cat of the whole file, measured in the same run (medians of 3, page cache
# warm for both). Also the bytes read, from the file layer's own count.
#
# usage: bench/trim_silence.sh [BUILD_DIR]
# Without BUILD_DIR, builds trim_probe (Release) in build-bench.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

if [ $# -ge 1 ]; then
  BUILD=$(cd "$1" && pwd)
  cmake --build "$BUILD" --target trim_probe >/dev/null
else
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKADRUNE_GUI=OFF -DKADRUNE_TESTS=OFF -DKADRUNE_BENCH=ON >/dev/null
  cmake --build build-bench --target trim_probe >/dev/null
  BUILD=$PWD/build-bench
fi
PROBE=$BUILD/bench/trim_probe

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kadrune-trim-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
echo "making the one-hour file..." >&2
sox -D -n -r 48000 -c 2 -b 16 quiet.wav trim 0 1
sox -D -n -r 48000 -c 2 -b 16 tone.wav synth 3598 sine 440 vol 0.5
sox -D quiet.wav tone.wav quiet.wav in.wav
rm quiet.wav tone.wav
cat in.wav >/dev/null

seconds() {
  local runs=() t0 t1
  for _ in 1 2 3; do
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    runs+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }'; }

cat_null() { cat in.wav >/dev/null; }
probe() { "$PROBE" in.wav; }
t_cat=$(seconds cat_null)
t_probe=$(seconds probe)
read -r _ first _ end _ silent _ read _ data <<<"$("$PROBE" in.wav)"
echo "sound found in frames [$first, $end) of $((data / 4)); silent: $silent"
printf '%-40s %10s %10s\n' "run (median of 3)" seconds "x cat"
printf '%-40s %10s %10s\n' "cat of the whole file" "$t_cat" 1.0000
printf '%-40s %10s %10s\n' "trim search (both ends)" "$t_probe" "$(ratio "$t_probe" "$t_cat")"
printf 'bytes read: %s of %s (%s of the file)\n' "$read" "$(stat -c %s in.wav)" \
  "$(ratio "$read" "$(stat -c %s in.wav)")"
