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
# The CLI runs with its default -j (the number of cores) and with -j 1; the
# window saves one file at a time.
# Last lines: "window_save_ratio_j1 R" and "window_save_ratio R" (window median
# over the CLI's median with -j 1 and with its default); target ≤ 1.3.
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

cli_times=() cli1_times=() window_times=()
timed() { local t0 t1; t0=$(now); "$@"; t1=$(now); python3 -c "import sys; print('%.3f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$t0" "$t1"; }
for r in $(seq 1 "$RUNS"); do
  # Rotate which goes first, so none always meets a warmer cache.
  order=("cli" "cli1" "window")
  for k in 0 1 2; do
    what=${order[$(((k + r) % 3))]}
    fresh
    case "$what" in
      cli) cli_times+=("$(timed "$CLI" save -q --level 500 "$WORK"/run/*.wav)") ;;
      cli1) cli1_times+=("$(timed "$CLI" save -q -j 1 --level 500 "$WORK"/run/*.wav)") ;;
      window) window_times+=("$(QT_QPA_PLATFORM=offscreen "$WINDOW" "$WORK"/run/*.wav 2>/dev/null)") ;;
    esac
  done
done

cli=$(median "${cli_times[@]}")
cli1=$(median "${cli1_times[@]}")
window=$(median "${window_times[@]}")
echo "$n files from $ORIGINALS, $RUNS runs"
echo "kadrune-cli save --level 500, one call:      ${cli_times[*]} s; median $cli s"
echo "kadrune-cli save -j 1 --level 500, one call: ${cli1_times[*]} s; median $cli1 s"
echo "window Save (offscreen, one file at a time): ${window_times[*]} s; median $window s"
python3 -c "import sys; print('window_save_ratio_j1 %.2f' % (float(sys.argv[2]) / float(sys.argv[1])))" "$cli1" "$window"
python3 -c "import sys; print('window_save_ratio %.2f' % (float(sys.argv[2]) / float(sys.argv[1])))" "$cli" "$window"
