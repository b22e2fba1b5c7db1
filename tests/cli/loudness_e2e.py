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
    text = cli("loudness", paths[0]).stdout.decode().strip().split("\t")
    check(text[0] == paths[0] and abs(float(text[1]) - measured[paths[0]]["integrated_lufs"]) < 0.006,
          repr(text))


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


def main():
    e2e.CLI = os.path.abspath(sys.argv[1])
    case = globals()["case_" + sys.argv[2]]
    with tempfile.TemporaryDirectory(prefix="kadrune-loud-") as d:
        case(d)
    print("ok")


if __name__ == "__main__":
    main()
