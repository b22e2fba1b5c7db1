#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""End-to-end checks of kadrune-cli on files made by sox.

usage: e2e.py KADRUNE_CLI CASE
Each case works in a fresh temporary folder and reads the results back with
soxi and python's own wave module, never with kadrune's reader.
"""
import errno
import os
import resource
import signal
import stat
import subprocess
import sys
import tempfile
import wave

CLI = None


def run(*args, expect=0, **kw):
    p = subprocess.run(list(args), capture_output=True, **kw)
    if expect is not None and p.returncode != expect:
        raise AssertionError("%s exited %d, expected %d\nstdout: %s\nstderr: %s" % (
            " ".join(map(str, args)), p.returncode, expect,
            p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")))
    return p


def cli(*args, expect=0, **kw):
    return run(CLI, *args, expect=expect, **kw)


def sox(*args):
    # Repeatable noise: a test must not pass or fail on the draw.
    run("sox", "-R", "-D", *args)


def soxi(flag, path):
    return run("soxi", flag, path).stdout.decode().strip()


def read(path):
    with wave.open(path, "rb") as w:
        return (w.getnchannels(), w.getsampwidth(), w.getframerate(),
                w.readframes(w.getnframes()))


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def same_samples(a, b, what):
    fa, fb = read(a), read(b)
    check(fa[:3] == fb[:3], "%s: format %s vs %s" % (what, fa[:3], fb[:3]))
    check(len(fa[3]) == len(fb[3]), "%s: %d sample bytes vs %d" % (what, len(fa[3]), len(fb[3])))
    check(fa[3] == fb[3], "%s: samples differ" % what)


def make(path, seconds, rate=44100, channels=2, bits=16, tone="sine 440"):
    sox("-n", "-r", str(rate), "-c", str(channels), "-b", str(bits), path,
        "synth", str(seconds), *tone.split(), "vol", "0.7")


def s16(frames):
    n = len(frames) // 2
    return [int.from_bytes(frames[2 * i:2 * i + 2], "little", signed=True) for i in range(n)]


def case_join_equals_sox(d):
    for bits, ch, rate in ((16, 2, 44100), (16, 1, 22050), (8, 1, 8000), (8, 2, 11025)):
        a, b, c = (os.path.join(d, "%s%d%d.wav" % (n, bits, ch)) for n in "abc")
        make(a, 1.3, rate, ch, bits)
        make(b, 0.77, rate, ch, bits, "pinknoise")
        make(c, 0.051, rate, ch, bits, "square 300")
        out = os.path.join(d, "out%d%d.wav" % (bits, ch))
        ref = os.path.join(d, "ref%d%d.wav" % (bits, ch))
        cli("join", out, a, b, c)
        sox(a, b, c, ref)
        same_samples(out, ref, "join %d-bit %d-channel" % (bits, ch))
        check(soxi("-s", out) == soxi("-s", ref), "soxi sample counts differ")


def case_trim_equals_sox(d):
    src = os.path.join(d, "src.wav")
    make(src, 3, tone="sine 300-900")
    frames = int(soxi("-s", src))
    # (skip-in, skip-out) as given to kadrune-cli, and the frames they mean
    # (16-bit stereo: 4 bytes a frame, 176400 bytes a second).
    cases = [
        ("0.5s", "0.25s", 22050, 11025),
        ("1001", "1003", 250, 250),   # start rounds down; the end rounds up
        ("0", "1s", 0, 44100),
        ("2.00001s", "0", 88200, 0),  # 352801.76 bytes -> 88200 frames
    ]
    for i, (skip_in, skip_out, f_in, f_out) in enumerate(cases):
        out = os.path.join(d, "out%d.wav" % i)
        ref = os.path.join(d, "ref%d.wav" % i)
        cli("export", src, out, "--skip-in", skip_in, "--skip-out", skip_out)
        sox(src, ref, "trim", "%ds" % f_in, "%ds" % (frames - f_out - f_in))
        same_samples(out, ref, "export %s %s" % (skip_in, skip_out))


def case_save_trim_equals_sox(d):
    src = os.path.join(d, "src.wav")
    make(src, 2.5, rate=48000, tone="sine 1000")
    ref = os.path.join(d, "ref.wav")
    sox(src, ref, "trim", "0.25", "-0.5")
    cli("save", src, "--skip-in", "0.25s", "--skip-out", "0.5s")
    same_samples(src, ref, "save with trims")
    check(not os.path.exists(src + ".$$$"), "temporary file left")


def level(v, lev):
    q = abs(v) * lev // 1000
    q = -q if v < 0 else q
    return max(-32768, min(32767, q))


def case_save_keeps_mode(d):
    for mode in (0o640, 0o604, 0o755, 0o600):
        src = os.path.join(d, "m%o.wav" % mode)
        make(src, 1.1, tone="sine 200")
        os.chmod(src, mode)
        before = s16(read(src)[3])
        cli("save", src, "--level", "500")
        check(stat.S_IMODE(os.stat(src).st_mode) == mode,
              "mode %o became %o" % (mode, stat.S_IMODE(os.stat(src).st_mode)))
        check(soxi("-c", src) == "2" and soxi("-r", src) == "44100" and soxi("-b", src) == "16",
              "format changed")
        after = s16(read(src)[3])
        check(after == [level(v, 500) for v in before], "level 500 not applied sample by sample")
        check(sorted(os.listdir(d)) == sorted(f for f in os.listdir(d) if not f.endswith(".$$$")),
              "temporary file left")


def case_failed_save_keeps_original(d):
    src = os.path.join(d, "big.wav")
    make(src, 4, tone="sine 500")  # about 700 kB
    os.chmod(src, 0o640)
    with open(src, "rb") as f:
        before = f.read()
    st = os.stat(src)

    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))

    for edits in (["--level", "300"], ["--skip-in", "1s", "--fade-out", "1"]):
        p = cli("save", src, *edits, expect=1, preexec_fn=limit)
        err = p.stderr.decode()
        check("big.wav: ファイルの保存に失敗しました" in err, "message: %r" % err)
        # One line: the message, then the system's reason for the failed write.
        check(err.splitlines()[0] == src + ": ファイルの保存に失敗しました: " + os.strerror(errno.EFBIG),
              "reason: %r" % err)
        with open(src, "rb") as f:
            check(f.read() == before, "original changed")
        check(os.stat(src).st_mtime_ns == st.st_mtime_ns, "original rewritten")
        check(os.listdir(d) == ["big.wav"], "left behind: %s" % os.listdir(d))


def case_info_matches_soxi(d):
    files = []
    for name, rate, ch, bits, secs in (("a.wav", 44100, 2, 16, 61.5), ("b.wav", 8000, 1, 8, 2),
                                       ("c.wav", 22050, 2, 8, 0.5)):
        p = os.path.join(d, name)
        make(p, secs, rate, ch, bits)
        files.append(p)
    bad = os.path.join(d, "text.wav")
    with open(bad, "w") as f:
        f.write("not a wave file\n")
    p = cli("info", files[0], bad, files[1], files[2], expect=1)
    lines = p.stdout.decode().splitlines()
    check(len(lines) == 3, "lines: %r" % lines)
    # The program's message, then why, on the same line.
    check(p.stderr.decode() == bad + ": Waveファイルと認識できませんでした: no RIFF form of type WAVE\n",
          "stderr: %r" % p.stderr.decode())
    for path, line in zip(files, lines):
        cols = line.split("\t")
        check(len(cols) == 11, "columns: %r" % cols)
        ch, width, rate, frames = read(path)
        size = len(frames)
        secs = size // ch // width // rate
        t = "%d" % secs if secs < 60 else "%d:%02d" % (secs // 60, secs % 60)
        # The list's columns after File Name, then the file as named, last.
        want = [soxi("-c", path), "%dKHz" % (int(soxi("-r", path)) // 1000),
                soxi("-b", path), "%dKB" % (size // 1024), t, "1000", "0", "0", "0", "0", path]
        check(cols == want, "%s: %r vs %r" % (path, cols, want))


def case_peak_matches_samples(d):
    src = os.path.join(d, "p.wav")
    make(src, 2, tone="sine 50")
    samples = s16(read(src)[3])
    peak = max(abs(v) for v in samples)
    out = cli("peak", src).stdout.decode().split("\t")
    check(out == [str(peak), str(32768 * 1000 // peak), src + "\n"], "peak output %r, peak %d" % (out, peak))
    # With trims, only the region counts: the last half second of stereo frames.
    tail = samples[-2 * 22050:]
    tpeak = max(abs(v) for v in tail)
    out = cli("peak", src, "--skip-in", "1.5s").stdout.decode().split()
    check(out == [str(tpeak), str(32768 * 1000 // tpeak), src], "trimmed peak %r vs %d" % (out, tpeak))
    # Silence: peak 0 leaves the level as set.
    sil = os.path.join(d, "s.wav")
    sox("-n", "-r", "8000", "-c", "1", "-b", "16", sil, "trim", "0", "1")
    out = cli("peak", sil, "--level", "700").stdout.decode().split()
    check(out == ["0", "700", sil], "silence: %r" % out)


def case_messages_and_status(d):
    a = os.path.join(d, "a.wav")
    b = os.path.join(d, "b.wav")
    make(a, 0.5)
    make(b, 0.5, channels=3)
    make(os.path.join(d, "a2.wav"), 0.3)
    before = open(a, "rb").read()
    p = cli("join", os.path.join(d, "j.wav"), a, b, expect=1)
    # Rates and codings are converted; channels without a matrix are refused
    # with the reason.
    check(p.stderr.decode() == b + ": 設定の違うWAVEファイルが混じっています: "
          "b.wav: no channel matrix from 3 channels (0x7) to 2: only stereo to mono, mono to stereo and 5.1 to stereo\n", repr(p.stderr))
    p = cli("join", a, os.path.join(d, "a2.wav"), a, expect=1)
    check("結合するファイルと同じファイルには保存できません" in p.stderr.decode(), repr(p.stderr))
    p = cli("export", a, a, "--skip-in", "0.1s", expect=1)
    check(p.stderr.decode() == a + ": 元のファイルと同じファイルには保存できません: the output is the file being read\n",
          repr(p.stderr))
    check(open(a, "rb").read() == before, "a source was written")
    check(sorted(os.listdir(d)) == ["a.wav", "a2.wav", "b.wav"], "left behind: %s" % os.listdir(d))
    for args in ([], ["bogus"], ["save"], ["export", a], ["save", a, "--level"],
                 ["save", a, "--fade-in", "11"], ["info", a, "--normalize"]):
        p = cli(*args, expect=2)
        check(p.stderr.startswith(b"kadrune-cli: "), "usage error text: %r" % p.stderr)
    for sub in ("info", "peak", "save", "export", "join", "play"):
        p = cli(sub, "--help")
        check(p.stdout.decode().startswith("usage: kadrune-cli " + sub), repr(p.stdout))
    # Success says nothing on stderr when it is not a terminal.
    p = cli("export", a, os.path.join(d, "x.wav"), "--fade-in", "1")
    check(p.stderr == b"" and p.stdout == b"", "noise: %r %r" % (p.stdout, p.stderr))
    p = cli("save", os.path.join(d, "missing.wav"), expect=1)
    check("Waveファイルと認識できませんでした" in p.stderr.decode(), repr(p.stderr))
    check(p.stderr.decode().splitlines()[0] == os.path.join(d, "missing.wav")
          + ": Waveファイルと認識できませんでした: " + os.strerror(errno.ENOENT), repr(p.stderr))
    # A file that is not a WAV file says what is wrong with it.
    junk = os.path.join(d, "junk.wav")
    with open(junk, "wb") as f:
        f.write(b"RIFF\x04\x00\x00\x00AVI ")
    p = cli("info", junk, expect=1)
    check(p.stderr.decode() == junk + ": Waveファイルと認識できませんでした: no RIFF form of type WAVE\n",
          repr(p.stderr))


def case_audio_only_for_play(d):
    """The audio stack is loaded by play alone: the loader's own log shows
    which libraries each command maps."""
    a = os.path.join(d, "a.wav")
    make(a, 0.3)

    def loaded(*args, **env):
        p = run(CLI, *args, env=dict(os.environ, LD_DEBUG="libs", **env))
        return "libSDL2" in p.stderr.decode(errors="replace")

    for args in (["info", a], ["peak", a], ["save", "--level", "500", a],
                 ["export", a, os.path.join(d, "x.wav")]):
        check(not loaded(*args), "%s loads SDL" % args[0])
    check(loaded("play", a, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(d, "out.raw"),
                 SDL_DISKAUDIODELAY="0"), "play does not load SDL")


def main(cases=None):
    global CLI
    CLI = os.path.abspath(sys.argv[1])
    case = (cases or globals())["case_" + sys.argv[2]]
    with tempfile.TemporaryDirectory(prefix="kadrune-e2e-") as d:
        case(d)
    print("ok")


if __name__ == "__main__":
    main()
