#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Delivery formats through kadrune-cli: resampling, dither, channel matrices,
codings, metadata and mixed joins, each against a reference worked out here
with numpy from the rule (never from kadrune's code), and read back by a
small RIFF reader of this script, sox, ffprobe and ffmpeg.

usage: convert_e2e.py KADRUNE_CLI CASE
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

CLI = None
FLOAT_GUID_TAIL = bytes([0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])

# name: (container bytes, float)
CODINGS = {"8": (1, False), "16": (2, False), "24": (3, False), "32": (4, False),
           "32f": (4, True), "64f": (8, True)}


def fail(what):
    raise AssertionError(what)


def check(ok, what):
    if not ok:
        fail(what)


def run(*args, expect=0):
    p = subprocess.run([str(a) for a in args], capture_output=True)
    if expect is not None and p.returncode != expect:
        fail("%s exited %d, expected %d\nstderr: %s" % (" ".join(map(str, args)), p.returncode, expect,
                                                        p.stderr.decode(errors="replace")))
    return p


def cli(*args, expect=0):
    return run(CLI, *args, expect=expect)


# --- WAV files, written and read here ---------------------------------------

def encode(x, coding):
    """x: frames x channels of values; ints for integer codings, floats for float."""
    size, is_float = CODINGS[coding]
    flat = np.asarray(x).reshape(-1)
    if is_float:
        return flat.astype("<f4" if size == 4 else "<f8").tobytes()
    v = flat.astype(np.int64)
    if size == 1:
        return (v + 128).astype(np.uint8).tobytes()
    if size == 2:
        return v.astype("<i2").tobytes()
    if size == 4:
        return v.astype("<i4").tobytes()
    b = (v & 0xFFFFFF).astype("<u4").view(np.uint8).reshape(-1, 4)[:, :3]
    return b.tobytes()


def decode(data, coding, channels):
    size, is_float = CODINGS[coding]
    if is_float:
        v = np.frombuffer(data, "<f4" if size == 4 else "<f8").astype(np.float64)
    elif size == 1:
        v = np.frombuffer(data, np.uint8).astype(np.int64) - 128
    elif size == 2:
        v = np.frombuffer(data, "<i2").astype(np.int64)
    elif size == 4:
        v = np.frombuffer(data, "<i4").astype(np.int64)
    else:
        b = np.frombuffer(data, np.uint8).reshape(-1, 3).astype(np.int64)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        v = np.where(v >= 1 << 23, v - (1 << 24), v)
    return v.reshape(-1, channels)


def chunk(cid, content):
    pad = b"\0" if len(content) % 2 else b""
    return cid + struct.pack("<I", len(content)) + content + pad


def write_wav(path, x, rate, coding, extensible=False, mask=None, before=b"", after=b""):
    x = np.asarray(x)
    if x.ndim == 1:
        x = x.reshape(-1, 1)
    channels = x.shape[1]
    size, is_float = CODINGS[coding]
    align = size * channels
    tag = 3 if is_float else 1
    if extensible:
        if mask is None:
            mask = {1: 4, 2: 3, 6: 0x3F}.get(channels, (1 << channels) - 1)
        fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * align, align, size * 8, 22, size * 8,
                          mask) + struct.pack("<H", tag) + FLOAT_GUID_TAIL
    elif is_float:
        fmt = struct.pack("<HHIIHHH", tag, channels, rate, rate * align, align, size * 8, 0)
    else:
        fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, size * 8)
    body = chunk(b"fmt ", fmt)
    if is_float:
        body += chunk(b"fact", struct.pack("<I", x.shape[0]))
    body += before + chunk(b"data", encode(x, coding)) + after
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)


