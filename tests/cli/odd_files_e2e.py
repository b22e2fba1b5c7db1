#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Odd files through kadrune-cli: a truncated file's real length, with a note.

usage: odd_files_e2e.py KADRUNE_CLI CASE
"""
import json
import os
import struct
import sys
import tempfile

import e2e
from e2e import check, run


def case_truncated_info(d):
    # A header that claims 0.1 s of 16-bit stereo at 44.1 kHz (17640 bytes)
    # over 944 bytes of samples: 236 frames are there.
    path = os.path.join(d, "cut.wav")
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 176400, 4, 16)
    samples = bytes((i * 7) & 0xFF for i in range(944))
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", 17640) + samples
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 24 + 8 + 17640) + body)
    out = run(e2e.CLI, "info", "--json", path).stdout.decode()
    info = json.loads(out.splitlines()[0])
    check(info["data_size"] == 944 and info["frames"] == 236, repr(info))
    check(info["data_size_claimed"] == 17640, repr(info))
    check(abs(info["duration"] - 236 / 44100) < 1e-12, repr(info))
    check("944" in info["data_note"] and "17640" in info["data_note"], repr(info))
    r = run(e2e.CLI, "info", path)
    row = r.stdout.decode().rstrip("\n").split("\t")
    # Size is the fourth column, the file last: 944 bytes, not the 17 KB claimed.
    check(row[3] == "0KB" and row[-1] == path, repr(row))
    err = r.stderr.decode()
    check("note" in err and "944" in err and "17640" in err, err)
    # A whole file says nothing of the kind.
    whole = os.path.join(d, "whole.wav")
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", 944) + samples
    with open(whole, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    info = json.loads(run(e2e.CLI, "info", "--json", whole).stdout.decode().splitlines()[0])
    check(info["data_size"] == 944 and "data_size_claimed" not in info and "data_note" not in info, repr(info))
    check(run(e2e.CLI, "info", whole).stderr.decode() == "", "a note for a whole file")


def main():
    e2e.CLI = os.path.abspath(sys.argv[1])
    case = globals()["case_" + sys.argv[2]]
    with tempfile.TemporaryDirectory(prefix="kadrune-odd-") as d:
        case(d)
    print("ok")


if __name__ == "__main__":
    main()
