#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""kadrune-cli as a script uses it: no overwrite by accident, checked writes,
one JSON Lines form, English reasons, a dry run that tells the truth, habits
of the shell, and a man page that matches --help.

usage: scripting_e2e.py KADRUNE_CLI CASE [MAN_PAGE_SOURCE]
Files are made by sox and read back by python's wave; JSON is parsed by
python's json.
"""
import base64
import errno
import fcntl
import json
import os
import pty
import re
import struct
import subprocess
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
from e2e import check, make, read  # noqa: E402

NOT_WAVE = "Waveファイルと認識できませんでした"
SAVE_FAILED = "ファイルの保存に失敗しました"
# The common keys, in their order, before a command's own.
HEAD_OK = ["type", "file", "path", "ok"]
HEAD_FAILED = ["type", "file", "path", "ok", "error", "reason"]
ENV = dict(os.environ, LC_ALL="C.UTF-8", TERM="xterm")


def cli(*args, expect=0, **kw):
    kw.setdefault("env", ENV)
    return e2e.run(e2e.CLI, *args, expect=expect, **kw)


def lines_of(p):
    """The JSON Lines of a run: every line one object."""
    out = p.stdout.decode()
    check(out.endswith("\n") or out == "", "no newline at the end: %r" % out)
    return [json.loads(line) for line in out.splitlines()]


def frames(path):
    with wave.open(path, "rb") as w:
        return w.getnframes()


def write_float(path, samples):
    """A mono 8 kHz IEEE float WAV, written by hand (wave writes PCM only)."""
    data = struct.pack("<%df" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 3, 1, 8000, 8000 * 4, 4, 32)
    fact = struct.pack("<I", len(samples))
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact \
        + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def case_glob_join(d):
    names = [os.path.join(d, n) for n in ("a.wav", "b.wav", "c.wav")]
    for i, n in enumerate(names):
        make(n, 0.2 + 0.1 * i, rate=8000, channels=1)
    before = open(names[0], "rb").read()
    # What `kadrune-cli join *.wav` expands to: a.wav would be the output.
    p = cli("join", *names, expect=1)
    check(open(names[0], "rb").read() == before, "a source was overwritten")
    check(p.stderr.decode() == names[0] + ": " + SAVE_FAILED + ": exists; --force (-f) replaces it\n",
          repr(p.stderr.decode()))
    # The documented form writes every file named.
    out = os.path.join(d, "all.wav")
    cli("join", "-o", out, *names)
    check(frames(out) == sum(frames(n) for n in names), "join -o wrote %d frames" % frames(out))
    # The same again refuses, naming the file and the option; -f replaces.
    p = cli("join", "-o", out, *names, expect=1)
    check("--force" in p.stderr.decode() and out in p.stderr.decode(), repr(p.stderr.decode()))
    cli("join", "-f", "-o", out, names[1], names[2])
    check(frames(out) == frames(names[1]) + frames(names[2]), "-f did not replace")
    # The old positional form, under the same rule.
    cli("join", "--force", names[0], names[1], names[2])
    check(frames(names[0]) == frames(names[1]) + frames(names[2]), "positional -f join")
    # export alike.
    x = os.path.join(d, "x.wav")
    cli("export", names[1], x)
    p = cli("export", names[2], x, expect=1)
    check(p.stderr.decode() == x + ": " + SAVE_FAILED + ": exists; --force (-f) replaces it\n",
          repr(p.stderr.decode()))
    check(frames(x) == frames(names[1]), "a refused export wrote")
    cli("export", "-f", names[2], x)
    check(frames(x) == frames(names[2]), "export -f did not replace")


def case_write_errors(d):
    a = os.path.join(d, "a.wav")
    b = os.path.join(d, "b.wav")
    make(a, 0.3, rate=8000, channels=1)
    make(b, 0.3, rate=8000, channels=1)
    want = "kadrune-cli: write error: %s\n" % os.strerror(errno.ENOSPC)
    runs = [
        ["--help"],
        ["info", a],
        ["info", "--json", a],
        ["peak", a],
        ["peak", "--json", a, b],
        ["loudness", a],
        ["loudness", "--json", "-j", "2", a, b],
        ["save", "--dry-run", "--level", "500", a],
        ["save", "--json", "--level", "1000", a],
        ["export", "--json", a, os.path.join(d, "e.wav")],
        ["join", "--json", "-o", os.path.join(d, "j.wav"), a, b],
    ]
    for args in runs:
        with open("/dev/full", "wb") as full:
            p = subprocess.run([e2e.CLI, *args], stdout=full, stderr=subprocess.PIPE, env=ENV)
        check(p.returncode == 2, "%s > /dev/full exited %d" % (args, p.returncode))
        check(p.stderr.decode().endswith(want), "%s: %r" % (args, p.stderr.decode()))
    # Standard error full: its messages are lost, the status says so.
    for args, status in ((["info", os.path.join(d, "missing.wav")], 2), (["save", "--level", "900", a], 2),
                         (["info", a], 0)):
        with open("/dev/full", "wb") as full:
            p = subprocess.run([e2e.CLI, *args], stdout=subprocess.PIPE, stderr=full, env=ENV)
        check(p.returncode == status, "%s 2> /dev/full exited %d" % (args, p.returncode))


def case_every_failure_has_a_reason(d):
    a = os.path.join(d, "a.wav")
    b = os.path.join(d, "b.wav")
    make(a, 0.3)
    make(b, 0.3, channels=3)
    src = os.path.join(d, "src")
    os.mkdir(src)
    s = os.path.join(src, "s.wav")
    make(s, 0.2)
    missing = os.path.join(d, "missing.wav")
    locked = os.path.join(d, "locked.wav")
    make(locked, 0.2)
    cases = [
        (["join", "-o", os.path.join(d, "j.wav"), a, b], b,
         "設定の違うWAVEファイルが混じっています: b.wav: no channel matrix from 3 channels (0x7) to 2: only stereo to mono, mono to stereo and 5.1 to stereo"),
        (["join", "-f", "-o", a, a, a], a,
         "結合するファイルと同じファイルには保存できません: the output is one of the files being joined"),
        (["export", a, a], a, "元のファイルと同じファイルには保存できません: the output is the file being read"),
        (["save", "--output-dir", src, "--level", "10", s], s,
         "元のファイルと同じファイルには保存できません: the output folder holds the file itself"),
        (["info", missing], missing, NOT_WAVE + ": " + os.strerror(errno.ENOENT)),
        (["peak", d], d, NOT_WAVE + ": " + os.strerror(errno.EISDIR)),
        (["save", "--level", "500", locked], locked, SAVE_FAILED + ": " + locked + ": in use by another Kadrune job"),
    ]
    fd = os.open(locked, os.O_RDONLY)
    fcntl.flock(fd, fcntl.LOCK_SH)  # as another job reading it would
    try:
        for args, subject, message in cases:
            p = cli(*args, expect=1)
            first = p.stderr.decode().splitlines()[0]
            check(first == subject + ": " + message, "%s: %r" % (args[0], first))
            reason = first.rsplit(": ", 1)[1]
            check(reason.isascii() and reason, "%s: no English reason: %r" % (args[0], first))
    finally:
        os.close(fd)


def case_json_lines_everywhere(d):
    a = os.path.join(d, "a.wav")
    b = os.path.join(d, "b.wav")
    make(a, 0.5, rate=8000, channels=1)
    make(b, 0.5, rate=8000, channels=2)
    bad = os.path.join(d, "bad.wav")
    out = os.path.join(d, "outs")
    os.mkdir(out)
    runs = {
        "info": (["info", "--json", a, bad, b], 1, {"rate", "channels", "frames"}),
        "peak": (["peak", "--json", a, bad, b], 1, {"peak", "peak_dbfs", "level"}),
        "loudness": (["loudness", "--json", "-j", "2", a, bad, b], 1,
                     {"integrated_lufs", "range_lu", "sample_peak_dbfs", "true_peak_dbtp"}),
        "save": (["save", "--json", "--output-dir", out, a, bad, b], 1, {"action", "output", "dry_run"}),
        "dry": (["save", "--json", "-n", "--level", "500", a, bad, b], 1,
                {"action", "output", "dry_run", "peak", "peak_dbfs"}),
        "export": (["export", "--json", a, os.path.join(d, "e.wav")], 0, {"output"}),
        "join": (["join", "--json", "-o", os.path.join(d, "j.wav"), a, bad], 1, {"output"}),
    }
    for name, (args, status, own) in runs.items():
        p = cli(*args, expect=status)
        objs = lines_of(p)
        given = [f for f in args if f in (a, b, bad)]
        check([o["file"] for o in objs] == given, "%s: files %r" % (name, [o["file"] for o in objs]))
        for o in objs:
            keys = list(o)
            failed = o["file"] == bad
            head = HEAD_FAILED if failed or not o["ok"] else HEAD_OK
            check(keys[:len(head)] == head and o["type"] == "file", "%s: keys %r" % (name, keys))
            check(o["path"] == os.path.abspath(o["file"]), "%s: path %r" % (name, o))
            if failed:
                check(o["ok"] is False and o["error"] == NOT_WAVE and o["reason"] == os.strerror(errno.ENOENT),
                      "%s: %r" % (name, o))
            elif name != "join":  # the join of a bad file fails for all its inputs
                check(o["ok"] is True and own <= set(o), "%s: %r" % (name, o))
    # One unit for peaks: the fraction of full scale, from the samples.
    with wave.open(a, "rb") as w:
        raw = w.readframes(w.getnframes())
    pk = max(abs(int.from_bytes(raw[i:i + 2], "little", signed=True)) for i in range(0, len(raw), 2))
    o = lines_of(cli("peak", "--json", a))[0]
    check(abs(o["peak"] - pk / 32768) < 1e-12, "peak %r vs %r" % (o["peak"], pk / 32768))
    # A float file: the same fraction in peak --json and in the dry run.
    f = os.path.join(d, "f.wav")
    write_float(f, [0.25, -2.0, 1.5, 0.0] * 100)
    one = lines_of(cli("peak", "--json", f))[0]["peak"]
    dry = lines_of(cli("save", "--json", "-n", "--level", "1000", "--fade-in", "0", f))[0]["peak"]
    check(abs(one - 2.0) < 1e-6 and abs(dry - one) < 1e-6, "float peaks %r, %r" % (one, dry))


def case_odd_names(d):
    names = ["new\nline.wav", "tab\t.wav", b"bad\xff\xfe.wav", "-dash.wav"]
    paths = []
    for n in names:
        raw = n if isinstance(n, bytes) else n.encode()
        p = os.path.join(os.fsencode(d), raw)
        make(os.fsdecode(p), 0.2, rate=8000, channels=1)
        paths.append(p)
    rel = [os.path.basename(p) for p in paths]
    p = subprocess.run([os.fsencode(e2e.CLI), b"info", b"--json", b"--", *rel], cwd=d, capture_output=True, env=ENV)
    check(p.returncode == 0, "info: %r" % p.stderr)
    objs = [json.loads(line) for line in p.stdout.decode().splitlines()]
    check(len(objs) == len(rel), "one line per file: %r" % p.stdout)
    for o, raw, full in zip(objs, rel, paths):
        if "file_base64" in o:
            check(base64.b64decode(o["file_base64"]) == raw, "file bytes of %r" % raw)
            check(base64.b64decode(o["path_base64"]) == full, "path bytes of %r" % raw)
            check("\ufffd" in o["file"], repr(o))
        else:
            check(o["file"].encode() == raw and o["path"].encode() == full, repr(o))
    check(["file_base64" in o for o in objs] == [False, False, True, False], "only the bad name in base64")
    # -0: each name ends with a NUL, tabs and newlines in names survive.
    p = subprocess.run([os.fsencode(e2e.CLI), b"peak", b"-0", b"--", *rel], cwd=d, capture_output=True, env=ENV)
    check(p.returncode == 0, "peak -0: %r" % p.stderr)
    records = p.stdout.split(b"\0")
    check(records[-1] == b"", "the output ends with a NUL")
    got = [r.split(b"\t", 2)[2] for r in records[:-1]]
    check(got == rel, "names of peak -0: %r" % got)
    p = subprocess.run([os.fsencode(e2e.CLI), b"loudness", b"-0", b"-q", b"--", *rel], cwd=d, capture_output=True,
                       env=ENV)
    check(p.returncode == 0, "loudness -0: %r" % p.stderr)
    # Five columns, then the name (which may hold a tab), then its NUL.
    records = p.stdout.split(b"\0")
    check(records[-1] == b"", "the output ends with a NUL")
    got = [r.split(b"\t", 5)[5] for r in records[:-1]]
    check(got == rel, "names of loudness -0: %r" % got)
    # A leading dash without "--" is an option: a usage error of one line.
    p = subprocess.run([e2e.CLI, "info", "-dash.wav"], cwd=d, capture_output=True,
                       env=dict(ENV, KADRUNE_LANG="en"))
    check(p.returncode == 2, "a dash name without --")
    check(p.stderr.decode() == "kadrune-cli: -d: unknown option\nTry 'kadrune-cli info --help' for more information.\n",
          repr(p.stderr.decode()))


def outcome(o):
    return (o["file"], o["ok"], o.get("error"), o.get("reason"), o["action"], o["output"])


def case_dry_run_matches_real_run(d):
    src = os.path.join(d, "src")
    dst = os.path.join(d, "dst")
    os.mkdir(src)
    os.mkdir(dst)
    names = ["a.wav", "b.wav", "locked.wav", "readonly.wav", "short.wav"]
    for n in names:
        # short.wav: the trim leaves nothing of it.
        make(os.path.join(src, n), 0.4 if n == "short.wav" else 0.5, rate=8000, channels=1)
    files = [os.path.join(src, n) for n in names] + [os.path.join(src, "missing.wav")]
    # A target that may not be replaced, and a source that another job holds.
    ro = os.path.join(dst, "readonly.wav")
    make(ro, 0.1, rate=8000, channels=1)
    os.chmod(ro, 0o444)
    fd = os.open(os.path.join(src, "locked.wav"), os.O_RDONLY)
    fcntl.flock(fd, fcntl.LOCK_EX)
    try:
        for where in (["--output-dir", dst], ["--output-dir", src], []):
            args = ["save", "--json", "--skip-in", "0.45s", "--level", "700", *where]
            dry = cli(*args, "-n", *files, expect=1)
            real = cli(*args, *files, expect=1)
            dl, rl = lines_of(dry), lines_of(real)
            check([outcome(o) for o in dl] == [outcome(o) for o in rl],
                  "%s\ndry:  %r\nreal: %r" % (where, [outcome(o) for o in dl], [outcome(o) for o in rl]))
            # The same messages; workers may print them in another order.
            check(sorted(dry.stderr.decode().splitlines()[:-1]) == sorted(real.stderr.decode().splitlines()[:-1]),
                  "%s: messages\n%s\n%s" % (where, dry.stderr.decode(), real.stderr.decode()))
            if src not in where:
                check(any(not o["ok"] for o in dl) and any(o["ok"] for o in dl), "%s: a mixed case" % where)
    finally:
        os.close(fd)
    # A missing --output-dir: the dry run makes nothing and predicts the write.
    new = os.path.join(d, "new", "sub")
    o = lines_of(cli("save", "--json", "-n", "--output-dir", new, files[0]))[0]
    check(o["ok"] and o["action"] == "write" and not os.path.exists(os.path.join(d, "new")), repr(o))
    cli("save", "--output-dir", new, files[0])
    check(os.path.isfile(os.path.join(new, "a.wav")), "the real run made the folder")


def case_habits(d):
    a = os.path.join(d, "a.wav")
    make(a, 0.5, rate=8000, channels=1)
    # Bundled short options.
    p = cli("save", "-qn", "--level", "500", a)
    check(p.stderr == b"" and p.stdout.decode().startswith("write\t"), repr(p))
    # dB: the nearest thousandth of 10^(dB/20).
    for db in ("-3dB", "+2.5dB", "-20dB"):
        thousandths = round(1000 * 10 ** (float(db[:-2]) / 20))
        check(cli("peak", "--level", db, a).stdout == cli("peak", "--level", str(thousandths), a).stdout,
              db)
        check(cli("save", "-n", "--level=" + db, a).stdout ==
              cli("save", "-n", "--level=%d" % thousandths, a).stdout, db)
    # A usage error: one line and where to read more.
    for args, sub in ((["peak", "--bogus", a], " peak"), (["save"], " save"), (["frobnicate"], ""),
                      (["loudness", "-j"], " loudness")):
        p = cli("--lang", "en", *args, expect=2)
        lines = p.stderr.decode().splitlines()
        check(len(lines) == 2 and lines[0].startswith("kadrune-cli: ")
              and lines[1] == "Try 'kadrune-cli%s --help' for more information." % sub, repr(lines))
        check(p.stdout == b"", "usage on stdout")
    # No escape sequence for a dumb terminal; the bar for a real one.
    for term, escapes in (("dumb", False), ("xterm", True)):
        master, slave = pty.openpty()
        proc = subprocess.Popen([e2e.CLI, "loudness", a], stdout=subprocess.PIPE, stderr=slave,
                                env=dict(ENV, TERM=term))
        os.close(slave)
        err = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            err += chunk
        os.close(master)
        check(proc.wait() == 0, "loudness on a terminal")
        proc.stdout.close()
        check((b"\x1b" in err) == escapes, "TERM=%s: %r" % (term, err[:80]))


def options_of(text, pattern):
    return set(re.findall(pattern, text))


def case_help_matches_man(d, man_source):
    man = open(man_source, encoding="utf-8").read()
    usage = cli("--help").stdout.decode()
    commands = re.findall(r"^  ([a-z]+) ", usage.split("commands:\n", 1)[1].split("\n\n")[0], re.M)
    check(len(commands) >= 7, "commands in --help: %r" % commands)
    # Commands: each of --help has its entry under COMMANDS, and back.
    section = man.split(".SH COMMANDS", 1)[1].split(".SH ", 1)[0]
    man_commands = re.findall(r"^\.BI \"?([a-z]+)", section, re.M)
    check(sorted(man_commands) == sorted(commands), "commands: help %r, man %r" % (commands, man_commands))
    # Options: those --help defines (lines "  -x, --name ..."), those the man
    # page defines (the tag line after each .TP).
    helped = set()
    for c in commands:
        text = cli(c, "--help").stdout.decode()
        for line in text.splitlines():
            m = re.match(r"^  (-\w)?(?:, )?(--[a-z][a-z-]*)?", line)
            if m and (m.group(1) or m.group(2)):
                helped |= {g for g in m.groups() if g}
    helped |= {"--version", "-V", "--help", "-h"}
    defined = set()
    for tag in re.findall(r"^\.TP\n(.*)$", man, re.M):
        tag = re.sub(r"\\f[BIRP]", " ", tag.replace("\\-", "-"))
        if re.match(r"^\.B[IR]? +\"?-", tag):
            defined |= set(re.findall(r"(?<![\w-])(--?[A-Za-z0-9][a-z-]*)", tag))
    defined.discard("--")
    check(helped - defined == set(), "in --help, not in the man page: %s" % sorted(helped - defined))
    check(defined - helped == set(), "in the man page, not in --help: %s" % sorted(defined - helped))
    check(re.match(r'^(?:\'\\" t\n)?\.TH \S+ 1 \d{4}-\d\d-\d\d ', man), "the man page has no date")


def main():
    e2e.CLI = os.path.abspath(sys.argv[1])
    case = globals()["case_" + sys.argv[2]]
    import tempfile
    with tempfile.TemporaryDirectory(prefix="kadrune-script-") as d:
        if sys.argv[2] == "help_matches_man":
            case(d, sys.argv[3])
        else:
            case(d)
    print("ok")


if __name__ == "__main__":
    main()
