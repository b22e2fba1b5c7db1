#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""End-to-end: kadrune-cli on 24-bit, 32-bit, float and EXTENSIBLE files made by sox.

usage: formats_e2e.py KADRUNE_CLI CASE
Results are read back with sox (--i, stats) and by walking the RIFF chunks
here, never with kadrune's reader.
"""
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

CLI = None

# name, sox output options, expected format tag, sox --i -e text
KINDS = [
    ("pcm24", ["-t", "wavpcm", "-b", "24"], 1, "Signed Integer PCM"),
    ("pcm32", ["-t", "wavpcm", "-b", "32"], 1, "Signed Integer PCM"),
    ("ext24", ["-t", "wav", "-b", "24"], 0xFFFE, "Signed Integer PCM"),
    ("ext32", ["-t", "wav", "-b", "32"], 0xFFFE, "Signed Integer PCM"),
    ("float32", ["-t", "wavpcm", "-e", "floating-point", "-b", "32"], 3, "Floating Point PCM"),
    ("float64", ["-t", "wavpcm", "-e", "floating-point", "-b", "64"], 3, "Floating Point PCM"),
]
# sox writes float with tag 3 even as "-t wav"; EXTENSIBLE float is covered by
# the unit tests' own files.


def run(*args, expect=0):
    p = subprocess.run(list(map(str, args)), capture_output=True)
    if expect is not None and p.returncode != expect:
        raise AssertionError("%s exited %d, expected %d\nstderr: %s" % (
            " ".join(map(str, args)), p.returncode, expect, p.stderr.decode(errors="replace")))
    return p


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def soxi(flag, path):
    return run("sox", "--i", flag, path).stdout.decode().strip()


def peak(path):
    """Linear peak from sox's stats ("Pk lev dB")."""
    err = run("sox", path, "-n", "stats").stderr.decode()
    for line in err.splitlines():
        if line.startswith("Pk lev dB"):
            return 10 ** (float(line.split()[3]) / 20)
    raise AssertionError("no peak in stats of " + path)


