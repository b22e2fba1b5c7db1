#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""--trim-silence end to end: files written with python's wave module, the
trims worked out here from the rule, the outputs read back with wave.

usage: trim_e2e.py KADRUNE_CLI CASE

The rule: a frame is sound when any channel's sample has a magnitude above
full scale * 10^(dB/20); the kept region runs from the first sound frame less
the margin to the last sound frame plus the margin, clipped to the file.
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import wave

CLI = None
RATE = 8000


def run(*args, expect=0):
    p = subprocess.run([CLI] + list(args), capture_output=True, timeout=120)
    if expect is not None and p.returncode != expect:
        raise AssertionError("%s exited %d, expected %d\nstdout: %s\nstderr: %s" % (
            " ".join(args), p.returncode, expect, p.stdout.decode(errors="replace"),
            p.stderr.decode(errors="replace")))
    return p


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def burst(before, loud, after, channels=2, amp=3276):
    """Silence, a square wave in the last channel only, silence; 16-bit."""
    frames = []
    for f in range(before + loud + after):
        v = (amp if f % 2 == 0 else -amp) if before <= f < before + loud else 0
        frames.append([0] * (channels - 1) + [v])
    return frames


def write(path, frames, channels=2):
    data = bytearray()
    for fr in frames:
        for v in fr:
            data += int(v).to_bytes(2, "little", signed=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(data))
    return bytes(data)


def read(path):
    with wave.open(path, "rb") as w:
        return w.readframes(w.getnframes())


def reference(frames, db, margin):
    limit = 32768 * 10 ** (db / 20)
    loud = [i for i, fr in enumerate(frames) if any(abs(v) > limit for v in fr)]
    if not loud:
        return None
    m = round(margin * RATE)
    return max(0, loud[0] - m), min(len(frames), loud[-1] + 1 + m)


def case_save_trims_in_place(tmp):
    frames = burst(4000, 3000, 5600)
    path = os.path.join(tmp, "a.wav")
    data = write(path, frames)
    first, end = reference(frames, -50, 0.1)
    check((first, end) == (3200, 7800), "the fixture's reference")
    p = run("save", "-q", "--trim-silence", "--trim-margin", "0.1", path)
    align = 4
    # The trims in frames, then in seconds, then the file.
    cols = p.stdout.decode().split("\t")
    want = ["trim", str(first), str(len(frames) - end)]
    check(cols[:3] == want and cols[5] == path + "\n" and len(cols) == 6,
          "printed %r, expected %r" % (cols, want))
    check(float(cols[3]) == first / RATE and float(cols[4]) == (len(frames) - end) / RATE,
          "seconds %r" % cols)
    check(read(path) == data[first * align:end * align], "saved region")


def case_export_threshold_and_ends(tmp):
    # Noise-free steps: 1000 frames at -40 dBFS, then a loud part, then silence.
    frames = [[0, 0]] * 500 + [[0, 327]] * 1000 + burst(0, 800, 0) + [[0, 0]] * 700
    src = os.path.join(tmp, "b.wav")
    data = write(src, frames)
    for db, ends in ((-50, "both"), (-30, "both"), (-30, "start"), (-30, "end")):
        out = os.path.join(tmp, "out.wav")
        if os.path.exists(out):
            os.remove(out)
        run("export", "-q", "--trim-silence=%g" % db, "--trim-margin=0", "--trim-ends", ends, src, out)
        first, end = reference(frames, db, 0)
        if ends == "start":
            end = len(frames)
        if ends == "end":
            first = 0
        check(read(out) == data[first * 4:end * 4], "export at %g dB, %s" % (db, ends))