def read_chunks(path):
    """(fmt dict, data bytes, {id: [contents]}) of a RIFF or RF64 file."""
    raw = open(path, "rb").read()
    form = raw[:4]
    check(form in (b"RIFF", b"RF64") and raw[8:12] == b"WAVE", "%s is no WAV file" % path)
    chunks = {}
    pos = 12
    data_size64 = None
    while pos + 8 <= len(raw):
        cid = raw[pos:pos + 4]
        size = struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        if cid == b"data" and form == b"RF64" and size == 0xFFFFFFFF:
            size = data_size64
        content = raw[pos + 8:pos + 8 + size]
        if cid == b"ds64":
            data_size64 = struct.unpack("<Q", content[8:16])[0]
        chunks.setdefault(cid, []).append(content)
        pos += 8 + size + (size & 1)
    f = chunks[b"fmt "][0]
    tag, channels, rate, avg, align, bits = struct.unpack("<HHIIHH", f[:16])
    fmt = {"tag": tag, "channels": channels, "rate": rate, "align": align, "bits": bits, "size": len(f)}
    if tag == 0xFFFE:
        fmt["valid"], fmt["mask"] = struct.unpack("<HI", f[18:24])
        fmt["sub"] = struct.unpack("<H", f[24:26])[0]
    is_float = (fmt.get("sub", tag)) == 3
    fmt["coding"] = "%d%s" % (bits, "f" if is_float else "") if bits != 8 else "8"
    return fmt, chunks[b"data"][0], chunks


def read_wav(path):
    fmt, data, chunks = read_chunks(path)
    return fmt, decode(data, fmt["coding"], fmt["channels"]), chunks


def full_scale(coding):
    return float(1 << (CODINGS[coding][0] * 8 - 1))


# --- measurements --------------------------------------------------------------

def converted_frames(n, old, new):
    return (n * new * 2 + old) // (old * 2)


def fit(y, freqs, rate):
    """Least-squares amplitudes of sines at freqs in y, and the residual."""
    t = np.arange(len(y)) / rate
    cols = []
    for f in freqs:
        cols += [np.sin(2 * np.pi * f * t), np.cos(2 * np.pi * f * t)]
    a = np.stack(cols, axis=1)
    coef, *_ = np.linalg.lstsq(a, y, rcond=None)
    amps = np.hypot(coef[0::2], coef[1::2])
    return amps, y - a @ coef


def db(x):
    return 20 * np.log10(max(x, 1e-300))


def tones(freqs, amp, rate, seconds):
    n = int(rate * seconds)
    t = np.arange(n) / rate
    x = sum(amp * np.sin(2 * np.pi * f * t + 0.3 * k) for k, f in enumerate(freqs))
    # Gentle ends, so the filter's response to a step stays out of the middle.
    ramp = int(0.05 * rate)
    w = np.ones(n)
    w[:ramp] = 0.5 - 0.5 * np.cos(np.pi * np.arange(ramp) / ramp)
    w[-ramp:] = w[:ramp][::-1]
    return x * w


def middle(y, rate):
    cut = int(0.2 * rate)
    return y[cut:len(y) - cut]


RATIOS = [(44100, 48000), (48000, 44100), (48000, 96000), (96000, 44100), (8000, 48000)]


