#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""kadrune-cli.exe under Wine against the Linux kadrune-cli: each case runs
the same commands on copies of the same files (made by sox) and compares the
exit status, stdout, stderr and every file left, byte for byte.

usage: wine_e2e.py LINUX_CLI WINDOWS_CLI WINE_RUN CASE
Exit 77 (skipped) when Wine cannot start."""
import hashlib
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

LINUX = WINDOWS = WINE_RUN = None
ENV = dict(os.environ, KADRUNE_LANG="ja", TERM="dumb")


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def sox(*args):
    subprocess.run(["sox", "-D", *args], check=True, capture_output=True)


def make(path, seconds, rate=44100, channels=2, bits=16, tone="sine 440"):
    sox("-n", "-r", str(rate), "-c", str(channels), "-b", str(bits), path,
        "synth", str(seconds), *tone.split(), "vol", "0.7")


def windows(args, cwd, **kw):
    return ["sh", WINE_RUN, WINDOWS, *args]


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, env=ENV, timeout=300)


def skip_if_no_wine(p):
    if p.returncode == 77 and p.stdout.startswith(b"skipped"):
        print(p.stdout.decode(errors="replace"))
        sys.exit(77)


def tree(d):
    """Every file below d by its relative name, with its bytes."""
    out = {}
    for root, _, files in os.walk(d):
        for f in files:
            p = os.path.join(root, f)
            with open(p, "rb") as fh:
                out[os.path.relpath(p, d)] = fh.read()
    return out


class Pair:
    """Two copies of one folder of inputs: lin/ for Linux, win/ for Windows."""

    def __init__(self, d, make_inputs):
        self.base = os.path.join(d, "base")
        os.mkdir(self.base)
        make_inputs(self.base)
        self.lin = os.path.join(d, "lin")
        self.win = os.path.join(d, "win")
        shutil.copytree(self.base, self.lin)
        shutil.copytree(self.base, self.win)

    def folders(self, lin, win):
        """The outputs with the folder each ran in written <DIR>: the one
        difference a name made absolute shows (Z:\\...\\win\\ on Windows)."""
        lin = lin.replace(self.lin.encode(), b"<DIR>")
        w = "Z:" + self.win.replace("/", "\\")
        win = win.replace(json.dumps(w)[1:-1].encode(), b"<DIR>").replace(w.encode(), b"<DIR>")
        win = re.sub(rb"<DIR>(?:\\\\|\\)[^\s\"',:]*",
                     lambda m: re.sub(rb"\\\\|\\", b"/", m.group(0)), win)
        return lin, win

    def both(self, *args, expect=0, same_files=True, stdout=True):
        lin = run([LINUX, *args], self.lin)
        win = run(windows(args, self.win), self.win)
        skip_if_no_wine(win)
        what = " ".join(args)
        check(lin.returncode == expect, "%s: Linux exited %d, expected %d\n%s" % (
            what, lin.returncode, expect, lin.stderr.decode(errors="replace")))
        check(win.returncode == lin.returncode, "%s: Windows exited %d, Linux %d\n%s" % (
            what, win.returncode, lin.returncode, win.stderr.decode(errors="replace")))
        for stream in ("stdout", "stderr") if stdout else ("stderr",):
            a, b = self.folders(getattr(lin, stream), getattr(win, stream))
            check(a == b, "%s: %s differs\nLinux:   %r\nWindows: %r" % (what, stream, a[:3000], b[:3000]))
        if not stdout:
            if same_files:
                self.same_files(what)
            return self.folders(lin.stdout, win.stdout)
        if same_files:
            self.same_files(what)
        return lin

    def same_files(self, what, ignore=()):
        a, b = tree(self.lin), tree(self.win)
        for name in ignore:
            a.pop(name, None)
            b.pop(name, None)
        check(sorted(a) == sorted(b), "%s: files differ: Linux %s, Windows %s" % (what, sorted(a), sorted(b)))
        for name in a:
            check(a[name] == b[name], "%s: %s differs (%d bytes on Linux, %d on Windows)" % (
                what, name, len(a[name]), len(b[name])))


def inputs(d):
    make(os.path.join(d, "a.wav"), 1.5)
    make(os.path.join(d, "b.wav"), 0.8, tone="pinknoise")
    make(os.path.join(d, "m8.wav"), 1.1, rate=22050, channels=1, bits=8, tone="sine 300")
    make(os.path.join(d, "f24.wav"), 0.6, rate=48000, channels=2, bits=24, tone="sine 1000")
    # A Japanese name, through UTF-16 on Windows.
    make(os.path.join(d, "音声テスト.wav"), 0.5, tone="sine 660")


FILES = ["a.wav", "b.wav", "m8.wav", "f24.wav", "音声テスト.wav"]


def case_info(d):
    p = Pair(d, inputs)
    p.both("info", *FILES)
    p.both("info", "--json", *FILES)
    p.both("info", "missing.wav", expect=1)


def case_peak(d):
    p = Pair(d, inputs)
    p.both("peak", *FILES)
    p.both("peak", "--json", "--skip-in", "0.25s", "--skip-out", "1000", *FILES)


def case_loudness(d):
    p = Pair(d, inputs)
    p.both("loudness", "-j", "1", *FILES)
    # The true peak's oversampling filter is built with the C library's
    # sin and cos, whose last bits differ on Windows: that one figure may
    # differ in its last digits, every other byte is the same.
    lin, win = p.both("loudness", "--json", "-j", "2", "--normalize-lufs", "-23", *FILES, stdout=False)
    a, b = ([json.loads(line) for line in out.splitlines()] for out in (lin, win))
    check(len(a) == len(b) == len(FILES), "%d and %d records" % (len(a), len(b)))
    for x, y in zip(a, b):
        tx, ty = x.pop("true_peak_dbtp"), y.pop("true_peak_dbtp")
        check(abs(tx - ty) < 1e-9, "%s: true peak %r and %r" % (x["file"], tx, ty))
        check(x == y, "records differ: %s and %s" % (x, y))


def case_save_edits(d):
    p = Pair(d, inputs)
    p.both("save", "-j", "1", "--level", "-3dB", "--fade-in", "1", "--fade-out", "1",
           "--skip-in", "0.1s", "--skip-out", "4410", *FILES)
    p.both("save", "-j", "2", "--json", "--normalize", "--smooth-fades", "a.wav", "m8.wav")
    p.both("save", "--output-dir", "out", "--level", "1500", "--trim-silence", *FILES)
    p.both("save", "--dry-run", "--level", "700", *FILES)


def case_export(d):
    p = Pair(d, inputs)
    p.both("export", "--skip-in", "0.2s", "--skip-out", "0.3s", "--level", "1200", "a.wav", "cut.wav")
    p.both("export", "m8.wav", "cut.wav", expect=1)
    p.both("export", "-f", "--fade-in", "1", "音声テスト.wav", "cut.wav")


def case_join(d):
    p = Pair(d, inputs)
    p.both("join", "-o", "all.wav", "a.wav", "b.wav", "音声テスト.wav")
    p.both("join", "-o", "mixed.wav", "a.wav", "m8.wav", expect=1)
    p.both("join", "-o", "a.wav", "a.wav", "b.wav", expect=1)


def csv_inputs(d):
    inputs(d)
    with open(os.path.join(d, "takes.csv"), "w", encoding="utf-8") as f:
        f.write("file,level,fade_in,fade_out,skip_in,skip_out\n")
        f.write("a.wav,800,1,,0.1s,\n")
        f.write("b.wav,,,1,,2000\n")
        f.write("音声テスト.wav,1300,,,,0.05s\n")
        f.write("m8.wav,,,,,\n")


def journal_without_times(text):
    """The journal's lines with the times of the files as written left out:
    the two runs write them at other moments."""
    lines = []
    for line in text.decode().splitlines():
        j = json.loads(line)

        def drop(o):
            if isinstance(o, dict):
                return {k: drop(v) for k, v in o.items() if k != "mtime_ns"}
            if isinstance(o, list):
                return [drop(v) for v in o]
            return o
        lines.append(drop(j))
    return lines


def case_apply_csv(d):
    p = Pair(d, csv_inputs)
    p.both("apply", "-j", "1", "--json", "takes.csv", same_files=False)
    journal = "takes.csv.applied.jsonl"
    p.same_files("apply", ignore=[journal])
    a = open(os.path.join(p.lin, journal), "rb").read()
    b = open(os.path.join(p.win, journal), "rb").read()
    check(journal_without_times(a) == journal_without_times(b), "journals differ:\n%s\n%s" % (a, b))
    # Again: every file is already applied.
    p.both("apply", "-j", "1", "takes.csv", same_files=False)
    p.same_files("apply again", ignore=[journal])


def identity(path):
    """The session's identity of a file, from docs/session.md (the format
    record found by a walk of the chunks up to "data")."""
    data = open(path, "rb").read()
    record = b""
    if data[:4] in (b"RIFF", b"RF64") and data[8:12] == b"WAVE":
        off = 12
        while off + 8 <= len(data):
            cid, size = data[off:off + 4], struct.unpack("<I", data[off + 4:off + 8])[0]
            if cid == b"data":
                break
            if cid == b"fmt ":
                record = data[off + 8:off + 8 + min(size, 65536)]
                break
            off += 8 + size + (size & 1)
    sha = hashlib.sha256()
    for part in (record, data[:65536], data[-65536:]):
        sha.update(struct.pack("<Q", len(part)) + part)
    return {"size": len(data), "mtime_ns": os.stat(path).st_mtime_ns, "sha256": sha.hexdigest()}


def session_inputs(d):
    inputs(d)
    files = []
    for i, name in enumerate(["a.wav", "b.wav", "音声テスト.wav"]):
        path = os.path.join(d, name)
        # Whole seconds: Windows keeps times in steps of 100 ns.
        t = (1767000000 + i) * 1000000000
        os.utime(path, ns=(t, t))
        files.append({"path": name, "identity": identity(path),
                      "edits": {"level": 700 + 100 * i, "fade_in": 1, "skip_in": 441 * i}})
    with open(os.path.join(d, "s.kadrune"), "w", encoding="utf-8") as f:
        json.dump({"format": "kadrune-session", "version": 1, "files": files}, f, ensure_ascii=False)
    # b.wav changes after the session was written: one sample byte.
    path = os.path.join(d, "b.wav")
    data = bytearray(open(path, "rb").read())
    data[100] ^= 0x55
    t = os.stat(path).st_mtime_ns
    open(path, "wb").write(bytes(data))
    os.utime(path, ns=(t, t))


def case_save_finds_its_file_changed(d):
    p = Pair(d, session_inputs)
    before = open(os.path.join(p.base, "b.wav"), "rb").read()
    lin = p.both("apply", "-j", "1", "s.kadrune", expect=1, same_files=False)
    check("変更されています".encode() in lin.stderr or b"changed since the session was written" in lin.stderr,
          lin.stderr.decode(errors="replace"))
    journal = "s.kadrune.applied.jsonl"
    p.same_files("apply", ignore=[journal])
    check(open(os.path.join(p.win, "b.wav"), "rb").read() == before, "the changed file was written")
    check(open(os.path.join(p.win, "a.wav"), "rb").read() != open(os.path.join(p.base, "a.wav"), "rb").read(),
          "the unchanged file was not applied")


def many_inputs(d):
    # Enough files that the first groups are through well before the last.
    for i in range(160):
        make(os.path.join(d, "t%03d.wav" % i), 2.0, tone="sine %d" % (200 + 5 * i))


def interrupt(cmd, cwd, done_list):
    """Starts cmd and sends SIGINT (Ctrl+C on Windows) once a file is done."""
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
    deadline = time.monotonic() + 240
    while time.monotonic() < deadline and proc.poll() is None:
        if os.path.exists(done_list) and os.path.getsize(done_list) > 0:
            break
        time.sleep(0.002)
    proc.send_signal(signal.SIGINT)
    out, err = proc.communicate(timeout=120)
    return proc.returncode, out, err


def case_ctrl_c_during_a_batch(d):
    p = Pair(d, many_inputs)
    names = sorted(n for n in os.listdir(p.base))
    # What each file becomes when the batch runs to its end.
    full = os.path.join(d, "full")
    shutil.copytree(p.base, full)
    edits = ["--level", "1200", "--fade-in", "1", "--smooth-fades"]
    r = run([LINUX, "save", "-q", *edits, *names], full)
    check(r.returncode == 0, r.stderr)
    check(all(open(os.path.join(full, n), "rb").read() != open(os.path.join(p.base, n), "rb").read() for n in names),
          "the edits leave a file as it was")
    results = {}
    for label, cmd, cwd in (("Linux", [LINUX], p.lin), ("Windows", windows([], p.win), p.win)):
        status, out, err = interrupt([*cmd, "save", "-j", "1", "-v", "--lang", "en", "--done-list", "done.txt",
                                      *edits, *names], cwd, os.path.join(cwd, "done.txt"))
        if label == "Windows" and status == 77 and out.startswith(b"skipped"):
            print(out.decode(errors="replace"))
            sys.exit(77)
        check(status == 130, "%s: exited %d, expected 130\n%s" % (label, status, err.decode(errors="replace")))
        text = err.decode()
        check(text.endswith("kadrune-cli: interrupted: SIGINT\n"), "%s: %s" % (label, text[-300:]))
        saved = re.findall(r"^saved: (.*)$", text, re.M)
        done = open(os.path.join(cwd, "done.txt"), encoding="utf-8").read().split()
        check(saved and saved == done, "%s: saved %s, done list %s" % (label, saved, done))
        for n in names:
            now = open(os.path.join(cwd, n), "rb").read()
            whole = open(os.path.join(full, n), "rb").read()
            orig = open(os.path.join(p.base, n), "rb").read()
            check(now == (whole if n in saved else orig),
                  "%s: %s is neither as saved nor as it was" % (label, n))
        left = [n for n in os.listdir(cwd) if n.endswith(".$$$")]
        check(not left, "%s: temporary files left: %s" % (label, left))
        summary = [line for line in text.splitlines() if "written" in line]
        check(len(summary) == 1, "%s: %s" % (label, text[-300:]))
        counts = [int(x) for x in re.findall(r"\d+", summary[0])]
        check(len(counts) == 4 and counts[0] == len(saved) and sum(counts) == len(names) and counts[3] > 0,
              "%s: %s for %d saved" % (label, summary[0], len(saved)))
        results[label] = re.sub(r"\d+", "N", summary[0])
    check(results["Linux"] == results["Windows"], "summaries differ: %s" % results)


def main():
    global LINUX, WINDOWS, WINE_RUN
    LINUX, WINDOWS, WINE_RUN, name = sys.argv[1:5]
    case = globals().get("case_" + name)
    if case is None:
        print("no such case: " + name)
        return 2
    with tempfile.TemporaryDirectory(prefix="kadrune-wine-") as d:
        case(d)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
