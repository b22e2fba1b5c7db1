#!/bin/bash
# SPDX-License-Identifier: MIT
# Where a batch tool spends its life, timed in one run as medians of 5 and
# printed as ratios against references measured in the same run:
#   - 1000 files of 1 MB: cp -r + sync; kadrune-cli save --level 500 of all
#     of them in one call with -j 1 and -j 2; one kadrune-cli call per file;
#     the window's save of the same files (a bench program, see WINDOW_BENCH);
#   - the start-up: kadrune-cli info of one file against /bin/true and soxi;
#   - the peak scan of a 1-hour 16-bit file against cat (warm cache).
#
# usage: bench/batch.sh [KADRUNE_CLI] [FILES]
# KADRUNE_CLI defaults to build/cli/kadrune-cli. Environment:
#   WINDOW_BENCH  the window's batch save: run as `WINDOW_BENCH FILE...`, it
#                 lists the files, sets level 500, selects all and presses Save
#                 (default: the window_batch program beside KADRUNE_CLI's build);
#                 when it is not there its rows say "skipped".
#   PEAK=0        leaves out the 1-hour file (635 MB in $TMPDIR).
#   SMALL=N       files of 40 KB in the small-file rows (default 10000; 0: none).
#   RUNS=N        runs per median (default 5).
#   EACH=0        leaves out the one-call-per-file row.
#
# Targets: one-call save <= 2x cp -r + sync, for 1 MB and for 40 KB files (the
# default -j is the cores this process may use); a call's start-up <= 3 ms over
# /bin/true; peak scan <= 1.2x cat.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

CLI=$(readlink -f "${1:-build/cli/kadrune-cli}")
COUNT=${2:-1000}
BUILD=$(dirname "$(dirname "$CLI")")
WINDOW_BENCH=${WINDOW_BENCH:-$BUILD/bench/window_batch}
RUNS=${RUNS:-5}
SMALL=${SMALL:-10000}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kadrune-batch-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# 1 MB of 16-bit stereo at 44.1 kHz: 1048576 / 176400 s.
echo "making $COUNT files of 1 MB..." >&2
sox -D -n -r 44100 -c 2 -b 16 one.wav synth 5.94430839 sine 200-2000 sine 300 vol 0.6
mkdir src
for i in $(seq -w 1 "$COUNT"); do cp one.wav "src/f$i.wav"; done
sync