def case_resample_quality(d):
    for old, new in RATIOS:
        low = min(old, new)
        # Passband: tones up to 0.45 of the lower rate, into 64-bit float.
        freqs = np.linspace(0.01 * low, 0.45 * low, 12)
        src, out = os.path.join(d, "p%d.wav" % old), os.path.join(d, "p%d-%d.wav" % (old, new))
        write_wav(src, tones(freqs, 0.05, old, 1.5), old, "64f")
        cli("export", src, out, "--rate", new, "--force")
        fmt, y, _ = read_wav(out)
        check(fmt["rate"] == new and fmt["coding"] == "64f", "%d->%d: %r" % (old, new, fmt))
        check(len(y) == converted_frames(int(old * 1.5), old, new), "%d->%d: %d frames" % (old, new, len(y)))
        amps, _ = fit(middle(y[:, 0], new), freqs, new)
        ripple = np.max(np.abs(20 * np.log10(amps / 0.05)))
        check(ripple <= 0.01, "%d->%d: passband ripple %.4f dB" % (old, new, ripple))

        # THD+N of a 1 kHz sine in 32-bit float.
        src, out = os.path.join(d, "s%d.wav" % old), os.path.join(d, "s%d-%d.wav" % (old, new))
        f0 = 1000 if low > 4000 else 500
        write_wav(src, tones([f0], 0.5, old, 1.5), old, "32f")
        cli("export", src, out, "--rate", new, "--force")
        fmt, y, _ = read_wav(out)
        check(fmt["coding"] == "32f", "%d->%d: %r" % (old, new, fmt))
        amps, resid = fit(middle(y[:, 0], new), [f0], new)
        thdn = db(np.sqrt(np.mean(resid ** 2)) / (amps[0] / np.sqrt(2)))
        check(thdn <= -140, "%d->%d: THD+N %.1f dB" % (old, new, thdn))

        # Images and aliases: a tone near the band's edge leaves nothing but
        # itself; a tone the new rate cannot hold leaves nothing at all.
        edge = 0.45 * low
        write_wav(src, tones([edge], 0.5, old, 1.5), old, "64f")
        cli("export", src, out, "--rate", new, "--force")
        _, y, _ = read_wav(out)
        amps, resid = fit(middle(y[:, 0], new), [edge], new)
        images = db(np.sqrt(np.mean(resid ** 2)) / (amps[0] / np.sqrt(2)))
        check(images <= -140, "%d->%d: images of %.0f Hz at %.1f dB" % (old, new, edge, images))
        if new < old:
            high = 0.5 * new + 0.3 * (0.5 * old - 0.5 * new)
            write_wav(src, tones([high], 0.5, old, 1.5), old, "64f")
            cli("export", src, out, "--rate", new, "--force")
            _, y, _ = read_wav(out)
            alias = db(np.sqrt(np.mean(middle(y[:, 0], new) ** 2)) / (0.5 / np.sqrt(2)))
            check(alias <= -140, "%d->%d: alias of %.0f Hz at %.1f dB" % (old, new, high, alias))


def case_frame_counts(d):
    # Exactly round(frames x new / old), halves up, from one frame on.
    rng = np.random.default_rng(7)
    for old, new in RATIOS + [(44100, 44100 * 3 + 1), (768000, 750), (750, 768000), (1, 3), (3, 1)]:
        for n in (1, 2, 3, 147, 160, 4801):
            if old * n > 5e6 or converted_frames(n, old, new) > 5e6:
                continue
            src, out = os.path.join(d, "f.wav"), os.path.join(d, "g.wav")
            write_wav(src, rng.integers(-20000, 20000, (n, 2)), old, "16")
            p = cli("export", src, out, "--rate", new, "--force", expect=None)
            want = converted_frames(n, old, new)
            if want == 0:
                check(p.returncode != 0, "%d->%d of %d frames wrote an empty file" % (old, new, n))
                continue
            check(p.returncode == 0, "%d->%d of %d: %s" % (old, new, n, p.stderr.decode()))
            fmt, y, _ = read_wav(out)
            check(fmt["rate"] == new, "rate %r" % fmt)
            check(len(y) == want, "%d->%d of %d frames: %d, not %d" % (old, new, n, len(y), want))


def sine_minus_90(rate, seconds, coding):
    n = int(rate * seconds)
    t = np.arange(n) / rate
    x = 10 ** (-90 / 20) * np.sin(2 * np.pi * 1000 * t)
    return x * (full_scale(coding) if not CODINGS[coding][1] else 1.0)


