#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""End-to-end checks of kadrune-cli's loudness against ffmpeg's ebur128 filter,
on files made by sox.

usage: loudness_e2e.py KADRUNE_CLI CASE
"""
import json
import os
import sys
import tempfile

import e2e
from e2e import check, run, sox


def cli(*args, expect=0):
    return run(e2e.CLI, *args, expect=expect)


def ffmpeg_integrated(path, d):
    """ffmpeg's integrated loudness of a file, at full precision."""
    log = os.path.join(d, "r128.txt")
    run("ffmpeg", "-nostdin", "-nostats", "-hide_banner", "-loglevel", "error", "-i", path,
        "-af", "ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=" + log,
        "-f", "null", "-")
    with open(log) as f:
        values = [line.split("=", 1)[1] for line in f if line.startswith("lavfi.r128.I=")]
    return float(values[-1])


def ours(*paths, extra=()):
    out = cli("loudness", "--json", *extra, *paths).stdout.decode()
    return {entry["file"]: entry for entry in map(json.loads, out.splitlines())}


def make_files(d):
    files = {
        "sine997_48k.wav": ("-r", "48000", "-c", "2", "-b", "16", "synth", "12", "sine", "997", "vol", "-20dB"),
        "pink_44k.wav": ("-r", "44100", "-c", "2", "-b", "16", "synth", "15", "pinknoise", "vol", "-12dB"),
        "swell_44k.wav": ("-r", "44100", "-c", "2", "-b", "16", "synth", "20", "pinknoise",
                          "tremolo", "0.3", "90", "vol", "-6dB"),
        "sweep_mono_22k.wav": ("-r", "22050", "-c", "1", "-b", "16", "synth", "10", "sine", "100-8000"),
        "noise_8bit_8k.wav": ("-r", "8000", "-c", "1", "-b", "8", "synth", "10", "whitenoise", "vol", "0.3"),
    }
    paths = []
    for name, args in files.items():
        path = os.path.join(d, name)
        sox("-n", *args[:6], path, *args[6:])
        paths.append(path)
    return paths


def case_loudness_matches_ffmpeg(d):
    paths = make_files(d)
    measured = ours(*paths)
    for path in paths:
        ref = ffmpeg_integrated(path, d)
        got = measured[path]["integrated_lufs"]
        check(abs(got - ref) <= 0.1, "%s: %.3f LUFS, ffmpeg %.3f" % (path, got, ref))
        check(measured[path]["true_peak_dbtp"] >= measured[path]["sample_peak_dbfs"] - 1e-9,
              "%s: true peak below the sample peak" % path)
    # The tab-separated form carries the same figures.
    text = cli("loudness", paths[0]).stdout.decode().rstrip("\n").split("\t")
    m = measured[paths[0]]
    check(len(text) == 6 and text[5] == paths[0] and text[4] == "-"
          and abs(float(text[0]) - m["integrated_lufs"]) < 0.006
          and abs(float(text[1]) - m["range_lu"]) < 0.006
          and abs(float(text[2]) - m["sample_peak_dbfs"]) < 0.006
          and abs(float(text[3]) - m["true_peak_dbtp"]) < 0.006, repr(text))
    # -v (--header): the columns' names first, the JSON keys of the same figures.
    for flag in ("-v", "--header"):
        lines = cli("loudness", flag, paths[0]).stdout.decode().splitlines()
        head = lines[0].split("\t")
        check(head == ["integrated_lufs", "range_lu", "sample_peak_dbfs", "true_peak_dbtp",
                       "no_loudness_reason", "file"] and lines[1].split("\t") == text, repr(lines))
        check(set(head[:4]) <= set(m), "header names that are not JSON keys: %r" % head)
    lines = cli("loudness", "-v", "--normalize-lufs", "-23", paths[0]).stdout.decode().splitlines()
    check(lines[0].split("\t")[4:6] == ["level", "limit"] and len(lines[1].split("\t")) == 8, repr(lines))


