#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A batch of loudness targets holds only the blocks in flight: kadrune-cli's
peak resident memory over a batch, at more workers than most machines have
cores, stays under 64 MB.

usage: memory_e2e.py KADRUNE_CLI CASE
"""
import os
import resource
import subprocess
import sys
import tempfile

import e2e
from e2e import check, sox

LIMIT_KB = 64 * 1024


def peak_kb(*args):
    # Each run in a child of its own, so the figure is of that run alone.
    code = ("import resource, subprocess, sys\n"
            "r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)\n"
            "print(r.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
    out = subprocess.run([sys.executable, "-c", code, *args], check=True, capture_output=True).stdout.split()
    check(out[0] == b"0", "%s failed" % (args,))
    return int(out[1])


def case_loudness_batch_bounded(d):
    files = []
    for i in range(24):
        path = os.path.join(d, "f%02d.wav" % i)
        bits, channels = ((8, 1), (16, 2), (24, 2), (32, 6))[i % 4]
        sox("-n", "-r", "48000", "-c", str(channels), "-b", str(bits), path, "synth", "40", "pinknoise",
            "vol", "-20dB")
        files.append(path)
    out = os.path.join(d, "out")
    for args in (["save", "--normalize-lufs", "-16", "--output-dir", out, "-q", "-j", "16"],
                 ["save", "--normalize-lufs", "-16", "--fade-in", "3", "--fade-out", "3", "--album",
                  "--output-dir", out + "2", "-q", "-j", "16"],
                 ["loudness", "--normalize-lufs", "-16", "-j", "16"],
                 ["loudness", "--normalize-lufs", "-16", "-j", "1"]):
        kb = peak_kb(e2e.CLI, *args, *files)
        check(kb <= LIMIT_KB, "%s: %d KB" % (" ".join(args), kb))


def main():
    e2e.CLI = os.path.abspath(sys.argv[1])
    case = globals()["case_" + sys.argv[2]]
    with tempfile.TemporaryDirectory(prefix="kadrune-mem-") as d:
        case(d)
    print("ok")


if __name__ == "__main__":
    main()
