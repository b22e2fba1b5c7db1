#!/bin/bash
# SPDX-License-Identifier: MIT
# Loudness at speed, two ratios measured in the same run (and the cost of a
# checked level for a target against the plain measure):
#  1. a 10-minute 24-bit stereo 48 kHz file (about 173 MB), integrated
#     loudness, range and true peak, against ffmpeg's ebur128=peak=true
#     (medians of 3). Target: at least 10x faster than ffmpeg.
#  2. a batch of BATCH_FILES (default 1000) one-minute 16-bit stereo 44.1 kHz
#     files (about 10.6 MB each) measured with kadrune-cli loudness (default
#     -j), against cat of all their bytes divided by the cores (one run
#     each, all in the page cache). Target: within 1.2x of it.
# Then where the scan's time goes, the scan before our K-weighting included.
#
# usage: bench/loudness_bench.sh            (BATCH_FILES=0 skips the batch)
# Builds kadrune-cli and loudness_scan (Release) in build-bench. The batch
# needs BATCH_FILES x 10.6 MB in TMPDIR and as much free memory.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKADRUNE_GUI=OFF -DKADRUNE_TESTS=OFF -DKADRUNE_BENCH=ON >/dev/null
cmake --build build-bench --target kadrune-cli loudness_scan >/dev/null
CLI=$PWD/build-bench/cli/kadrune-cli
SCAN=$PWD/build-bench/bench/loudness_scan
BATCH_FILES=${BATCH_FILES:-1000}
CORES=$(nproc)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kadrune-loudness-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
echo "making the 10-minute file..." >&2
sox -D -n -r 48000 -c 2 -b 24 in.wav synth 600 pinknoise synth 600 sine amod 0.2 vol 0.5
cat in.wav >/dev/null # into the page cache, as for every run below

# Seconds taken by a command: the median of three runs.
seconds() {
  local runs=() t0 t1
  for _ in 1 2 3; do
    t0=$(date +%s.%N)
    if ! "$@" >/dev/null 2>"$WORK/err"; then
      echo "failed: $*" >&2
      cat "$WORK/err" >&2
      return 1
    fi
    t1=$(date +%s.%N)
    runs+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p
}
once() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

cat_null() { cat in.wav >/dev/null; }
ffmpeg_r128() { ffmpeg -nostdin -nostats -hide_banner -i in.wav -af ebur128=peak=true -f null -; }
cli_loudness() { "$CLI" loudness in.wav; }
# The level for a target with fades: the scan as written, then the checks at
# the level found (each a scan of its own).
cli_checked() { "$CLI" loudness --normalize-lufs -16 --fade-in 5 --fade-out 5 in.wav; }
# Loudness Normalize written out to a target the ceiling stands in the way of,
# plain and with the limiter.
export_plain() { rm -f out.wav; "$CLI" export in.wav out.wav --normalize-lufs -9; }
export_limited() { rm -f out.wav; "$CLI" export in.wav out.wav --normalize-lufs -9 --limit; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), cores: $CORES"
t_cat=$(seconds cat_null)
t_ffmpeg=$(seconds ffmpeg_r128)
t_cli=$(seconds cli_loudness)
t_checked=$(seconds cli_checked)
echo "kadrune-cli loudness: $("$CLI" loudness in.wav)"
echo "ffmpeg:              $(ffmpeg_r128 2>&1 | grep -E '^ +(I|LRA|Peak):' | tr -s ' ' | tr '\n' ' ')"
echo
echo "1. one 10-minute 24-bit stereo file"
printf '%-44s %8s %10s %12s\n' "run (median of 3)" seconds "x cat" "ffmpeg / it"
printf '%-44s %8s %10s %12s\n' "cat" "$t_cat" 1.00 "$(ratio "$t_ffmpeg" "$t_cat")"
printf '%-44s %8s %10s %12s\n' "ffmpeg -af ebur128=peak=true" "$t_ffmpeg" "$(ratio "$t_ffmpeg" "$t_cat")" 1.00
printf '%-44s %8s %10s %12s\n' "kadrune-cli loudness (integrated, LRA, TP)" "$t_cli" \
  "$(ratio "$t_cli" "$t_cat")" "$(ratio "$t_ffmpeg" "$t_cli")"