# Median seconds of $RUNS runs of a command; $PREPARE, if set, runs untimed
# before each, and what it leaves dirty is flushed before the clock starts.
median() {
  local times=() t0 t1
  for _ in $(seq "$RUNS"); do
    ${PREPARE:-:}
    sync
    t0=$(date +%s.%N)
    if ! "$@" >/dev/null 2>"$WORK/err"; then
      echo "failed: $*" >&2
      cat "$WORK/err" >&2
      return 1
    fi
    t1=$(date +%s.%N)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
row() { printf '%-44s %9s s %8sx %s\n' "$1" "$2" "$3" "${4:-}"; }

fresh() { rm -rf run dst; cp -r src run; }
cp_sync() { cp -r src dst && sync; }
save_j1() { "$CLI" save -q -j 1 --level 500 run/*.wav; }
save_j2() { "$CLI" save -q -j 2 --level 500 run/*.wav; }
save_jn() { "$CLI" save -q --level 500 run/*.wav; }
save_each() { for f in run/*.wav; do "$CLI" save -q --level 500 "$f"; done; }
window_save() { QT_QPA_PLATFORM=offscreen "$WINDOW_BENCH" run/*.wav; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
t_cp=$(PREPARE=fresh median cp_sync)
t_j1=$(PREPARE=fresh median save_j1)
t_j2=$(PREPARE=fresh median save_j2)
t_jn=$(PREPARE=fresh median save_jn)
t_each=0
if [ "${EACH:-1}" != 0 ]; then t_each=$(PREPARE=fresh median save_each); fi

echo
echo "$COUNT files of 1 MB (medians of $RUNS)"
row "cp -r + sync" "$t_cp" "1.00"
row "kadrune-cli save --level 500, one call -j 1" "$t_j1" "$(ratio "$t_j1" "$t_cp")" "(target <= 2x)"
row "kadrune-cli save --level 500, one call -j 2" "$t_j2" "$(ratio "$t_j2" "$t_cp")" "(target <= 2x)"
row "kadrune-cli save --level 500, default -j" "$t_jn" "$(ratio "$t_jn" "$t_cp")" "(target <= 2x)"
row "kadrune-cli save, one call per file" "$t_each" "$(ratio "$t_each" "$t_cp")"
# The window's save of the same files (provided by the window's bench program).
if [ -x "$WINDOW_BENCH" ]; then
  t_win=$(PREPARE=fresh median window_save)
  row "window save (offscreen)" "$t_win" "$(ratio "$t_win" "$t_cp")" \
    "= $(ratio "$t_win" "$t_j1")x -j 1, $(ratio "$t_win" "$t_j2")x -j 2 (target <= 1.3x)"
else
  printf '%-44s %s (no %s)\n' "window save (offscreen)" "skipped" "$WINDOW_BENCH"
fi

# Small files pay per file: the same in one call for 40 KB files.
if [ "$SMALL" != 0 ]; then
  echo "making $SMALL files of 40 KB..." >&2
  rm -rf src run dst
  # 40960 bytes of 16-bit stereo at 44.1 kHz.
  sox -D -n -r 44100 -c 2 -b 16 small.wav synth 0.23219955 sine 200-2000 sine 300 vol 0.6
  mkdir src
  for i in $(seq -w 1 "$SMALL"); do cp small.wav "src/f$i.wav"; done
  sync
  t_scp=$(PREPARE=fresh median cp_sync)
  t_s1=$(PREPARE=fresh median save_j1)
  t_s2=$(PREPARE=fresh median save_j2)
  t_sn=$(PREPARE=fresh median save_jn)
  echo
  echo "$SMALL files of 40 KB (medians of $RUNS)"
  row "cp -r + sync" "$t_scp" "1.00"
  row "kadrune-cli save --level 500, one call -j 1" "$t_s1" "$(ratio "$t_s1" "$t_scp")" "(target <= 2x)"
  row "kadrune-cli save --level 500, one call -j 2" "$t_s2" "$(ratio "$t_s2" "$t_scp")" "(target <= 2x)"
  row "kadrune-cli save --level 500, default -j" "$t_sn" "$(ratio "$t_sn" "$t_scp")" "(target <= 2x)"
  rm -rf src run dst
fi

# Start-up: 200 calls in a row, per call.
CALLS=200
calls() { for _ in $(seq "$CALLS"); do "$@"; done; }
t_true=$(median calls /bin/true)
t_info=$(median calls "$CLI" info one.wav)
t_soxi=$(median calls soxi one.wav)
ms() { awk -v a="$1" -v n="$CALLS" 'BEGIN { printf "%.2f", a * 1000 / n }'; }
echo
echo "start-up, ms per call (medians of $RUNS runs of $CALLS calls)"
printf '%-28s %7s ms\n' "/bin/true" "$(ms "$t_true")"
printf '%-28s %7s ms  %+.2f ms over /bin/true (target <= 3)\n' "kadrune-cli info one.wav" \
  "$(ms "$t_info")" "$(awk -v a="$t_info" -v b="$t_true" -v n="$CALLS" 'BEGIN { print (a - b) * 1000 / n }')"
printf '%-28s %7s ms  %sx kadrune-cli info\n' "soxi one.wav" "$(ms "$t_soxi")" \
  "$(ratio "$t_soxi" "$t_info")"

if [ "${PEAK:-1}" != 0 ]; then
  rm -rf src run dst
  sox -D -n -r 44100 -c 2 -b 16 hour.wav synth 3600 sine 200-2000 sine 300 vol 0.6
  cat hour.wav >/dev/null
  t_cat=$(median cat hour.wav)
  t_peak=$(median "$CLI" peak hour.wav)
  echo
  echo "peak scan of 1 hour of 16-bit stereo ($(stat -c %s hour.wav) bytes, warm cache)"
  row "cat" "$t_cat" "1.00"
  row "kadrune-cli peak" "$t_peak" "$(ratio "$t_peak" "$t_cat")" "(target <= 1.2x)"
fi
echo
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
