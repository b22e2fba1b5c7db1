#!/bin/bash
# SPDX-License-Identifier: MIT
# A delivery conversion against sox in the same run: a 10-minute 48 kHz
# 24-bit stereo file to 44.1 kHz 16-bit with dither, as
#   kadrune-cli export in.wav out.wav --rate 44100 --bits 16
#   sox in.wav -b 16 out.wav rate -v 44100 dither
# (medians of 3, page cache warm), then the quality figures of the tests
# (tests/cli/convert_e2e.py) for both tools on the same signals: passband
# ripple up to 0.45 of 44.1 kHz, the alias of a tone past 22.05 kHz, a 1 kHz
# sine's THD+N in 32-bit float, and the noise of a float-to-16-bit output
# (error variance in LSB^2; TPDF and rounding make 0.25).
#
# usage: bench/convert.sh [BUILD_DIR]
# Without BUILD_DIR, builds kadrune-cli (Release) in build-bench.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
SRC=$PWD

if [ $# -ge 1 ]; then
  BUILD=$(cd "$1" && pwd)
  cmake --build "$BUILD" --target kadrune-cli >/dev/null
else
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKADRUNE_GUI=OFF -DKADRUNE_TESTS=OFF -DKADRUNE_BENCH=ON >/dev/null
  cmake --build build-bench --target kadrune-cli >/dev/null
  BUILD=$PWD/build-bench
fi
CLI=$BUILD/cli/kadrune-cli

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kadrune-convert-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
echo "making the 10-minute file..." >&2
sox -D -n -r 48000 -c 2 -b 24 tone.wav synth 600 sine 110 sine 1237 vol 0.4
sox -D -n -r 48000 -c 2 -b 24 noise.wav synth 600 pinknoise vol 0.2
sox -D -m tone.wav noise.wav in.wav
rm tone.wav noise.wav
cat in.wav >/dev/null

seconds() {
  local runs=() t0 t1
  for _ in 1 2 3; do
    rm -f out.wav
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    runs+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }

ours() { "$CLI" export in.wav out.wav --rate 44100 --bits 16 --force; }
theirs() { sox -D in.wav -b 16 out.wav rate -v 44100 dither; }
t_sox=$(seconds theirs)
t_ours=$(seconds ours)
printf '%-48s %10s %10s\n' "10 min 48k/24 -> 44.1k/16 (median of 3)" seconds "x sox"
printf '%-48s %10s %10s\n' "sox rate -v 44100 dither" "$t_sox" 1.000
printf '%-48s %10s %10s\n' "kadrune-cli export --rate 44100 --bits 16" "$t_ours" "$(ratio "$t_ours" "$t_sox")"
printf 'sox takes %s times as long as kadrune-cli\n\n' "$(ratio "$t_sox" "$t_ours")"

/usr/bin/python3 - "$CLI" "$SRC/tests/cli" <<'PYEOF'
import subprocess, sys
import numpy as np
sys.path.insert(0, sys.argv[2])
import convert_e2e as t
t.CLI = sys.argv[1]

old, new = 48000, 44100
freqs = np.linspace(0.01 * new, 0.45 * new, 12)
t.write_wav("p.wav", t.tones(freqs, 0.05, old, 1.5), old, "64f")
t.write_wav("s.wav", t.tones([1000], 0.5, old, 1.5), old, "64f")
high = 0.5 * new + 0.3 * (0.5 * old - 0.5 * new)
t.write_wav("a.wav", t.tones([high], 0.5, old, 1.5), old, "64f")
x = np.random.default_rng(3).uniform(-0.5, 0.5, 400000)
t.write_wav("n.wav", x, old, "64f")

def kadrune(src, out, bits, rate=True):
    subprocess.run([t.CLI, "export", src, out, "--force", *(["--rate", "44100"] if rate else []), "--bits", bits],
                   check=True, capture_output=True)

def sox(src, out, bits, rate=True):
    enc = {"64f": ["-e", "floating-point", "-b", "64"], "32f": ["-e", "floating-point", "-b", "32"],
           "16": ["-b", "16"]}[bits]
    effects = (["rate", "-v", "44100"] if rate else []) + (["dither"] if bits == "16" else [])
    subprocess.run(["sox", "-D", src, *enc, out, *effects], check=True, capture_output=True)

print("%-12s %14s %12s %16s %14s" % ("", "ripple (dB)", "alias (dB)", "THD+N 32f (dB)", "noise (LSB^2)"))
for who, run in (("kadrune-cli", kadrune), ("sox", sox)):
    run("p.wav", "po.wav", "64f")
    _, y, _ = t.read_wav("po.wav")
    amps, _ = t.fit(t.middle(y[:, 0], new), freqs, new)
    ripple = np.max(np.abs(20 * np.log10(amps / 0.05)))
    run("s.wav", "so.wav", "32f")
    _, y, _ = t.read_wav("so.wav")
    amps, resid = t.fit(t.middle(y[:, 0], new), [1000], new)
    thdn = t.db(np.sqrt(np.mean(resid ** 2)) / (amps[0] / np.sqrt(2)))
    run("a.wav", "ao.wav", "64f")
    _, y, _ = t.read_wav("ao.wav")
    alias = t.db(np.sqrt(np.mean(t.middle(y[:, 0], new) ** 2)) / (0.5 / np.sqrt(2)))
    run("n.wav", "no.wav", "16", rate=False)
    _, y, _ = t.read_wav("no.wav")
    e = y[:, 0] - x * 32768
    print("%-12s %14.5f %12.1f %16.1f %14.4f" % (who, ripple, alias, thdn, e.var()))
PYEOF