def case_normalize_lufs_ffmpeg(d):
    pink, swell, sine = (os.path.join(d, n) for n in ("pink.wav", "swell.wav", "sine.wav"))
    sox("-n", "-r", "44100", "-c", "2", "-b", "16", pink, "synth", "15", "pinknoise", "vol", "-20dB")
    sox("-n", "-r", "44100", "-c", "2", "-b", "16", swell, "synth", "15", "pinknoise",
        "tremolo", "0.3", "60", "vol", "-30dB")
    sox("-n", "-r", "44100", "-c", "2", "-b", "16", sine, "synth", "15", "sine", "440", "vol", "-26dB")

    # export, trimmed, to a target the ceiling does not reach
    out = os.path.join(d, "out.wav")
    cli("export", pink, out, "--skip-in", "1s", "--normalize-lufs", "-23")
    check(abs(ffmpeg_integrated(out, d) + 23) <= 0.1, "export to -23: %.3f" % ffmpeg_integrated(out, d))

    # join: each file reaches the target, so does the whole
    joined = os.path.join(d, "joined.wav")
    cli("join", joined, pink, sine, "--normalize-lufs", "-18")
    check(abs(ffmpeg_integrated(joined, d) + 18) <= 0.1, "join to -18")

    # the ceiling: pink noise cannot reach -9 LUFS under -1 dBTP
    loud = os.path.join(d, "loud.wav")
    m = ours(pink, extra=("--normalize-lufs", "-9", "--true-peak", "-1"))[pink]
    check(m["limit"] == "ceiling", repr(m))
    cli("export", pink, loud, "--normalize-lufs", "-9", "--true-peak", "-1")
    check(ours(loud)[loud]["true_peak_dbtp"] <= -1.0 + 0.01, "ceiling passed")

    # save --album: one level for both, their difference kept
    before = ffmpeg_integrated(pink, d) - ffmpeg_integrated(swell, d)
    cli("save", pink, swell, "--normalize-lufs", "-16", "--album")
    after = ffmpeg_integrated(pink, d) - ffmpeg_integrated(swell, d)
    check(abs(before - after) <= 0.1, "album difference %.3f became %.3f" % (before, after))
    check(ffmpeg_integrated(pink, d) > -16 > ffmpeg_integrated(swell, d), "album not around -16")

    # usage errors
    for args in (["loudness"], ["loudness", pink, "--normalize-lufs", "loud"],
                 ["save", pink, "--true-peak", "3"]):
        cli(*args, expect=2)
    check(cli("loudness", "--help").stdout.decode().startswith("usage: kadrune-cli loudness"), "help")


