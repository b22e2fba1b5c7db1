#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""--smooth-fades end to end: kadrune-cli's export, save, join and play, read
back with python's wave module (inputs from wave and sox) and checked against
the ramp worked out here from its rule.

usage: smooth_e2e.py KADRUNE_CLI CASE

The rule: for frame f of a region of R frames with fades of Fi and Fo frames,
the gain in thousandths starts at the level; inside the fade-in (f < Fi) it
becomes gain * f // (Fi - 1), inside the fade-out (f >= R - Fo) gain *
(R - 1 - f) // (Fo - 1); each sample becomes sample * gain / 1000 truncated
toward zero and clipped.
"""
import os
import subprocess
import sys
import tempfile
import wave

CLI = None


def run(*args, expect=0, env=None, timeout=120):
    p = subprocess.run(list(args), capture_output=True, env=env, timeout=timeout)
    if expect is not None and p.returncode != expect:
        raise AssertionError("%s exited %d, expected %d\nstdout: %s\nstderr: %s" % (
            " ".join(map(str, args)), p.returncode, expect,
            p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")))
    return p


def cli(*args, **kw):
    return run(CLI, *args, **kw)


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def write(path, channels, width, rate, samples):
    """samples: a list of frames, each a list of signed values."""
    data = bytearray()
    for frame in samples:
        for v in frame:
            data += bytes([v + 128]) if width == 1 else v.to_bytes(width, "little", signed=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(bytes(data))


def frames_of(data, channels, width):
    out = []
    step = channels * width
    for at in range(0, len(data) - len(data) % step, step):
        frame = []
        for c in range(channels):
            b = data[at + c * width: at + (c + 1) * width]
            frame.append(b[0] - 128 if width == 1 else int.from_bytes(b, "little", signed=True))
        out.append(frame)
    return out


def read(path):
    with wave.open(path, "rb") as w:
        ch, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        return ch, width, rate, frames_of(w.readframes(w.getnframes()), ch, width)


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def ramp(frames, width, rate, level=1000, fade_in=0, fade_out=0):
    """The region (a list of frames) rendered by the rule."""
    r = len(frames)
    fi, fo = fade_in * rate, fade_out * rate
    hi = (1 << (8 * width - 1)) - 1
    out = []
    for f, frame in enumerate(frames):
        g = level
        if fi and f < fi:
            g = g * f // max(fi - 1, 1)
        if fo and f >= r - fo:
            g = g * (r - 1 - f) // max(fo - 1, 1)
        out.append([max(-hi - 1, min(hi, trunc_div(v * g, 1000))) for v in frame])
    return out


def constant(n, channels, value):
    return [[value if c % 2 == 0 else -value for c in range(channels)] for _ in range(n)]


def case_export_ramp(d):
    """Monotonic per frame and exact at the ends; without the option, steps."""
    for channels, width, rate, value in ((1, 1, 8000, 100), (2, 2, 8000, 30000), (2, 2, 11025, -20000)):
        src = os.path.join(d, "c%d%d.wav" % (channels, width))
        frames = constant(3 * rate, channels, value)
        write(src, channels, width, rate, frames)
        smooth, stepped = os.path.join(d, "smooth.wav"), os.path.join(d, "stepped.wav")
        # The same outputs each round: replaced on purpose.
        cli("export", "-f", src, smooth, "--fade-in", "1", "--fade-out", "1", "--smooth-fades")
        cli("export", "-f", src, stepped, "--fade-in", "1", "--fade-out", "1")
        ch, w, rt, got = read(smooth)
        check((ch, w, rt) == (channels, width, rate), "format kept")
        check(got == ramp(frames, width, rate, 1000, 1, 1), "%d-ch %d-bit: the rule's ramp" % (channels, 8 * width))
        mag = [abs(f[0]) for f in got]
        check(all(f[0] == -f[1] for f in got) if channels == 2 else True, "both channels, one gain")
        check(mag[0] == 0 and mag[rate - 1] == abs(value), "fade-in from 0 to the level")
        check(mag[2 * rate] == abs(value) and mag[-1] == 0, "fade-out from the level to 0")
        check(all(a <= b for a, b in zip(mag[:rate], mag[1:rate])), "fade-in rises frame by frame")
        check(all(a >= b for a, b in zip(mag[2 * rate:], mag[2 * rate + 1:])), "fade-out falls frame by frame")
        # Frame by frame there are many values; the blocks give a few steps.
        steps = len(set(abs(f[0]) for f in read(stepped)[3][:rate]))
        check(len(set(mag[:rate])) > 10 * steps, "smooth: %d values in the fade-in, stepped %d" % (
            len(set(mag[:rate])), steps))


def case_save_join_play_follow(d):
    """Save, join and play write what export writes with the option."""
    rate = 8000
    a, b = os.path.join(d, "a.wav"), os.path.join(d, "b.wav")
    run("sox", "-D", "-n", "-r", str(rate), "-c", "1", "-b", "8", a, "synth", "2", "sine", "440", "vol", "0.7")
    run("sox", "-D", "-n", "-r", str(rate), "-c", "1", "-b", "8", b, "synth", "1.5", "square", "300", "vol", "0.5")
    edits = ["--fade-in", "1", "--fade-out", "1", "--level", "900", "--smooth-fades"]
    want = {}
    for p in (a, b):
        src = read(p)[3]
        want[p] = ramp(src, 1, rate, 900, 1, 1)
        out = p + ".export.wav"
        cli("export", p, out, *edits)
        check(read(out)[3] == want[p], "export of %s follows the rule" % p)

    joined = os.path.join(d, "j.wav")
    cli("join", joined, a, b, *edits)
    check(read(joined)[3] == want[a] + want[b], "join: each part ramps over its own region")

    raw = os.path.join(d, "played.raw")
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw)
    env.pop("SDL_DISKAUDIODELAY", None)
    cli("play", a, *edits, env=env)
    played = open(raw, "rb").read()
    data = bytes(v + 128 for f in want[a] for v in f)
    at = played.find(data)
    check(at >= 0, "play: the device got the ramped region")
    check(set(played[:at]) <= {128} and set(played[at + len(data):]) <= {128},
          "play: only silence around it")

    cli("save", a, *edits, "--quiet")
    check(read(a)[3] == want[a], "save in place follows the rule")


def case_help_and_refusals(d):
    for cmd in ("save", "export", "join", "play"):
        text = cli(cmd, "--help").stdout.decode()
        check("--smooth-fades" in text, "%s --help names --smooth-fades" % cmd)
    src = os.path.join(d, "a.wav")
    write(src, 1, 1, 8000, constant(100, 1, 50))
    p = cli("info", src, "--smooth-fades", expect=2)
    check(b"--smooth-fades" in p.stderr, "info takes no edits")
    # Without fades the option changes nothing: the bytes stay.
    out = os.path.join(d, "o.wav")
    cli("export", src, out, "--smooth-fades")
    check(read(out)[3] == read(src)[3], "no fades, no change")


def main():
    global CLI
    CLI = sys.argv[1]
    case = globals()["case_" + sys.argv[2]]
    with tempfile.TemporaryDirectory() as d:
        case(d)
    print("ok", sys.argv[2])


if __name__ == "__main__":
    main()
