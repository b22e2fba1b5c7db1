#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A conversion whose output passes 4 GiB: a sparse 2.2 GB 16-bit mono source
(written samples at its start and end) exported as stereo, which makes 4.4 GB:
the output is RF64, its ds64 sizes are right, and its first and last frames
are the source's samples copied to both channels. Skipped, with the reason,
when the disk has no room.

usage: convert_large_e2e.py KADRUNE_CLI
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SKIP = 77
FRAMES = 1100000001            # 16-bit mono: 2 200 000 002 bytes
PIECE = 30000                  # written frames at each end
HEADER = 44


def pattern(seed, n):
    x = seed * 2654435761 + 1
    out = []
    for _ in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(((x >> 8) & 0xFFFF) - 32768)
    return out


def fail(what):
    print("FAIL: " + what)
    sys.exit(1)


def main():
    cli = os.path.abspath(sys.argv[1])
    base = os.environ.get("KADRUNE_LARGE_DIR", tempfile.gettempdir())
    need = 4 * FRAMES + (1 << 30)
    free = shutil.disk_usage(base).free
    if free < need:
        print("skipped: %s has %.1f GB free, the conversion needs %.1f GB" % (base, free / 1e9, need / 1e9))
        sys.exit(SKIP)
    with tempfile.TemporaryDirectory(prefix="kadrune-convert-large-", dir=base) as d:
        src, out = os.path.join(d, "in.wav"), os.path.join(d, "out.wav")
        data = 2 * FRAMES
        head = b"RIFF" + struct.pack("<I", 4 + 24 + 8 + data) + b"WAVE" + b"fmt " + struct.pack("<I", 16) + \
            struct.pack("<HHIIHH", 1, 1, 48000, 96000, 2, 16) + b"data" + struct.pack("<I", data)
        first, last = pattern(1, PIECE), pattern(2, PIECE)
        with open(src, "wb") as f:
            f.truncate(HEADER + data)
            f.write(head)
            f.write(struct.pack("<%dh" % PIECE, *first))
            f.seek(HEADER + data - 2 * PIECE)
            f.write(struct.pack("<%dh" % PIECE, *last))
        p = subprocess.run([cli, "export", src, out, "--channels", "2"], capture_output=True)
        if p.returncode != 0:
            fail("export: %s" % p.stderr.decode(errors="replace"))
        with open(out, "rb") as f:
            h = f.read(80)
            if h[:4] != b"RF64" or h[12:16] != b"ds64":
                fail("not RF64: %r" % h[:16])
            riff, data64, samples = struct.unpack("<QQQ", h[20:44])
            if data64 != 4 * FRAMES:
                fail("ds64 data size %d, not %d" % (data64, 4 * FRAMES))
            size = os.path.getsize(out)
            if riff != size - 8:
                fail("ds64 RIFF size %d, file %d" % (riff, size))
            at = h.find(b"data")
            if at < 0 or struct.unpack("<I", h[at + 4:at + 8])[0] != 0xFFFFFFFF:
                fail("the data chunk's size is not the RF64 placeholder")
            start = at + 8
            f.seek(start)
            got = struct.unpack("<%dh" % (2 * PIECE), f.read(4 * PIECE))
            if list(got[0::2]) != first or list(got[1::2]) != first:
                fail("the first frames are not the source's, copied")
            f.seek(start + data64 - 4 * PIECE)
            got = struct.unpack("<%dh" % (2 * PIECE), f.read(4 * PIECE))
            if list(got[0::2]) != last or list(got[1::2]) != last:
                fail("the last frames are not the source's, copied")
    print("ok")


if __name__ == "__main__":
    main()