def chunks(path):
    with open(path, "rb") as f:
        b = f.read()
    out, at = {}, 12
    while at + 8 <= len(b):
        cid, size = b[at:at + 4].decode("latin-1"), struct.unpack("<I", b[at + 4:at + 8])[0]
        out.setdefault(cid, b[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    return b[:4], out


def make(path, opts, seconds=2.5, channels=2, tone="sine 440", vol="0.8"):
    run("sox", "-R", "-D", "-n", "-r", "48000", "-c", channels, *opts, path,
        "synth", seconds, *tone.split(), "vol", vol)


def same_format(a, b, what):
    for flag in ("-e", "-b", "-r", "-c"):
        check(soxi(flag, a) == soxi(flag, b), "%s: sox --i %s: %s vs %s" % (what, flag, soxi(flag, a), soxi(flag, b)))
    fa, fb = chunks(a)[1]["fmt "], chunks(b)[1]["fmt "]
    check(fa == fb, "%s: fmt chunk %s vs %s" % (what, fa.hex(), fb.hex()))


def fact_ok(path, tag):
    form, ch = chunks(path)
    if tag == 1:
        check("fact" not in ch, "%s: fact in a PCM file" % path)
        return
    check("fact" in ch, "%s: no fact chunk" % path)
    frames = int(soxi("-s", path))
    check(struct.unpack("<I", ch["fact"][:4])[0] == frames, "%s: fact says %d, %d frames" % (
        path, struct.unpack("<I", ch["fact"][:4])[0], frames))


def case_save_halves_peak(d):
    for name, opts, tag, enc in KINDS:
        src = os.path.join(d, name + ".wav")
        make(src, opts)
        ref = os.path.join(d, name + "_ref.wav")
        run("cp", src, ref)
        before = peak(src)
        check(chunks(src)[1]["fmt "][:2] == struct.pack("<H", tag), "%s: sox wrote another tag" % name)
        run(CLI, "save", src, "--level", "500")
        same_format(src, ref, name)
        check(soxi("-s", src) == soxi("-s", ref), "%s: length changed" % name)
        check(soxi("-e", src) == enc, "%s: encoding %s" % (name, soxi("-e", src)))
        after = peak(src)
        check(abs(after / before - 0.5) < 0.002, "%s: peak %.6f -> %.6f" % (name, before, after))
        fact_ok(src, tag)


def case_export_and_join_keep_format(d):
    for name, opts, tag, enc in KINDS:
        a, b = os.path.join(d, name + "a.wav"), os.path.join(d, name + "b.wav")
        make(a, opts, 1.5)
        make(b, opts, 0.7, tone="pinknoise")
        out = os.path.join(d, name + "_join.wav")
        run(CLI, "join", out, a, b, "--level", "500")
        same_format(out, a, name + " join")
        check(int(soxi("-s", out)) == int(soxi("-s", a)) + int(soxi("-s", b)), name + ": join length")
        fact_ok(out, tag)
        cut = os.path.join(d, name + "_cut.wav")
        run(CLI, "export", a, cut, "--skip-in", "0.5s", "--skip-out", "0.25s")
        same_format(cut, a, name + " export")
        check(int(soxi("-s", cut)) == 72000 - 24000 - 12000, name + ": export length " + soxi("-s", cut))
        fact_ok(cut, tag)
        # Other codings are converted to the first file's format.
        other = os.path.join(d, name + "_16.wav")
        make(other, ["-b", "16"], 0.5)
        mixed = os.path.join(d, name + "_mixed.wav")
        run(CLI, "join", mixed, a, other)
        same_format(mixed, a, name + " mixed join")
        check(int(soxi("-s", mixed)) == int(soxi("-s", a)) + int(soxi("-s", other)), name + ": mixed join length")
        # Channels without a matrix are refused before anything is written.
        three = os.path.join(d, name + "_3.wav")
        make(three, ["-b", "16"], 0.5, channels=3)
        refused = os.path.join(d, name + "_refused.wav")
        p = run(CLI, "join", refused, a, three, expect=1)
        check("設定の違うWAVEファイルが混じっています" in p.stderr.decode(), name + ": mixed message")
        check("no channel matrix" in p.stderr.decode(), name + ": mixed reason")
        check(not os.path.exists(refused), name + ": refused join wrote a file")


def case_info_json_matches_sox(d):
    paths = []
    for name, opts, tag, enc in KINDS:
        p = os.path.join(d, name + ".wav")
        make(p, opts, 1.25, channels=3)
        paths.append((p, tag))
    out = run(CLI, "info", "--json", *[p for p, _ in paths]).stdout.decode()
    info = [json.loads(line) for line in out.splitlines()]
    check(len(info) == len(paths), "one object per file")
    for (p, tag), o in zip(paths, info):
        check(o["path"] == os.path.abspath(p), "path " + o["path"])
        check(o["format_tag"] == tag, "%s: tag %d" % (p, o["format_tag"]))
        check(o["valid_bits"] == int(soxi("-b", p)), "%s: bits" % p)
        check(o["rate"] == int(soxi("-r", p)) and o["channels"] == int(soxi("-c", p)), p + ": rate/channels")
        check(o["frames"] == int(soxi("-s", p)), p + ": frames")
        check(math.isclose(o["duration"], float(soxi("-D", p)), abs_tol=1e-9), p + ": duration")
        check(o["data_size"] == len(chunks(p)[1]["data"]), p + ": data size")
        check(o["coding"] == ("float" if "Floating" in soxi("-e", p) else "pcm"), p + ": coding")
    # The tab line stays: its Bits column shows valid bits and float.
    tab = run(CLI, "info", paths[4][0]).stdout.decode().split("\t")
    check(tab[2] == "32f" and tab[-1] == paths[4][0] + "\n", "Bits text %r" % tab)


def case_refusals_have_reasons(d):
    ulaw = os.path.join(d, "u.wav")
    run("sox", "-D", "-n", "-r", "8000", "-c", "1", "-e", "u-law", ulaw, "synth", "0.2", "sine", "300")
    p = run(CLI, "info", ulaw, expect=1)
    err = p.stderr.decode()
    check("Waveファイルと認識できませんでした" in err and "mu-law" in err, "u-law: " + err)
    adpcm = os.path.join(d, "a.wav")
    run("sox", "-D", "-n", "-r", "8000", "-c", "1", "-e", "ms-adpcm", adpcm, "synth", "0.2", "sine", "300")
    err = run(CLI, "save", adpcm, "--level", "500", expect=1).stderr.decode()
    check("ADPCM" in err, "adpcm: " + err)


def case_peak_normalizes_float_to_one(d):
    f = os.path.join(d, "f.wav")
    make(f, ["-e", "floating-point", "-b", "32"], 1.0, vol="0.25")
    run(CLI, "save", f, "--normalize")
    check(abs(peak(f) - 1.0) < 1e-4, "float normalized to %.6f" % peak(f))
    i = os.path.join(d, "i.wav")
    make(i, ["-b", "24"], 1.0, vol="0.25")
    run(CLI, "save", i, "--normalize")
    check(abs(peak(i) - 1.0) < 1e-4, "24-bit normalized to %.6f" % peak(i))


def main():
    global CLI
    CLI = sys.argv[1]
    case = globals()["case_" + sys.argv[2]]
    with tempfile.TemporaryDirectory() as d:
        case(d)
    print("ok", sys.argv[2])


if __name__ == "__main__":
    main()
