#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""End-to-end checks of kadrune-cli's batch options on files made by sox.

usage: e2e_batch.py KADRUNE_CLI CASE
The same harness as e2e.py: a fresh temporary folder per case, results read
back with soxi and python's own modules, never with kadrune's reader.
"""
import fcntl
import errno
import json
import math
import os
import pty
import re
import resource
import shutil
import signal
import struct
import subprocess
import termios
import unicodedata

import e2e
from e2e import check, cli, level, make, read, run, s16, same_samples, sox

def peak_of(frames, width, lev=1000):
    """The largest magnitude after the level rule, in sample units."""
    if width == 1:
        return max((abs(level8(b - 128, lev)) for b in frames), default=0)
    return max((abs(level(v, lev)) for v in s16(frames)), default=0)


def level8(v, lev):
    q = abs(v) * lev // 1000
    q = -q if v < 0 else q
    return max(-128, min(127, q))


def case_version(d):
    want = os.environ["KADRUNE_VERSION"]
    for flag in ("--version", "-V"):
        p = cli(flag)
        check(p.stdout.decode() == "kadrune-cli %s\n" % want, "cli %s: %r" % (flag, p.stdout))
        check(p.stderr == b"", repr(p.stderr))
    gui = os.environ.get("KADRUNE_GUI_PROGRAM")
    if gui:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        for flag in ("--version", "-V"):
            lines = run(gui, flag, env=env).stdout.decode().splitlines()
            check(lines[0] == "kadrune %s" % want, "kadrune %s: %r" % (flag, lines))
            check(len(lines) == 3 and lines[1].startswith("Qt 6.") and lines[2].startswith("SDL 2."),
                  "versions: %r" % lines)
        p = run(gui, "--help", env=env)
        check(p.stdout.decode().startswith("usage: kadrune "), repr(p.stdout))


def case_errors_have_reasons(d):
    a = os.path.join(d, "a.wav")
    make(a, 0.2)
    text = os.path.join(d, "text.wav")
    with open(text, "w") as f:
        f.write("RIFF but not a wave file\n")
    missing = os.path.join(d, "missing.wav")
    notwave = "Waveファイルと認識できませんでした"
    cases = [
        (missing, os.strerror(errno.ENOENT)),  # the system's text, not "not a WAV file"
        (d, os.strerror(errno.EISDIR)),
        (text, "no RIFF form of type WAVE"),
        (os.path.join(a, "x.wav"), os.strerror(20)),  # a file used as a folder: ENOTDIR
    ]
    for cmd in ("info", "peak", "save"):
        for path, reason in cases:
            p = cli(cmd, path, "--level", "500", expect=1) if cmd != "info" else cli(cmd, path, expect=1)
            first = p.stderr.decode().splitlines()[0]
            check(first == "%s: %s: %s" % (path, notwave, reason), "%s: %r" % (cmd, first))
    # A write that the file size limit stops: the message, then errno's text.
    big = os.path.join(d, "big.wav")
    make(big, 4)

    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))

    p = cli("save", big, "--level", "300", expect=1, preexec_fn=limit)
    check(p.stderr.decode().splitlines()[0] == big + ": ファイルの保存に失敗しました: " + os.strerror(27),
          repr(p.stderr.decode()))
    # Help is English: plain ASCII throughout.
    for args in (["--help"], ["save", "--help"], ["peak", "--help"], ["export", "--help"]):
        out = cli(*args).stdout
        check(all(b < 128 for b in out), "non-ASCII help: %s" % args)
        check(b"--level" in out or args == ["--help"], "edits missing from %s" % args)
    check(b"--output-dir" in cli("save", "--help").stdout, "save help lacks --output-dir")


def case_peak_many_and_json(d):
    specs = [("a.wav", 44100, 2, 16, "sine 50"), ("b.wav", 8000, 1, 8, "square 30"),
             ("名前.wav", 22050, 1, 16, "sine 300")]
    files = []
    for name, rate, ch, bits, tone in specs:
        p = os.path.join(d, name)
        make(p, 1.5, rate, ch, bits, tone)
        files.append(p)
    bad = os.path.join(d, "nothing.wav")
    order = [files[0], bad, files[1], files[2]]
    want = {}
    want_full = {}
    for f in files:
        ch, width, rate, frames = read(f)
        pk = peak_of(frames, width)
        full = 128 if width == 1 else 32768
        want[f] = (pk, full * 1000 // pk)
        want_full[f] = full
    outs = []
    for jobs in ("1", "2"):
        p = cli("peak", "-j", jobs, *order, expect=1)
        lines = p.stdout.decode().splitlines()
        check(lines == ["%d\t%d\t%s" % (want[f] + (f,)) for f in files],
              "-j %s lines %r" % (jobs, lines))
        check(p.stderr.decode() == bad + ": Waveファイルと認識できませんでした: " + os.strerror(errno.ENOENT) + "\n",
              repr(p.stderr.decode()))
        outs.append(p.stdout)
        p = cli("peak", "--jobs=" + jobs, "--json", *order, expect=1)
        doc = [json.loads(line) for line in p.stdout.decode().splitlines()]
        check([e["file"] for e in doc] == order, "json order: %r" % doc)
        for e in doc:
            check(e["path"] == os.path.abspath(e["file"]), repr(e))
            if e["file"] == bad:
                check(e["ok"] is False and e["error"] == "Waveファイルと認識できませんでした"
                      and e["reason"] == os.strerror(errno.ENOENT), repr(e))
            else:
                pk, lev = want[e["file"]]
                full = want_full[e["file"]]
                check(e["ok"] is True and e["level"] == lev and abs(e["peak"] - pk / full) < 1e-12
                      and abs(e["peak_dbfs"] - 20 * math.log10(pk / full)) < 1e-9
                      and set(e) == {"type", "file", "path", "ok", "peak", "peak_dbfs", "level"}
                      and e["type"] == "file",
                      "%r vs %r" % (e, want[e["file"]]))
    check(outs[0] == outs[1], "-j 2 printed another order")
    # One file is named as several are: the columns do not depend on how
    # many files a glob matched.
    one = cli("peak", files[0]).stdout.decode()
    check(one == "\t".join([str(v) for v in want[files[0]]] + [files[0]]) + "\n", "one file: %r" % one)
    out = cli("peak", "--json", files[2], "--level", "500").stdout.decode()
    check(out.count("\n") == 1 and json.loads(out)["level"] == want[files[2]][1], repr(out))


def snapshot(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        p = os.path.join(folder, name)
        if os.path.isfile(p):
            with open(p, "rb") as f:
                out[name] = (f.read(), os.stat(p).st_mtime_ns)
    return out


def case_output_dir(d):
    src = os.path.join(d, "src")
    dst = os.path.join(d, "dst")
    os.mkdir(src)
    os.mkdir(dst)
    names = ["a.wav", "b.wav", "c d.wav"]
    for i, n in enumerate(names):
        make(os.path.join(src, n), 0.8 + i * 0.3, bits=(8 if i == 1 else 16), channels=1 + i % 2)
    before = snapshot(src)
    paths = [os.path.join(src, n) for n in names]
    p = cli("save", "--output-dir", dst, "--level", "500", "--skip-in", "0.25s", *paths)
    check(snapshot(src) == before, "an original was touched")
    check(sorted(os.listdir(dst)) == sorted(names), "written: %r" % os.listdir(dst))
    check(p.stderr.decode() == "書き込み 3, 変更なし 0, 失敗 0\n", repr(p.stderr.decode()))
    for n in names:
        ch, width, rate, frames = read(os.path.join(src, n))
        och, owidth, orate, out = read(os.path.join(dst, n))
        check((och, owidth, orate) == (ch, width, rate), n + ": format")
        skip = (rate // 4) * ch * width
        region = frames[skip:]
        if width == 2:
            check(s16(out) == [level(v, 500) for v in s16(region)], n + ": samples")
        else:
            check(list(out) == [level8(b - 128, 500) + 128 for b in region], n + ": samples")
    # Without edits every file is still written there, sample for sample.
    again = os.path.join(d, "again")
    os.mkdir(again)
    cli("save", "--output-dir=" + again, *paths)
    for n in names:
        same_samples(os.path.join(src, n), os.path.join(again, n), "copy of " + n)
    # The source's own folder is refused per file; two files of one name
    # are a usage error; nothing is written. A missing folder is made.
    p = cli("save", "--output-dir", src, "--level", "10", paths[0], expect=1)
    check(p.stderr.decode().startswith(os.path.join(src, "a.wav") + ": 元のファイルと同じファイルには保存できません: "
                                       "the output folder holds the file itself\n"),
          repr(p.stderr.decode()))
    made = os.path.join(d, "none", "deeper")
    cli("save", "--output-dir", made, paths[0])
    same_samples(paths[0], os.path.join(made, "a.wav"), "into a folder made for it")
    p = cli("save", "--output-dir", paths[1], paths[0], expect=2)
    check(p.stderr.decode().startswith("kadrune-cli: --output-dir: %s: %s\n" % (paths[1], os.strerror(errno.ENOTDIR))),
          repr(p.stderr.decode()))
    other = os.path.join(d, "a.wav")
    make(other, 0.1)
    cli("save", "--output-dir", dst, paths[0], other, expect=2)
    check(snapshot(src) == before, "an original was touched")


def case_dry_run(d):
    a = os.path.join(d, "a.wav")
    b = os.path.join(d, "b.wav")
    make(a, 2, tone="sine 40")
    make(b, 1, rate=8000, channels=1, bits=8, tone="sine 30")
    sil = os.path.join(d, "s.wav")
    sox("-n", "-r", "8000", "-c", "1", "-b", "16", sil, "trim", "0", "0.5")
    before = snapshot(d)
    # Level and trims only: the peak follows from the samples and the level rule.
    p = cli("save", "--dry-run", "--level", "1700", "--skip-in", "0.5s", a, b)
    want = []
    for f in (a, b):
        ch, width, rate, frames = read(f)
        skip = (rate // 2) * ch * width
        want.append("write\t%d\t%s" % (peak_of(frames[skip:], width, 1700), f))
    check(p.stdout.decode().splitlines() == want, "%r vs %r" % (p.stdout.decode(), want))
    check(p.stderr.decode() == "予行: 書き込む予定 2, 変更なし 0, 失敗 0\n", repr(p.stderr))
    check(snapshot(d) == before, "a dry run wrote")
    # Normalize leaves silence without edits: unchanged, and peak 0.
    p = cli("save", "-n", "--normalize", sil, os.path.join(d, "gone.wav"), expect=1)
    check(p.stdout.decode() == "unchanged\t0\t%s\n" % sil, repr(p.stdout))
    check(p.stderr.decode().endswith("予行: 書き込む予定 0, 変更なし 1, 失敗 1\n"), repr(p.stderr))
    # With fades, the prediction is what the save then leaves in the file.
    edits = ["--level", "2500", "--fade-in", "1", "--fade-out", "1"]
    p = cli("save", "--dry-run", *edits, a)
    predicted = int(p.stdout.decode().split("\t")[1])
    check(snapshot(d) == before, "a dry run wrote")
    cli("save", *edits, a)
    ch, width, rate, frames = read(a)
    check(predicted == peak_of(frames, width), "predicted %d, written %d" % (predicted, peak_of(frames, width)))
    # Into a folder: the target is named.
    out = os.path.join(d, "out")
    os.mkdir(out)
    p = cli("save", "--dry-run", "--output-dir", out, sil)
    check(p.stdout.decode() == "write\t0\t%s\n" % os.path.join(out, "s.wav"), repr(p.stdout))
    check(os.listdir(out) == [], "a dry run wrote into the folder")


def case_jobs_same_bytes(d):
    one = os.path.join(d, "one")
    two = os.path.join(d, "two")
    os.mkdir(one)
    formats = [(44100, 2, 16), (22050, 1, 16), (8000, 1, 8), (11025, 2, 8)]
    names = []
    for i in range(20):
        rate, ch, bits = formats[i % 4]
        n = "f%02d.wav" % i
        make(os.path.join(one, n), 1 + (i % 5) * 0.37, rate, ch, bits, "sine %d" % (100 + 37 * i))
        names.append(n)
    shutil.copytree(one, two)
    orig = snapshot(one)
    edits = ["--level", "1300", "--fade-out", "1", "--skip-in", "0.1s", "--skip-out", "1001"]
    cli("save", "-j", "1", *edits, *[os.path.join(one, n) for n in names])
    # -j 2, with one file named twice: it is saved twice, one save after the other.
    cli("save", "-j2", *edits, *[os.path.join(two, n) for n in names])
    a, b = snapshot(one), snapshot(two)
    for n in names:
        check(a[n][0] == b[n][0], n + ": -j 2 wrote other bytes")
        check(a[n][0] != orig[n][0], n + ": not saved")
    check(sorted(os.listdir(two)) == names, "left behind: %r" % os.listdir(two))
    twice = [os.path.join(one, "f00.wav"), os.path.join(two, "f00.wav")]
    cli("save", "-j", "1", "--level", "500", twice[0], twice[0])
    cli("save", "-j", "2", "--level", "500", twice[1], twice[1])
    check(open(twice[0], "rb").read() == open(twice[1], "rb").read(), "a file named twice")
    for bad in ("0", "x", "-1"):
        cli("save", "-j", bad, twice[0], expect=2)


def case_summary_and_quiet(d):
    a = os.path.join(d, "a.wav")
    make(a, 0.5)
    sil = os.path.join(d, "s.wav")
    sox("-n", "-r", "8000", "-c", "1", "-b", "16", sil, "trim", "0", "0.5")
    missing = os.path.join(d, "missing.wav")
    p = cli("save", "--normalize", a, sil, missing, expect=1)
    lines = p.stderr.decode().splitlines()
    check(lines == [missing + ": Waveファイルと認識できませんでした: " + os.strerror(errno.ENOENT),
                    "書き込み 1, 変更なし 1, 失敗 1"], repr(lines))
    check(p.stdout == b"", repr(p.stdout))
    p = cli("save", "-q", "--level", "900", a, missing, expect=1)
    check(p.stderr.decode() == missing + ": Waveファイルと認識できませんでした: " + os.strerror(errno.ENOENT) + "\n",
          repr(p.stderr))
    p = cli("save", "--quiet", "--level", "900", a)
    check(p.stderr == b"" and p.stdout == b"", repr(p.stderr))
    p = cli("peak", "--quiet", a)
    check(p.stderr == b"", repr(p.stderr))


def columns(text):
    """Terminal columns of a text: East Asian wide and fullwidth take two."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def case_progress_fits_terminal(d):
    files = []
    for i, name in enumerate(["一二三四五六七八九十一二三四五六七八九十.wav", "b.wav", "c.wav"]):
        p = os.path.join(d, name)
        make(p, 3)
        files.append(p)
    for width, jobs in ((30, "1"), (52, "2"), (100, "1")):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, width, 0, 0))
        proc = subprocess.Popen([e2e.CLI, "save", "-j", jobs, "--level", "999", *files],
                                stdout=subprocess.PIPE, stderr=slave,
                                env=dict(os.environ, TERM="xterm"))
        os.close(slave)
        out = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the other end closed
                break
            if not chunk:
                break
            out += chunk
        os.close(master)
        check(proc.wait() == 0, "exit status")
        text = out.decode()
        body, _, summary = text.rpartition("\r\x1b[K")
        check(summary.replace("\r\n", "\n") == "書き込み 3, 変更なし 0, 失敗 0\n", repr(summary))
        check("\n" not in body, "the bar took more than one line: %r" % body[:200])
        drawn = [s for s in body.split("\r\x1b[K") if s]
        check(drawn, "no bar drawn")
        seen = set()
        for s in drawn:
            check(columns(s) <= width - 1, "%d columns in a %d-wide terminal: %r" % (columns(s), width, s))
            m = re.match(r"file ([123])/3( |$)", s)
            check(m, "no file n/N: %r" % s)
            seen.add(m.group(1))
        check(seen == {"1", "2", "3"}, "files shown: %r" % seen)


if __name__ == "__main__":
    e2e.main(globals())
