#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""One join that really writes more than 4 GiB: two 2.2 GB 24-bit stereo
sources (sparse, so only the output takes disk space) joined by kadrune-cli,
the output read back by ffprobe and checked byte for byte where the sources
hold written samples. Skipped, with the reason, when the disk has no room.

usage: large_e2e.py KADRUNE_CLI
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
FRAME = 6                       # 24-bit stereo
DATA = 366666667 * FRAME        # 2 200 000 002 bytes each
PIECE = 60000                   # written bytes at each source's start and end
HEADER = 44


def pattern(seed, n):
    x = seed * 2654435761 + 1
    out = bytearray(n)
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)


def sparse_source(path, seed):
    fmt = struct.pack("<HHIIHH", 1, 2, 48000, 48000 * FRAME, FRAME, 24)
    head = b"RIFF" + struct.pack("<I", 4 + 24 + 8 + DATA) + b"WAVE" + b"fmt " + \
        struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", DATA)
    with open(path, "wb") as f:
        f.truncate(HEADER + DATA)
        f.write(head)
        f.seek(HEADER)
        f.write(pattern(seed, PIECE))
        f.seek(HEADER + DATA - PIECE)
        f.write(pattern(seed + 100, PIECE))
    return pattern(seed, PIECE), pattern(seed + 100, PIECE)


def fail(what):
    print("FAIL: " + what)
    sys.exit(1)


def main():
    cli = os.path.abspath(sys.argv[1])
    base = os.environ.get("KADRUNE_LARGE_DIR", tempfile.gettempdir())
    need = 2 * DATA + (1 << 30)  # the output and a spare GiB
    free = shutil.disk_usage(base).free
    if free < need:
        print("skipped: %s has %.1f GB free, the join needs %.1f GB" % (base, free / 1e9, need / 1e9))
        sys.exit(SKIP)
    with tempfile.TemporaryDirectory(prefix="kadrune-large-", dir=base) as d:
        a, b, out = (os.path.join(d, n) for n in ("a.wav", "b.wav", "joined.wav"))
        a_head, a_tail = sparse_source(a, 1)
        b_head, b_tail = sparse_source(b, 2)
        start = time.monotonic()
        r = subprocess.run([cli, "join", out, a, b], capture_output=True)
        took = time.monotonic() - start
        if r.returncode != 0:
            fail("join exited %d: %s" % (r.returncode, r.stderr.decode()))
        size = os.path.getsize(out)
        print("joined %d bytes in %.1f s; output uses %.2f GB on disk" %
              (size, took, os.stat(out).st_blocks * 512 / 1e9))
        with open(out, "rb") as f:
            head = f.read(80)
            if head[:4] != b"RF64" or head[12:16] != b"ds64":
                fail("not RF64: %r" % head[:16])
            riff, data, frames = struct.unpack("<QQQ", head[20:44])
            if data != 2 * DATA or frames != 2 * DATA // FRAME or riff != size - 8:
                fail("ds64 says riff %d data %d frames %d" % (riff, data, frames))
            # The data follows fmt; find it after ds64.
            at = 12 + 8 + 28
            while True:
                f.seek(at)
                cid, csize = struct.unpack("<4sI", f.read(8))
                if cid == b"data":
                    break
                at += 8 + csize + (csize & 1)
            start_of_data = at + 8
            checks = [(0, a_head), (DATA - PIECE, a_tail), (DATA, b_head), (2 * DATA - PIECE, b_tail)]
            for offset, want in checks:
                f.seek(start_of_data + offset)
                if f.read(len(want)) != want:
                    fail("samples differ at data offset %d" % offset)
        probe = subprocess.run(["ffprobe", "-v", "error", "-of", "json", "-count_packets",
                                "-show_entries", "stream=duration_ts,channels,sample_rate,bits_per_raw_sample,codec_name",
                                out], capture_output=True)
        if probe.returncode != 0:
            fail("ffprobe: " + probe.stderr.decode())
        stream = json.loads(probe.stdout)["streams"][0]
        if int(stream["duration_ts"]) != 2 * DATA // FRAME or stream["codec_name"] != "pcm_s24le":
            fail("ffprobe reads %r" % stream)
        print("ffprobe: %s, %s frames" % (stream["codec_name"], stream["duration_ts"]))
    print("ok")


if __name__ == "__main__":
    main()
