#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""kadrune-cli play through the real audio backend, on SDL's disk driver at its
real-time pace: what reaches the device must be, after the leading silence,
exactly the samples that kadrune-cli export writes for the same edits."""
import argparse
import math
import os
import random
import signal
import subprocess
import sys
import tempfile
import time
import wave

FAILURES = []
PASSED = [0]


def check(cond, what):
    if cond:
        PASSED[0] += 1
    else:
        FAILURES.append(what)
        print("FAIL:", what, file=sys.stderr)
    return cond


def make_wav(path, channels, width, rate, seconds, seed):
    rnd = random.Random(seed)
    frames = bytearray()
    for i in range(int(rate * seconds)):
        for c in range(channels):
            v = 0.6 * math.sin(2 * math.pi * (220 + 110 * c) * i / rate) + 0.3 * (rnd.random() - 0.5)
            if width == 1:
                frames.append(max(0, min(255, 128 + int(v * 127))))
            else:
                frames += int(v * 32767).to_bytes(2, "little", signed=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def exported_samples(path):
    with wave.open(path, "rb") as w:
        return w.readframes(w.getnframes())


def leading(data, byte):
    n = 0
    while n < len(data) and data[n] == byte:
        n += 1
    return n


def run(cmd, env, timeout=120):
    return subprocess.run(cmd, env=env, capture_output=True, timeout=timeout)


def disk_env(raw, delay=None):
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw)
    env.pop("SDL_DISKAUDIODELAY", None)
    if delay is not None:
        env["SDL_DISKAUDIODELAY"] = str(delay)
    return env


def played_matches(raw, data, silence, align, name, complete=True):
    """raw must be silence, then data (all of it, or a prefix when stopped),
    then silence only."""
    k = leading(raw, silence) - leading(data, silence)
    if not check(k >= 0 and k % align == 0, f"{name}: leading silence of {k} bytes"):
        return
    body = raw[k:]
    if complete:
        check(body[: len(data)] == data, f"{name}: the device got other bytes than export writes")
        tail = body[len(data):]
    else:
        n = 0
        while n < min(len(body), len(data)) and body[n] == data[n]:
            n += 1
        tail = body[n:]
    check(all(b == silence for b in tail), f"{name}: something other than silence after the region")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    cli = ap.parse_args().cli

    cases = [
        # name, channels, bytes per sample, rate, seconds, edits
        ("u8mono", 1, 1, 44100, 3.5,
         ["--level", "1300", "--fade-in", "1", "--fade-out", "1", "--skip-in", "0.2s", "--skip-out", "0.1s"]),
        ("s16stereo", 2, 2, 22050, 2.0,
         ["--level", "700", "--fade-in", "1", "--fade-out", "1", "--skip-in", "1000", "--skip-out", "0.05s"]),
    ]
    with tempfile.TemporaryDirectory(prefix="kadrune-play-") as tmp:
        for name, channels, width, rate, seconds, edits in cases:
            src = os.path.join(tmp, name + ".wav")
            make_wav(src, channels, width, rate, seconds, seed=len(name))
            out = os.path.join(tmp, name + "-export.wav")
            r = run([cli, "export", src, out] + edits, dict(os.environ))
            if not check(r.returncode == 0, f"{name}: export failed: {r.stderr.decode(errors='replace')}"):
                continue
            data = exported_samples(out)
            silence = 0x80 if width == 1 else 0x00
            check(len(data) > 8 * 16384, f"{name}: region too short to need refills")

            raw = os.path.join(tmp, name + ".raw")
            r = run([cli, "play", src] + edits, disk_env(raw))
            check(r.returncode == 0, f"{name}: play exited {r.returncode}")
            check(r.stderr == b"", f"{name}: play printed {r.stderr[:200]!r}")
            with open(raw, "rb") as f:
                played_matches(f.read(), data, silence, channels * width, name)

        # Ctrl+C stops at once; what was played is a prefix of the region.
        name, channels, width, rate, seconds, edits = cases[1]
        src = os.path.join(tmp, name + ".wav")
        data = exported_samples(os.path.join(tmp, name + "-export.wav"))
        raw = os.path.join(tmp, "interrupted.raw")
        p = subprocess.Popen([cli, "play", src] + edits, env=disk_env(raw),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        while not os.path.exists(raw) and p.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        time.sleep(0.3)
        p.send_signal(signal.SIGINT)
        _, err = p.communicate(timeout=30)
        check(p.returncode == 0, f"interrupted play exited {p.returncode}")
        check(err == b"", f"interrupted play printed {err[:200]!r}")
        with open(raw, "rb") as f:
            played_matches(f.read(), data, 0, channels * width, "interrupted", complete=False)

        # A device that cannot be opened: status 1 and one line of reason.
        small = os.path.join(tmp, "small.wav")
        make_wav(small, 1, 1, 8000, 0.1, seed=3)
        r = run([cli, "play", small], disk_env(os.path.join(tmp, "no", "such", "dir.raw")))
        check(r.returncode == 1, f"no device: play exited {r.returncode}")
        check(r.stderr.count(b"\n") == 1, f"no device: stderr {r.stderr!r}")

        # A 24-bit file reaches the device widened to 32 bits: each sample's
        # three bytes become the high three of four.
        deep = os.path.join(tmp, "deep.wav")
        frames = bytes((i * 7 + 1) % 256 for i in range(3 * 800))
        with wave.open(deep, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(3)
            w.setframerate(8000)
            w.writeframes(frames)
        raw = os.path.join(tmp, "deep.raw")
        r = run([cli, "play", deep], disk_env(raw))
        check(r.returncode == 0, f"24-bit: play exited {r.returncode} {r.stderr!r}")
        widened = b"".join(b"\0" + frames[i:i + 3] for i in range(0, len(frames), 3))
        with open(raw, "rb") as f:
            got = f.read()
        # The device may start with silence before the first buffer is queued.
        at = got.find(widened)
        check(at >= 0 and at % 4 == 0 and not any(got[:at]),
              "24-bit: device bytes are not the widened samples")

        # A channel count the device refuses: one line, SDL's reason after ours.
        wide = os.path.join(tmp, "wide.wav")
        with wave.open(wide, "wb") as w:
            w.setnchannels(12)
            w.setsampwidth(2)
            w.setframerate(8000)
            w.writeframes(bytes(24 * 800))
        # The message checked is the English one.
        r = run([cli, "--lang", "en", "play", wide], disk_env(os.path.join(tmp, "wide.raw")))
        err = r.stderr.decode(errors="replace")
        check(r.returncode == 1, f"12 channels: play exited {r.returncode}")
        check(err.count("\n") == 1 and "no audio output device could be opened: " in err
              and len(err.split("opened: ", 1)[1].strip()) > 0, f"12 channels: stderr {err!r}")

        # On a machine without a sound card, ALSA's own diagnostics stay quiet.
        env = dict(os.environ, SDL_AUDIODRIVER="alsa")
        r = run([cli, "play", small], env)
        if r.returncode == 1:
            check(r.stderr.count(b"\n") == 1, f"alsa: stderr {r.stderr[:300]!r}")

    print(f"{PASSED[0]} passed, {len(FAILURES)} failed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
