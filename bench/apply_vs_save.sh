#!/bin/bash
# SPDX-License-Identifier: MIT
# apply of a CSV against save with the same edits, per file, in one run:
# FILES files of 25 KB (16-bit mono, 8 kHz), level 500; each side starts from
# fresh copies (cp -p, so the identities stay), medians of RUNS; printed as
# milliseconds per file and the ratio apply / save (target: <= 1.2).
#
# usage: bench/apply_vs_save.sh [KADRUNE_CLI] [FILES]   (defaults: build/cli/kadrune-cli, 10000)
# RUNS=N runs per median (default 3); JOBS=N -j of both (default: kadrune-cli's own).
set -euo pipefail
cd "$(dirname "$0")/.."
CLI=$(readlink -f "${1:-build/cli/kadrune-cli}")
COUNT=${2:-10000}
RUNS=${RUNS:-3}
J=()
[ -n "${JOBS:-}" ] && J=(-j "$JOBS")

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kadrune-apply-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/src"
python3 - "$WORK/src" "$COUNT" <<'PY'
import struct, sys, wave
d, n = sys.argv[1], int(sys.argv[2])
frames = 12500  # 25 000 bytes of samples
data = struct.pack("<%dh" % frames, *[((i * 977) % 65536) - 32768 for i in range(frames)])
with open(d + "/../edits.csv", "w") as csv:
    csv.write("file,level,fade_in,fade_out,skip_in,skip_out\n")
    for i in range(n):
        with wave.open("%s/f%05d.wav" % (d, i), "wb") as w:
            w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000); w.writeframes(data)
        csv.write("f%05d.wav,500,,,,\n" % i)
PY

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

run_save() {
    rm -rf "$WORK/run"; cp -rp "$WORK/src" "$WORK/run"
    (cd "$WORK/run" && local t0; t0=$(now); ls | xargs "$CLI" save --level 500 -q "${J[@]}" >/dev/null
     echo "$(now) - $t0" | bc)
}
run_apply() {
    rm -rf "$WORK/run"; cp -rp "$WORK/src" "$WORK/run"; cp "$WORK/edits.csv" "$WORK/run/"
    (cd "$WORK/run" && local t0; t0=$(now); "$CLI" apply edits.csv -q "${J[@]}" >/dev/null
     echo "$(now) - $t0" | bc)
}

save=(); apply=()
for _ in $(seq "$RUNS"); do
    save+=("$(run_save)")
    apply+=("$(run_apply)")
done
S=$(printf '%s\n' "${save[@]}" | median)
A=$(printf '%s\n' "${apply[@]}" | median)
printf 'files: %d of 25 KB, median of %d\n' "$COUNT" "$RUNS"
printf 'save  --level 500: %8.3f ms a file\n' "$(echo "$S * 1000 / $COUNT" | bc -l)"
printf 'apply CSV (500)  : %8.3f ms a file\n' "$(echo "$A * 1000 / $COUNT" | bc -l)"
printf 'apply / save     : %8.2f (target <= 1.2)\n' "$(echo "$A / $S" | bc -l)"