echo "   target: ffmpeg / kadrune-cli >= 10"
printf '%-44s %8s %10s %12s\n' "  --normalize-lufs -16 with fades (checked)" "$t_checked" \
  "$(ratio "$t_checked" "$t_cat")" "$(ratio "$t_ffmpeg" "$t_checked")"
echo "   checked level / plain loudness: $(ratio "$t_checked" "$t_cli")"
t_plain=$(seconds export_plain)
t_limited=$(seconds export_limited)
printf '%-44s %8s %10s\n' "export --normalize-lufs -9" "$t_plain" "$(ratio "$t_plain" "$t_cat")"
printf '%-44s %8s %10s\n' "export --normalize-lufs -9 --limit" "$t_limited" "$(ratio "$t_limited" "$t_cat")"
echo "   limiter / plain Loudness Normalize: $(ratio "$t_limited" "$t_plain")"
echo "   $("$CLI" loudness --normalize-lufs -9 --limit in.wav | cut -f6-)"

echo
echo "where the time goes (loudness_scan, in-process, median of 3):"
for mode in before lib-i ours ours-serial tp-only; do
  scan_mode() { "$SCAN" in.wav "$mode"; }
  t=$(seconds scan_mode)
  printf '  %-12s %8s s  %6s x cat\n' "$mode" "$t" "$(ratio "$t" "$t_cat")"
done

if [ "$BATCH_FILES" -gt 0 ]; then
  echo
  echo "making $BATCH_FILES one-minute files..." >&2
  mkdir batch
  sox -D -n -r 44100 -c 2 -b 16 one.wav synth 60 pinknoise synth 60 sine amod 0.3 vol 0.5
  for i in $(seq -w 1 "$BATCH_FILES"); do cp one.wav "batch/$i.wav"; done
  rm one.wav
  cat batch/*.wav >/dev/null
  bytes=$(du -cb batch/*.wav | tail -1 | cut -f1)
  cat_all() { cat batch/*.wav >/dev/null; }
  # cat to /dev/null may hand the pages over without copying them; dd reads
  # every byte into its own memory, on every core at once: what any program
  # that looks at the samples pays at least.
  dd_cores() {
    printf '%s\0' batch/*.wav |
      xargs -0 -P "$CORES" -n $(((BATCH_FILES + CORES - 1) / CORES)) \
        sh -c 'for f; do dd if="$f" of=/dev/null bs=1M status=none; done' sh
  }
  cli_all() { "$CLI" loudness -q batch/*.wav; }
  echo "load before the batch: $(cut -d' ' -f1-3 /proc/loadavg)"
  t_cat_all=$(once cat_all)
  t_dd_all=$(once dd_cores)
  t_cli_all=$(once cli_all)
  t_ref=$(awk -v t="$t_cat_all" -v c="$CORES" 'BEGIN { printf "%.3f", t / c }')
  echo "2. $BATCH_FILES one-minute 16-bit stereo files, $((bytes / 1000000)) MB (one run each)"
  printf '%-44s %8s %12s\n' run seconds "x (cat / cores)"
  printf '%-44s %8s %12s\n' "cat of all the bytes" "$t_cat_all" "$(ratio "$t_cat_all" "$t_ref")"
  printf '%-44s %8s %12s\n' "cat / $CORES cores (the reference)" "$t_ref" 1.00
  printf '%-44s %8s %12s\n' "dd of every file, $CORES at once" "$t_dd_all" "$(ratio "$t_dd_all" "$t_ref")"
  printf '%-44s %8s %12s\n' "kadrune-cli loudness (-j $CORES)" "$t_cli_all" "$(ratio "$t_cli_all" "$t_ref")"
  echo "   kadrune-cli / dd on every core: $(ratio "$t_cli_all" "$t_dd_all")"
  echo "   target: kadrune-cli / (cat / cores) <= 1.2"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