def harmonics_over_floor(y, rate):
    """The highest harmonic of 1 kHz over the noise floor around it, in dB
    (Welch-averaged spectra, Hann segments)."""
    seg = 8192
    w = np.hanning(seg)
    spec = np.zeros(seg // 2 + 1)
    count = 0
    for at in range(0, len(y) - seg, seg // 2):
        spec += np.abs(np.fft.rfft(y[at:at + seg] * w)) ** 2
        count += 1
    spec /= count
    worst = -1e9
    for h in range(2, 10):
        b = int(round(h * 1000 * seg / rate))
        peak = spec[b - 2:b + 3].max()
        around = np.concatenate([spec[b - 60:b - 8], spec[b + 8:b + 60]])
        worst = max(worst, 10 * np.log10(peak / np.mean(around)))
    return worst


def case_dither(d):
    src = os.path.join(d, "quiet.wav")
    write_wav(src, np.round(sine_minus_90(48000, 4, "24")).astype(np.int64), 48000, "24")
    for mode, wanted_clean in (("tpdf", True), ("none", False)):
        out = os.path.join(d, "quiet-%s.wav" % mode)
        cli("export", src, out, "--bits", "16", "--dither", mode)
        fmt, y, _ = read_wav(out)
        check(fmt["coding"] == "16", "%r" % fmt)
        over = harmonics_over_floor(y[:, 0].astype(np.float64), 48000)
        if wanted_clean:
            check(over < 3.0, "tpdf: a harmonic %.1f dB over the noise floor" % over)
        else:
            # The control: plain rounding of a -90 dBFS sine does show them.
            check(over > 10.0, "none: harmonics only %.1f dB over the floor" % over)

    # The error: mean 0, variance 1/4 LSB^2 (TPDF 1/6 plus rounding 1/12).
    rng = np.random.default_rng(3)
    x = rng.uniform(-0.5, 0.5, 400000)
    src = os.path.join(d, "noise.wav")
    write_wav(src, x, 48000, "64f")
    out = os.path.join(d, "noise16.wav")
    cli("export", src, out, "--bits", "16")
    _, y, _ = read_wav(out)
    e = y[:, 0] - x * 32768
    check(abs(e.mean()) < 5 * 0.5 / np.sqrt(len(e)), "mean error %.5f LSB" % e.mean())
    check(abs(e.var() - 0.25) < 0.01, "error variance %.4f LSB^2" % e.var())
    check(np.abs(e).max() < 1.5, "error up to %.3f LSB" % np.abs(e).max())
    # The same file again: the same bytes; another name: other noise.
    again = os.path.join(d, "again.wav")
    cli("export", src, again, "--bits", "16")
    check(open(out, "rb").read() == open(again, "rb").read(), "a re-run wrote other bytes")
    other = os.path.join(d, "noise-b.wav")
    os.link(src, other)
    cli("export", other, os.path.join(d, "other16.wav"), "--bits", "16")
    _, z, _ = read_wav(os.path.join(d, "other16.wav"))
    check(not np.array_equal(y, z), "another file got the same noise")

    # Shaped: the same bounds of the signal, the noise moved up in frequency.
    shaped = os.path.join(d, "noise-shaped.wav")
    cli("export", src, shaped, "--bits", "16", "--dither", "shaped")
    _, s, _ = read_wav(shaped)
    es = s[:, 0] - x * 32768
    check(abs(es.mean()) < 0.05, "shaped mean error %.4f" % es.mean())
    spec = np.abs(np.fft.rfft(es)) ** 2
    low, high = spec[1:len(spec) // 8].mean(), spec[-len(spec) // 8:].mean()
    check(high > 100 * low, "shaped noise: high band only %.1f dB over the low" % (10 * np.log10(high / low)))


def case_matrices(d):
    rng = np.random.default_rng(11)
    n = 3001
    # Stereo to mono: (L+R)/2, rounded half to even without dither.
    st = rng.integers(-32768, 32768, (n, 2))
    st[:4] = [[32767, 32767], [-32768, -32768], [1, 0], [-1, 0]]
    write_wav(os.path.join(d, "st.wav"), st, 44100, "16")
    cli("export", os.path.join(d, "st.wav"), os.path.join(d, "mono.wav"), "--channels", "1", "--dither", "none")
    fmt, y, _ = read_wav(os.path.join(d, "mono.wav"))
    want = np.round((st[:, 0] / 32768 + st[:, 1] / 32768) * 0.5 * 32768).astype(np.int64)
    check(fmt["channels"] == 1 and np.array_equal(y[:, 0], want), "stereo to mono differs")
    # The same in float, exact.
    cli("export", os.path.join(d, "st.wav"), os.path.join(d, "monof.wav"), "--channels", "1", "--bits", "64f")
    _, y, _ = read_wav(os.path.join(d, "monof.wav"))
    check(np.array_equal(y[:, 0], (st[:, 0] / 32768 + st[:, 1] / 32768) * 0.5), "stereo to mono float differs")

    # Mono to stereo: a copy, byte for byte, with no dither.
    mono = rng.integers(-(1 << 23), 1 << 23, (n, 1))
    write_wav(os.path.join(d, "m.wav"), mono, 48000, "24", extensible=True)
    cli("export", os.path.join(d, "m.wav"), os.path.join(d, "st2.wav"), "--channels", "2")
    fmt, y, _ = read_wav(os.path.join(d, "st2.wav"))
    check(np.array_equal(y, np.repeat(mono, 2, axis=1)), "mono to stereo differs")
    check(fmt["tag"] == 0xFFFE and fmt["mask"] == 3, "mono to stereo mask %r" % fmt)

    # 5.1 to stereo by BS.775: C and the surrounds at 1/sqrt2, LFE dropped.
    k = np.sqrt(0.5)
    for mask in (0x3F, 0x60F):
        six = rng.uniform(-0.3, 0.3, (n, 6))
        six[0] = [0, 0, 0, 0.9, 0, 0]  # LFE alone: nothing
        write_wav(os.path.join(d, "six.wav"), six, 48000, "64f", extensible=True, mask=mask)
        cli("export", os.path.join(d, "six.wav"), os.path.join(d, "two.wav"), "--channels", "2", "--force")
        fmt, y, _ = read_wav(os.path.join(d, "two.wav"))
        left = six[:, 0] + k * six[:, 2] + k * six[:, 4]
        right = six[:, 1] + k * six[:, 2] + k * six[:, 5]
        check(np.array_equal(y[:, 0], left) and np.array_equal(y[:, 1], right), "5.1 (0x%X) to stereo" % mask)
        check(fmt["mask"] == 3 and fmt["channels"] == 2, "5.1 to stereo mask %r" % fmt)
    # 16-bit 5.1 into 16 bits without dither: the same sums, rounded, clipped.
    six = rng.integers(-32768, 32768, (n, 6))
    write_wav(os.path.join(d, "six16.wav"), six, 48000, "16", extensible=True)
    p = cli("export", os.path.join(d, "six16.wav"), os.path.join(d, "two16.wav"), "--channels", "2",
            "--dither", "none")
    _, y, _ = read_wav(os.path.join(d, "two16.wav"))
    v = six / 32768
    ref = np.stack([v[:, 0] + k * v[:, 2] + k * v[:, 4], v[:, 1] + k * v[:, 2] + k * v[:, 5]], axis=1)
    ref = np.round(ref * 32768)
    clipped = int(np.sum((ref > 32767) | (ref < -32768)))
    check(np.array_equal(y, np.clip(ref, -32768, 32767).astype(np.int64)), "16-bit 5.1 to stereo differs")
    check(("%d " % clipped) in p.stderr.decode() and clipped > 0, "clip count: %s" % p.stderr.decode())

    # Anything else is refused with the reason, and nothing is written.
    for src, channels in (("st.wav", 3), ("m.wav", 6), ("six16.wav", 1)):
        out = os.path.join(d, "refused.wav")
        p = cli("export", os.path.join(d, src), out, "--channels", channels, expect=1)
        check(b"no channel matrix" in p.stderr and not os.path.exists(out), "%s to %d: %s" % (src, channels, p.stderr))
    quad = rng.uniform(-0.1, 0.1, (n, 6))
    write_wav(os.path.join(d, "hex.wav"), quad, 48000, "32f", extensible=True, mask=0x707)
    p = cli("export", os.path.join(d, "hex.wav"), os.path.join(d, "r2.wav"), "--channels", "2", expect=1)
    check(b"no channel matrix" in p.stderr, "6 channels not 5.1: %s" % p.stderr)


def case_every_coding(d):
    rng = np.random.default_rng(5)
    n = 257
    values = {}
    for c, (size, is_float) in CODINGS.items():
        if is_float:
            x = rng.uniform(-1.2, 1.2, (n, 2))
            x[:3] = [[1.0, -1.0], [0.0, 1.5], [-1.5, 2 ** -30]]
            if size == 4:
                x = x.astype(np.float32).astype(np.float64)
        else:
            top = 1 << (size * 8 - 1)
            x = rng.integers(-top, top, (n, 2))
            x[:2] = [[top - 1, -top], [0, 1]]
        values[c] = x
        write_wav(os.path.join(d, "in%s.wav" % c), x, 48000, c)
    for a in CODINGS:
        for b in CODINGS:
            out = os.path.join(d, "out.wav")
            p = cli("export", os.path.join(d, "in%s.wav" % a), out, "--bits", b, "--dither", "none", "--force")
            fmt, y, _ = read_wav(out)
            check(fmt["coding"] == b, "%s to %s: %r" % (a, b, fmt))
            x = values[a] / (1.0 if CODINGS[a][1] else full_scale(a))
            if CODINGS[b][1]:
                want = x.astype(np.float32).astype(np.float64) if b == "32f" else x
                check(np.array_equal(y, want), "%s to %s: float differs" % (a, b))
            else:
                r = np.round(x * full_scale(b))
                clip = int(np.sum((r > full_scale(b) - 1) | (r < -full_scale(b))))
                want = np.clip(r, -full_scale(b), full_scale(b) - 1).astype(np.int64)
                check(np.array_equal(y, want), "%s to %s: integers differ" % (a, b))
                said = p.stderr.decode()
                check((clip == 0) == ("clipped" not in said and "クリップ" not in said),
                      "%s to %s: %d clipped, told %r" % (a, b, clip, said))
                if clip:
                    check(said.find("%d " % clip) >= 0, "%s to %s: clip count %d not in %r" % (a, b, clip, said))
            # With dither the error stays within TPDF's 1 LSB and rounding.
            if not CODINGS[b][1] and (CODINGS[a][1] or CODINGS[b][0] < CODINGS[a][0]):
                cli("export", os.path.join(d, "in%s.wav" % a), out, "--bits", b, "--force")
                _, z, _ = read_wav(out)
                inside = np.abs(x) < 0.99
                err = np.abs(z - x * full_scale(b))[inside]
                check(err.max() <= 1.5, "%s to %s dithered: an error of %.2f LSB" % (a, b, err.max()))
    # One frame, each way.
    write_wav(os.path.join(d, "one.wav"), np.array([[1000, -1000]]), 44100, "16")
    for args, frames in ((["--bits", "24"], 1), (["--rate", "88200"], 2), (["--channels", "1"], 1)):
        cli("export", os.path.join(d, "one.wav"), os.path.join(d, "one-out.wav"), *args, "--force")
        _, y, _ = read_wav(os.path.join(d, "one-out.wav"))
        check(len(y) == frames, "one frame %r: %d frames" % (args, len(y)))
    # A row with no conversion keeps the old rule: bytes as before.
    cli("export", os.path.join(d, "in16.wav"), os.path.join(d, "same.wav"), "--level", "707")
    cli("export", os.path.join(d, "in16.wav"), os.path.join(d, "same2.wav"), "--level", "707", "--bits", "16",
        "--rate", "48000", "--channels", "2")
    check(open(os.path.join(d, "same.wav"), "rb").read() == open(os.path.join(d, "same2.wav"), "rb").read(),
          "a conversion to the source's own format changed the bytes")


def bext(time_reference, history=b""):
    b = bytearray(602)
    b[0:5] = b"Title"
    struct.pack_into("<Q", b, 338, time_reference)
    struct.pack_into("<H", b, 346, 1)
    return bytes(b) + history


def cue(points):
    c = struct.pack("<I", len(points))
    for i, p in enumerate(points):
        c += struct.pack("<II4sIII", i + 1, p, b"data", 0, 0, p)
    return c


def smpl(loops):
    s = struct.pack("<IIIIIIIII", 0, 0, 20833, 60, 0, 0, 0, len(loops), 0)
    for i, (a, b) in enumerate(loops):
        s += struct.pack("<IIIIII", i + 1, 0, a, b, 0, 0)
    return s


def case_metadata_follows(d):
    n = 96000
    x = (np.sin(np.arange(n) * 0.01) * 20000).astype(np.int64).reshape(-1, 1).repeat(2, axis=1)
    points = [0, 1, 4800, 48000, 95999]
    loops = [(4800, 9599), (48000, 95999)]
    ref = 48000 * 3600 + 7
    write_wav(os.path.join(d, "m.wav"), x, 48000, "24", extensible=True,
              before=chunk(b"bext", bext(ref, b"A=PCM,F=48000,W=24,M=stereo,T=rec\r\n")) + chunk(b"cue ", cue(points)),
              after=chunk(b"smpl", smpl(loops)))
    out = os.path.join(d, "m441.wav")
    cli("export", os.path.join(d, "m.wav"), out, "--rate", "44100", "--bits", "16")
    fmt, y, chunks = read_wav(out)
    check(len(y) == converted_frames(n, 48000, 44100), "frames %d" % len(y))
    c = chunks[b"cue "][0]
    got = [struct.unpack("<I", c[4 + 24 * i + 20:4 + 24 * i + 24])[0] for i in range(struct.unpack("<I", c[:4])[0])]
    check(got == [converted_frames(p, 48000, 44100) for p in points], "cue points %r" % got)
    s = chunks[b"smpl"][0]
    check(struct.unpack("<I", s[8:12])[0] == round(1e9 / 44100), "smpl period %d" % struct.unpack("<I", s[8:12])[0])
    got = [struct.unpack("<II", s[36 + 24 * i + 8:36 + 24 * i + 16]) for i in range(2)]
    check(got == [(converted_frames(a, 48000, 44100), converted_frames(b + 1, 48000, 44100) - 1) for a, b in loops],
          "smpl loops %r" % got)
    b = chunks[b"bext"][0]
    check(struct.unpack("<Q", b[338:346])[0] == converted_frames(ref, 48000, 44100), "bext TimeReference")
    history = b[602:].rstrip(b"\0")
    check(history.startswith(b"A=PCM,F=48000,W=24,M=stereo,T=rec\r\nA=PCM,F=44100,W=16,M=stereo,T=Kadrune"),
          "coding history %r" % history)
    check(history.endswith(b"\r\n"), "coding history line not ended: %r" % history)
    # The fact chunk of a float output counts the new frames.
    out = os.path.join(d, "m441f.wav")
    cli("export", os.path.join(d, "m.wav"), out, "--rate", "44100", "--bits", "32f")
    _, y, chunks = read_wav(out)
    check(struct.unpack("<I", chunks[b"fact"][0][:4])[0] == len(y), "fact")
    # soxi agrees on the frames.
    n441 = run("soxi", "-s", out).stdout.decode().strip()
    check(int(n441) == len(y), "soxi frames %s" % n441)


def case_six_takes_joined(d):
    # As a podcaster has them: each a 440 Hz tone of its own level.
    takes = [
        ("a.wav", 48000, "24", 2, True, 0.5),
        ("b.wav", 48000, "32f", 2, False, 0.25),
        ("c.wav", 44100, "16", 1, False, 0.5),
        ("d.wav", 44100, "16", 2, False, 0.125),
        ("e.wav", 96000, "24", 2, True, 0.5),
        ("f.wav", 8000, "8", 1, False, 0.5),
    ]
    frames = 0
    for name, rate, coding, channels, ext, amp in takes:
        t = np.arange(int(rate * 1.0)) / rate
        x = amp * np.sin(2 * np.pi * 440 * t)
        if not CODINGS[coding][1]:
            x = np.round(x * (full_scale(coding) - 1))
        x = np.repeat(x.reshape(-1, 1), channels, axis=1)
        before = chunk(b"bext", bext(1000)) + chunk(b"cue ", cue([100])) if name == "a.wav" else b""
        write_wav(os.path.join(d, name), x, rate, coding, extensible=ext, before=before)
        frames += converted_frames(int(rate * 1.0), rate, 48000)
    names = [os.path.join(d, t[0]) for t in takes]
    out = os.path.join(d, "episode.wav")
    cli("join", "-o", out, *names)
    fmt, y, chunks = read_wav(out)
    check(fmt["rate"] == 48000 and fmt["coding"] == "24" and fmt["channels"] == 2, "join format %r" % fmt)
    check(len(y) == frames, "joined %d frames, not %d" % (len(y), frames))
    check(int(run("soxi", "-s", out).stdout) == frames, "soxi frames")
    probe = json.loads(run("ffprobe", "-v", "error", "-show_streams", "-of", "json", out).stdout)["streams"][0]
    check(probe["sample_rate"] == "48000" and probe["channels"] == 2, "ffprobe %r" % probe)
    check(int(probe.get("duration_ts", frames)) == frames, "ffprobe frames %r" % probe.get("duration_ts"))
    # ffmpeg measures each take's part at its level.
    start = 0
    for name, rate, coding, channels, ext, amp in takes:
        n = converted_frames(rate, rate, 48000)
        p = run("ffmpeg", "-v", "info", "-nostats", "-ss", "%.6f" % ((start + 4800) / 48000), "-t", "0.8",
                "-i", out, "-af", "astats=measure_overall=Peak_level:measure_perchannel=none", "-f", "null", "-")
        text = p.stderr.decode()
        peak = float(text.split("Peak level dB:")[1].split()[0])
        check(abs(peak - db(amp)) < 0.2, "%s: ffmpeg peak %.2f dB, not %.2f" % (name, peak, db(amp)))
        start += n
    # Seams: a cue point at each take's start, at the output's rate.
    c = chunks[b"cue "][0]
    got = sorted(struct.unpack("<I", c[4 + 24 * i + 20:4 + 24 * i + 24])[0] for i in range(struct.unpack("<I", c[:4])[0]))
    starts = [0]
    for name, rate, *_ in takes[:-1]:
        starts.append(starts[-1] + converted_frames(rate, rate, 48000))
    check(got == sorted(starts + [100]), "seams %r, not %r" % (got, sorted(starts + [100])))
    # A chosen format, and a matrix that does not exist.
    cli("join", "-o", os.path.join(d, "cd.wav"), "--rate", "44100", "--bits", "16", "--channels", "1", *names)
    fmt, y, _ = read_wav(os.path.join(d, "cd.wav"))
    check((fmt["rate"], fmt["coding"], fmt["channels"]) == (44100, "16", 1), "chosen %r" % fmt)
    check(len(y) == sum(converted_frames(t[1], t[1], 44100) for t in takes), "chosen frames %d" % len(y))
    p = cli("join", "-o", os.path.join(d, "no.wav"), "--channels", "4", *names, expect=1)
    check(b"no channel matrix" in p.stderr and not os.path.exists(os.path.join(d, "no.wav")), p.stderr)


def case_bad_input(d):
    write_wav(os.path.join(d, "a.wav"), np.zeros((10, 2), np.int64), 44100, "16")
    # Rates more than 1024 times apart: refused with the reason.
    write_wav(os.path.join(d, "low.wav"), np.zeros((10, 1), np.int64), 700, "16")
    p = cli("export", os.path.join(d, "low.wav"), os.path.join(d, "o.wav"), "--rate", "768000", expect=1)
    check(b"1024 times" in p.stderr and not os.path.exists(os.path.join(d, "o.wav")), p.stderr)
    for args in (["--rate", "0"], ["--rate", "768001"], ["--rate", "44.1k"], ["--bits", "20"], ["--bits", "12f"],
                 ["--channels", "0"], ["--channels", "33"], ["--dither", "noise"]):
        out = os.path.join(d, "o.wav")
        p = cli("export", os.path.join(d, "a.wav"), out, *args, expect=2)
        check(args[0].encode() in p.stderr and not os.path.exists(out), "%r: %s" % (args, p.stderr))
    # In place: the refusal leaves the file as it was.
    before = open(os.path.join(d, "a.wav"), "rb").read()
    cli("save", os.path.join(d, "a.wav"), "--channels", "6", expect=1)
    check(open(os.path.join(d, "a.wav"), "rb").read() == before, "a refused save changed the file")
    # A save in place converts and keeps the name.
    cli("save", os.path.join(d, "a.wav"), "--rate", "22050", "--bits", "24")
    fmt, y, _ = read_wav(os.path.join(d, "a.wav"))
    check(fmt["rate"] == 22050 and fmt["coding"] == "24" and len(y) == 5, "saved %r, %d frames" % (fmt, len(y)))


def main():
    global CLI
    CLI = os.path.abspath(sys.argv[1])
    case = globals()["case_" + sys.argv[2]]
    os.environ["KADRUNE_LANG"] = "en"
    with tempfile.TemporaryDirectory(prefix="kadrune-convert-") as d:
        case(d)
    print("ok")


if __name__ == "__main__":
    main()