def case_dry_run_json_and_silent(tmp):
    a = os.path.join(tmp, "a.wav")
    s = os.path.join(tmp, "s.wav")
    frames = burst(1000, 100, 1000, channels=1)
    data = write(a, frames, channels=1)
    silent = write(s, [[20]] * 3000, channels=1)  # -64 dBFS: below -50
    p = run("save", "-q", "-n", "--json", "--trim-silence", "--trim-margin", "0.05", a, s)
    objs = [json.loads(l) for l in p.stdout.decode().splitlines()]
    # Each record says what it is: a file's trims, then its save.
    check({o["type"] for o in objs} == {"trim", "file"}, objs)
    trims = [o for o in objs if o["type"] == "trim"]
    saves = {o["file"]: o for o in objs if o["type"] == "file"}
    check(all(("silent" in o) == (o["type"] == "trim") for o in objs), objs)
    first, end = reference(frames, -50, 0.05)
    want = {"type": "trim", "file": a, "silent": False, "skip_in_frames": first,
            "skip_out_frames": len(frames) - end, "skip_in_seconds": first / RATE,
            "skip_out_seconds": (len(frames) - end) / RATE}
    check({k: trims[0].get(k) for k in want} == want and trims[0]["ok"], "json of a: %r" % trims[0])
    check(trims[1]["file"] == s and trims[1]["silent"] is True and "skip_in_frames" not in trims[1],
          "json of s: %r" % trims[1])
    # A dry run writes nothing; the silent file is not even a change.
    check(read(a) == data and read(s) == silent, "files untouched")
    check(saves[s]["action"] == "unchanged" and saves[s]["dry_run"] is True, "silent file unchanged")
    check(saves[a]["action"] == "write", "trimmed file written")
    # On several workers, each file's trim line comes just before its save's,
    # in the order the files were named.
    names = []
    for k in range(12):
        n = os.path.join(tmp, "c%02d.wav" % k)
        shutil.copy(a if k % 3 else s, n)
        names.append(n)
    p = run("save", "-q", "-n", "--json", "-j", "4", "--trim-silence", "--trim-margin", "0.05", *names)
    objs = [json.loads(l) for l in p.stdout.decode().splitlines()]
    check([o["file"] for o in objs] == [n for n in names for _ in (0, 1)], "order: %r" % objs)
    check(all(("silent" in o) == (k % 2 == 0) for k, o in enumerate(objs)), "trim, then save")
    # Without --json, the same dry run prints tab-separated lines.
    p = run("save", "-q", "-n", "--trim-silence", "--trim-margin", "0.05", a, s)
    lines = p.stdout.decode().splitlines()
    trim_a = [l.split("\t") for l in lines if l.startswith("trim\t")]
    check(len(trim_a) == 1 and trim_a[0][:3] == ["trim", str(first), str(len(frames) - end)]
          and float(trim_a[0][3]) == first / RATE and float(trim_a[0][4]) == (len(frames) - end) / RATE
          and trim_a[0][5] == a, "trim line of a: %r" % lines)
    check("silent\t-\t-\t-\t-\t%s" % s in lines, "silent line of s")
    check(any(l.startswith("unchanged\t") and l.endswith(s) for l in lines), "silent file unchanged")
    check(any(l.startswith("write\t") and l.endswith(a) for l in lines), "trimmed file written")

def case_refusals(tmp):
    a = os.path.join(tmp, "a.wav")
    write(a, burst(10, 10, 10))
    for bad in (["--trim-silence=5"], ["--trim-silence=loud"], ["--trim-margin", "-1"],
                ["--trim-ends", "middle"], ["--trim-margin"]):
        p = run("save", *bad, a, expect=None)
        check(p.returncode != 0 and p.returncode != 1, "%r refused as usage: %d" % (bad, p.returncode))
        check(b"--trim-" in p.stderr, "%r names the option" % (bad,))
    check(b"--trim-silence" in run("help", "save").stdout, "help names the option")


def main():
    global CLI
    CLI = sys.argv[1]
    tmp = tempfile.mkdtemp()
    try:
        globals()["case_" + sys.argv[2]](tmp)
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