def case_short_and_not_finite(d):
    # Under 400 ms there is no gating block: "too short" and why, never silence.
    rows = [("short_399ms.wav", "0.399", True), ("long_400ms.wav", "0.4", False)]
    for name, seconds, short in rows:
        path = os.path.join(d, name)
        sox("-n", "-r", "48000", "-c", "2", "-b", "16", path, "synth", seconds, "sine", "997", "vol", "-20dB")
        m = ours(path, extra=("--normalize-lufs", "-16"))[path]
        if short:
            check(m["integrated_lufs"] is None and m["no_loudness"] == "too short", repr(m))
            # Not a failure, so not "reason": the file was read, it only has no loudness.
            check("400 ms" in m["no_loudness_reason"] and "399 ms" in m["no_loudness_reason"], repr(m))
            check(m["limit"] == "too short" and m["level"] == 1000, repr(m))
            text = cli("loudness", path).stdout.decode()
            check("too short" in text and "400 ms" in text and "-inf" not in text, text)
            # Normalizing leaves the level and says why.
            out = os.path.join(d, "n.wav")
            r = cli("export", path, out, "--normalize-lufs", "-16")
            err = r.stderr.decode()
            check("too short" in err and "left as it is" in err, err)
            import wave
            with wave.open(path) as a, wave.open(out) as b:
                check(a.readframes(a.getnframes()) == b.readframes(b.getnframes()),
                      "the short file's samples changed")
        else:
            check(m["limit"] == "target" and "no_loudness" not in m, repr(m))
    # Float NaN and infinities: reported as such.
    import struct
    nan = os.path.join(d, "nan.wav")
    frames = [0.25 * ((-1) ** i) for i in range(48000)]
    frames[100] = float("nan")
    frames[200] = float("inf")
    data = struct.pack("<%df" % len(frames), *frames)
    fmt = struct.pack("<HHIIHH", 3, 1, 48000, 192000, 4, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(nan, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    m = ours(nan, extra=("--normalize-lufs", "-16"))[nan]
    check(m["no_loudness"] == "not finite" and "NaN" in m["no_loudness_reason"], repr(m))
    check(m["limit"] == "not finite" and m["level"] == 1000, repr(m))


def case_same_level_everywhere(d):
    # loudness --normalize-lufs prints the level save sets for the same edits,
    # fades and smooth fades included, for a file and for an album; save's
    # bytes are those of save --level with that level.
    import shutil
    a, b = os.path.join(d, "a.wav"), os.path.join(d, "b.wav")
    sox("-n", "-r", "44100", "-c", "2", "-b", "16", a, "synth", "20", "sine", "440", "vol", "-20dB")
    sox("-n", "-r", "44100", "-c", "2", "-b", "16", b, "synth", "20", "pinknoise", "vol", "-30dB")
    for fades in (("--fade-in", "3", "--fade-out", "4"), ("--fade-in", "10", "--fade-out", "10", "--smooth-fades")):
        for album in ((), ("--album",)):
            edits = ("--normalize-lufs", "-16") + fades + album
            printed = ours(a, b, extra=edits)
            plain = ours(a, b, extra=("--normalize-lufs", "-16") + album)
            for path in (a, b):
                check(printed[path]["limit"] == "target", repr(printed[path]))
                check(printed[path]["level"] != plain[path]["level"],
                      "%s %s: the fades changed no level" % (path, edits))
            if album:
                check(printed[a]["level"] == printed[b]["level"], "album levels differ")
            saved = [os.path.join(d, "s_" + os.path.basename(p)) for p in (a, b)]
            by_level = [os.path.join(d, "l_" + os.path.basename(p)) for p in (a, b)]
            for src, s_out, l_out in zip((a, b), saved, by_level):
                shutil.copy(src, s_out)
                shutil.copy(src, l_out)
            cli("save", *saved, *edits)
            for src, l_out in zip((a, b), by_level):
                cli("save", l_out, "--level", str(printed[src]["level"]), *fades)
            for s_out, l_out in zip(saved, by_level):
                with open(s_out, "rb") as x, open(l_out, "rb") as y:
                    check(x.read() == y.read(), "%s %s: save set another level" % (s_out, edits))
            if not album:
                for s_out in saved:
                    got = ffmpeg_integrated(s_out, d)
                    check(abs(got + 16) <= 0.05, "%s %s: %.3f LUFS" % (s_out, edits, got))


def case_limiter(d):
    # One click in quiet noise: the ceiling keeps the file 7 dB under -16
    # without --limit; with it, the file reaches -16 with its true peak at
    # the ceiling, and loudness says what the limiter does.
    import struct
    import random
    path = os.path.join(d, "click.wav")
    rnd = random.Random(5)
    frames = [int(rnd.gauss(0, 0.03) * 32767) for _ in range(44100 * 2 * 12)]
    frames = [max(-32768, min(32767, v)) for v in frames]
    frames[2 * 44100 * 5] = 23197  # -3 dBFS
    data = struct.pack("<%dh" % len(frames), *frames)
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 176400, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    plain = ours(path, extra=("--normalize-lufs", "-16"))[path]
    check(plain["limit"] == "ceiling" and "limiter_db" not in plain, repr(plain))
    limited = ours(path, extra=("--normalize-lufs", "-16", "--limit"))[path]
    check(limited["limit"] == "target" and limited["level"] > plain["level"], repr(limited))
    check(limited["limiter_db"] < -3 and 0 < limited["limiter_seconds"] < 0.2, repr(limited))
    lines = cli("loudness", "-v", path, "--normalize-lufs", "-16", "--limit").stdout.decode().splitlines()
    head, row = lines[0].split("\t"), lines[1].split("\t")
    check(head[4:8] == ["level", "limit", "limiter_db", "limiter_seconds"] and len(row) == len(head), repr(lines))
    check(abs(float(row[6]) - limited["limiter_db"]) < 0.006 and
          abs(float(row[7]) - limited["limiter_seconds"]) < 0.006, repr(lines))
    out = os.path.join(d, "out.wav")
    cli("export", path, out, "--normalize-lufs", "-16", "--limit")
    written = ours(out)[out]
    check(written["true_peak_dbtp"] <= -1 + 0.05, repr(written))
    got = ffmpeg_integrated(out, d)
    check(abs(got + 16) <= 0.1, "limited export: %.3f LUFS" % got)
    r = cli("save", path, path, "--normalize-lufs", "-16", "--limit", "--album", expect=1)
    check("--limit is not taken with --album" in r.stderr.decode(), r.stderr.decode())


def main():
    e2e.CLI = os.path.abspath(sys.argv[1])
    case = globals()["case_" + sys.argv[2]]
    with tempfile.TemporaryDirectory(prefix="kadrune-loud-") as d:
        case(d)
    print("ok")


if __name__ == "__main__":
    main()
