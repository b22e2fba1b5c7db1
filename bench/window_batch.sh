#!/bin/bash
# SPDX-License-Identifier: MIT
# The window's Save of many 1 MB files (bench/window_batch.cpp, offscreen)
# against `kadrune-cli save --level 500` of the same files in one call, in
# the same run: medians of RUNS, and their ratio. Each run starts from fresh
# copies of the same originals, flushed to disk before the clock starts.
#
# usage: bench/window_batch.sh [BUILD] [ORIGINALS]
#   BUILD      a build folder with cli/kadrune-cli and bench/window_batch built
#              (KADRUNE_BENCH=ON); without it both are built (Release) in build-bench
#   ORIGINALS  a folder of WAV files to use (default: COUNT files of 1 MB made here)
# env: COUNT (1000), RUNS (5)
# Last line: "window_save_ratio R" (window median / CLI median); target ≤ 1.3.
# bench/batch.sh can call it with its own build and its 1000 originals.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

BUILD=${1:-}
ORIGINALS=${2:-}
COUNT=${COUNT:-1000}
RUNS=${RUNS:-5}
if [ -z "$BUILD" ]; then
  BUILD=build-bench
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKADRUNE_TESTS=OFF -DKADRUNE_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target kadrune-cli window_batch >/dev/null
fi
BUILD=$(readlink -f "$BUILD")
CLI=$BUILD/cli/kadrune-cli
WINDOW=$BUILD/bench/window_batch

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kadrune-window-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

if [ -z "$ORIGINALS" ]; then
  # 1 MB of 16-bit stereo 44.1 kHz: 1048576 / 176400 s.
  ORIGINALS=$WORK/originals
  mkdir "$ORIGINALS"
  sox -D -n -r 44100 -c 2 -b 16 "$WORK/one.wav" synth 5.94431 sine 200-2000 sine 300 vol 0.6
  for i in $(seq -w 1 "$COUNT"); do cp "$WORK/one.wav" "$ORIGINALS/f$i.wav"; done
fi
ORIGINALS=$(readlink -f "$ORIGINALS")
n=$(find "$ORIGINALS" -maxdepth 1 -name '*.wav' | wc -l)

now() { date +%s.%N; }
fresh() { rm -rf "$WORK/run"; cp -r "$ORIGINALS" "$WORK/run"; sync; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cli_times=() window_times=()
for r in $(seq 1 "$RUNS"); do
  # Alternate which goes first, so neither always meets a warmer cache.
  for what in $( [ $((r % 2)) -eq 1 ] && echo "cli window" || echo "window cli"); do
    fresh
    if [ "$what" = cli ]; then
      t0=$(now); "$CLI" save -q --level 500 "$WORK"/run/*.wav; t1=$(now)
      cli_times+=("$(python3 -c "import sys; print('%.3f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$t0" "$t1")")
    else
      window_times+=("$(QT_QPA_PLATFORM=offscreen "$WINDOW" "$WORK"/run/*.wav)")
    fi
  done
done

cli=$(median "${cli_times[@]}")
window=$(median "${window_times[@]}")
echo "$n files from $ORIGINALS, $RUNS runs"
echo "kadrune-cli save --level 500, one call: ${cli_times[*]} s; median $cli s"
echo "window Save (offscreen):               ${window_times[*]} s; median $window s"
python3 -c "import sys; print('window_save_ratio %.2f' % (float(sys.argv[2]) / float(sys.argv[1])))" "$cli" "$window"
