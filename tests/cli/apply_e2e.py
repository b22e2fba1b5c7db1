#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""End-to-end checks of `kadrune-cli apply`: sessions and CSVs written here,
identities worked out here from their documented rule, results read back with
python's wave module against a reference rendering written here.

usage: apply_e2e.py KADRUNE_CLI CASE
"""
import hashlib
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import wave

CLI = None


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def cli(*args, expect=0, stdin=None):
    p = subprocess.run([CLI] + list(args), input=stdin, capture_output=True)
    if expect is not None:
        check(p.returncode == expect, "%s -> %d, not %d\n%s%s" % (
            args, p.returncode, expect, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")))
    return p


def make(path, frames, seed, rate=8000):
    """A mono 16-bit file of a deterministic pattern that reaches both rails."""
    samples = [((i * 977 + seed * 131) % 65536) - 32768 for i in range(frames)]
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % frames, *samples))
    return samples


def samples_of(path):
    with wave.open(path, "rb") as w:
        check(w.getsampwidth() == 2 and w.getnchannels() == 1, path)
        data = w.readframes(w.getnframes())
    return list(struct.unpack("<%dh" % (len(data) // 2), data))


def level(v, lev):
    q = abs(v) * lev // 1000
    q = -q if v < 0 else q
    return max(-32768, min(32767, q))


def reference(samples, lev, skip_in, skip_out):
    """One application: the frames between the trims, each at the level."""
    kept = samples[skip_in:len(samples) - skip_out]
    return [level(v, lev) for v in kept]


def identity(path):
    """size, mtime and the hash rule of docs/session.md, done independently."""
    with open(path, "rb") as f:
        data = f.read()
    fmt = b""
    if len(data) >= 12 and data[0:4] in (b"RIFF", b"RF64") and data[8:12] == b"WAVE":
        off = 12
        while off + 8 <= len(data):
            cid, size = data[off:off + 4], struct.unpack("<I", data[off + 4:off + 8])[0]
            if cid == b"data":
                break
            if cid == b"fmt ":
                fmt = data[off + 8:off + 8 + min(size, 65536)]
                break
            off += 8 + size + (size & 1)
    end = min(len(data), 65536)
    h = hashlib.sha256()
    for part in (fmt, data[:end], data[len(data) - end:]):
        h.update(struct.pack("<Q", len(part)))
        h.update(part)
    st = os.stat(path)
    return {"size": st.st_size, "mtime_ns": st.st_mtime_ns, "sha256": h.hexdigest()}


def write_session(path, entries):
    """entries: (file path as stored, edits dict)."""
    base = os.path.dirname(os.path.abspath(path))
    files = []
    for name, edits in entries:
        full = name if os.path.isabs(name) else os.path.join(base, name)
        files.append({"path": name, "identity": identity(full), "edits": edits})
    with open(path, "w") as f:
        json.dump({"format": "kadrune-session", "version": 1, "files": files}, f)


def journal_lines(session):
    d = os.path.dirname(os.path.abspath(session))
    out = []
    for name in sorted(os.listdir(d)):
        if name.startswith(os.path.basename(session) + ".applied") and name.endswith(".jsonl"):
            with open(os.path.join(d, name)) as f:
                for l in f:
                    try:
                        out.append((name, json.loads(l)))
                    except ValueError:
                        pass  # torn: the reader skips it too
    return out


def case_apply_per_file(d):
    os.mkdir(os.path.join(d, "takes"))
    outside = tempfile.mkdtemp(prefix="kadrune-outside-")
    try:
        plan = [("takes/a.wav", 1500, 0, 0), ("takes/b.wav", 500, 100, 0), ("c d.wav", 1000, 0, 250),
                (os.path.join(outside, "e.wav"), 250, 10, 20), ("takes/f.wav", 1000, 0, 0)]
        originals = {}
        entries = []
        for n, (name, lev, si, so) in enumerate(plan):
            full = name if os.path.isabs(name) else os.path.join(d, name)
            originals[name] = make(full, 3000 + n, n)
            entries.append((name, {"level": lev, "fade_in": 0, "fade_out": 0, "skip_in": si, "skip_out": so,
                                   "smooth_fades": False}))
        session = os.path.join(d, "s.kadrune")
        write_session(session, entries)
        p = cli("apply", session, "--json", "-j", "2")
        rows = [json.loads(l) for l in p.stdout.decode().splitlines()]
        check([r["file"] for r in rows] == [name for name, *_ in plan], rows)
        check([list(r)[:4] for r in rows] == [["type", "file", "path", "ok"]] * 5, rows)
        check(all(r["type"] == "file" for r in rows), rows)
        check([r["action"] for r in rows] == ["applied"] * 4 + ["unchanged"], rows)
        for name, lev, si, so in plan:
            full = name if os.path.isabs(name) else os.path.join(d, name)
            check(samples_of(full) == reference(originals[name], lev, si, so), name)
        # Into a folder: the sources stay, each output has its own edits.
        out = os.path.join(d, "out")
        os.mkdir(out)
        session2 = os.path.join(d, "t.kadrune")
        make(os.path.join(d, "g.wav"), 2000, 9)
        write_session(session2, [("g.wav", {"level": 2000, "skip_in": 5})])
        before = open(os.path.join(d, "g.wav"), "rb").read()
        p = cli("apply", session2, "--output-dir", out)
        check(open(os.path.join(d, "g.wav"), "rb").read() == before, "source kept")
        check(samples_of(os.path.join(out, "g.wav")) == reference(samples_of(os.path.join(d, "g.wav")), 2000, 5, 0),
              "output")
        # A dry run writes nothing, not even a journal.
        session3 = os.path.join(d, "u.kadrune")
        write_session(session3, [("g.wav", {"level": 700})])
        p = cli("apply", session3, "--dry-run")
        check(p.stdout.decode() == "would apply\t%s\n" % os.path.join(d, "g.wav"), p.stdout)
        check(not os.path.exists(session3 + ".applied.jsonl"), "dry run journal")
        check(open(os.path.join(d, "g.wav"), "rb").read() == before, "dry run wrote")
    finally:
        shutil.rmtree(outside)


def case_csv_input(d):
    a = make(os.path.join(d, "a.wav"), 8000, 1)
    b = make(os.path.join(d, "b, \"quoted\".wav"), 8000, 2)
    c = make(os.path.join(d, "c.wav"), 8000, 3)
    csv = os.path.join(d, "edits.csv")
    with open(csv, "w", newline="") as f:
        # skip_in 0.25s of 8000 Hz mono 16-bit: 2000 frames; skip_out in bytes.
        f.write("\ufefffile,level,fade_in,fade_out,skip_in,skip_out\r\n"
                "a.wav,1200,,,0.25s,200\r\n"
                "\"b, \"\"quoted\"\".wav\",800,,,,\r\n"
                "c.wav,,,,,\r\n")
    p = cli("apply", csv, "--json")
    rows = [json.loads(l) for l in p.stdout.decode().splitlines()]
    check([r["action"] for r in rows] == ["applied", "applied", "unchanged"], rows)
    check(samples_of(os.path.join(d, "a.wav")) == reference(a, 1200, 2000, 100), "a")
    check(samples_of(os.path.join(d, "b, \"quoted\".wav")) == reference(b, 800, 0, 0), "b")
    check(samples_of(os.path.join(d, "c.wav")) == c, "c")
    # Once: the re-run changes nothing.
    p = cli("apply", csv, "--json")
    check([json.loads(l)["action"] for l in p.stdout.decode().splitlines()] == ["already applied"] * 3, p.stdout)
    check(samples_of(os.path.join(d, "a.wav")) == reference(a, 1200, 2000, 100), "a again")
    with open(os.path.join(d, "bad.csv"), "w") as f:
        f.write("file,level,fade_in,fade_out,skip_in,skip_out\na.wav,99999999,,,,\n")
    p = cli("apply", os.path.join(d, "bad.csv"), expect=1)
    check(b"line 2: level" in p.stderr, p.stderr)


def case_journal_exactly_once(d):
    names = ["a.wav", "b.wav", "c.wav"]
    orig = {n: make(os.path.join(d, n), 4000, i) for i, n in enumerate(names)}
    session = os.path.join(d, "s.kadrune")
    write_session(session, [(n, {"level": 600, "skip_in": 3}) for n in names])
    # Changed by someone else before the first run.
    with open(os.path.join(d, "c.wav"), "r+b") as f:
        f.seek(-2, 2)
        f.write(b"\x01\x02")
    p = cli("apply", session, expect=1)
    check(b"c.wav: changed since the session was written: content differs" in p.stderr, p.stderr)
    p = cli("apply", session, "--json", expect=1)
    rows = [json.loads(l) for l in p.stdout.decode().splitlines()]
    check([r["action"] for r in rows] == ["already applied", "already applied", "refused"], rows)
    check(rows[2]["ok"] is False and rows[2]["error"] == "changed since the session was written", rows)
    for n in names[:2]:
        check(samples_of(os.path.join(d, n)) == reference(orig[n], 600, 3, 0), n)
    done = [r for _, r in journal_lines(session) if r["state"] == "done"]
    check(sorted(r["file"] for r in done) == ["a.wav", "b.wav"], done)
    for r in done:
        check(r["identity"] == identity(os.path.join(d, r["file"])), r)
    # Killed between b's rename and its note: the journal has its begin only.
    jpath = session + ".applied.jsonl"
    with open(jpath) as f:
        lines = f.readlines()
    with open(jpath, "w") as f:
        f.writelines(l for l in lines if not (json.loads(l)["file"] == "b.wav" and json.loads(l)["state"] == "done"))
        f.write('{"file": "a.wav", "state": "do')  # a torn last line
    p = cli("apply", session, "--json", os.path.join(d, "b.wav"))
    check([(json.loads(l)["file"], json.loads(l)["action"]) for l in p.stdout.decode().splitlines()] ==
          [("b.wav", "already applied")], p.stdout)
    check(samples_of(os.path.join(d, "b.wav")) == reference(orig["b.wav"], 600, 3, 0), "b once")
    check([r["identity"] for _, r in journal_lines(session) if r["file"] == "b.wav" and r["state"] == "done"] ==
          [identity(os.path.join(d, "b.wav"))], "b noted again")
    # Changed after it was applied: refused too, never applied again.
    make(os.path.join(d, "a.wav"), 4000, 0)
    p = cli("apply", session, expect=1)
    check(b"a.wav: changed since the session was written: changed since it was applied" in p.stderr, p.stderr)
    check(samples_of(os.path.join(d, "a.wav")) == orig["a.wav"], "a left alone")
    # The same session name written again, listing b as it is now: new edits, applied.
    once = samples_of(os.path.join(d, "b.wav"))
    write_session(session, [("b.wav", {"level": 2000})])
    p = cli("apply", session, "--json")
    check([json.loads(l)["action"] for l in p.stdout.decode().splitlines()] == ["applied"], p.stdout)
    check(samples_of(os.path.join(d, "b.wav")) == reference(once, 2000, 0, 0), "b with the new edits")
    p = cli("apply", session, "--json")
    check([json.loads(l)["action"] for l in p.stdout.decode().splitlines()] == ["already applied"], p.stdout)


def case_shards_partition(d):
    n = 23
    orig = {}
    for i in range(n):
        orig["f%02d.wav" % i] = make(os.path.join(d, "f%02d.wav" % i), 500, i)
    session = os.path.join(d, "s.kadrune")
    write_session(session, [("f%02d.wav" % i, {"level": 700 + i}) for i in range(n)])
    for k in range(4):
        cli("apply", session, "--shard", "%d/4" % k, "-q")
    seen = {}
    for name, r in journal_lines(session):
        if r["state"] == "done":
            check(r["file"] not in seen, "twice: %s" % r["file"])
            seen[r["file"]] = name
    check(len(seen) == n, seen)
    for i in range(n):
        f = "f%02d.wav" % i
        check(seen[f] == "s.kadrune.applied.%d-of-4.jsonl" % (i % 4), (f, seen[f]))
        check(samples_of(os.path.join(d, f)) == reference(orig[f], 700 + i, 0, 0), f)
    # A second run of all of it, unsharded, finds everything done.
    p = cli("apply", session, "--json")
    check({json.loads(l)["action"] for l in p.stdout.decode().splitlines()} == {"already applied"}, p.stdout)
    p = cli("apply", session, "--shard", "4/4", expect=2)


def case_files_from_odd_names(d):
    odd = ["-dash.wav", "sp ace.wav", "new\nline.wav", "tab\t.wav", "caf\u00e9.wav"]
    orig = {n: make(os.path.join(d, n), 1000, i) for i, n in enumerate(odd)}
    os.chdir(d)
    # info, one name a line (the newline name cannot be given that way).
    plain = [n for n in odd if "\n" not in n]
    p = cli("info", "--files-from", "-", stdin="".join(n + "\n" for n in plain).encode())
    check(len(p.stdout.decode().splitlines()) == len(plain), p.stdout)
    # NUL-separated from a file, for every name.
    lst = os.path.join(d, "list")
    with open(lst, "wb") as f:
        f.write(b"".join(n.encode() + b"\0" for n in odd))
    p = cli("peak", "--json", "-0", "--files-from", lst)
    check([json.loads(l)["file"] for l in p.stdout.decode().splitlines()] == odd, p.stdout)
    # apply: names after the session limit the run to those files.
    session = os.path.join(d, "s.kadrune")
    write_session(session, [(n, {"level": 900}) for n in odd])
    p = cli("apply", session, "--json", "-0", "--files-from", "-",
            stdin=("new\nline.wav\0./-dash.wav\0").encode())
    rows = [json.loads(l) for l in p.stdout.decode().splitlines()]
    check(sorted(r["file"] for r in rows) == ["-dash.wav", "new\nline.wav"], rows)
    for n in odd:
        want = reference(orig[n], 900, 0, 0) if n in ("-dash.wav", "new\nline.wav") else orig[n]
        check(samples_of(os.path.join(d, n)) == want, n)
    p = cli("apply", session, "nowhere.wav", expect=1)
    check(b"nowhere.wav: not in the session" in p.stderr, p.stderr)


def case_parallel_kill9(d):
    """GNU parallel runs 4 shards over 400 files; one is killed with -9 once
    its first results are out, and run again."""
    n, killed_shard = 400, 2
    orig, plan = {}, {}
    for i in range(n):
        name = "f%03d.wav" % i
        # The killed shard's files are longer, so that the kill lands while
        # it still has files to do, however fast its first ones went.
        orig[name] = make(os.path.join(d, name), 30000 if i % 4 == killed_shard else 3000, i)
        # Twice would show: the trims would cut twice, the level apply twice.
        plan[name] = (500 + (i % 9) * 100 + 50, 1 + i % 5, i % 3)
    session = os.path.join(d, "s.kadrune")
    write_session(session, [(f, {"level": l, "skip_in": si, "skip_out": so}) for f, (l, si, so) in plan.items()])
    cmd = ["parallel", "--line-buffer", "--tag", "-j4",
           "sh -c 'echo pid $$; exec \"$0\" apply \"$1\" --shard {}/4 -j1 --json' " + CLI + " " + session,
           ":::", "0", "1", "2", "3"]
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    pid, killed, results = None, False, []
    for raw in proc.stdout:
        shard, _, rest = raw.decode().rstrip("\n").partition("\t")
        if rest.startswith("pid "):
            if shard == str(killed_shard):
                pid = int(rest[4:])
            continue
        results.append((shard, json.loads(rest)))
        if shard == str(killed_shard) and not killed:
            check(pid is not None, "no pid")
            os.kill(pid, signal.SIGKILL)
            killed = True
    proc.wait()
    check(killed and proc.returncode == 1, "parallel: %d, killed %s, %s" % (proc.returncode, killed, proc.stderr.read()))
    first = [r for s, r in results if s == str(killed_shard)]
    check(0 < len(first) < n // 4, "the killed shard reported %d files" % len(first))
    # The same shard again, through parallel.
    p = subprocess.run(["parallel", "--tag", CLI + " apply " + session + " --shard {}/4 -j1 --json", ":::",
                        str(killed_shard)], capture_output=True)
    check(p.returncode == 0, p.stdout.decode() + p.stderr.decode())
    again = [json.loads(l.partition("\t")[2]) for l in p.stdout.decode().splitlines()]
    check(len(again) == n // 4 and all(r["ok"] for r in again), again)
    done_first = {r["file"] for r in first}
    for r in again:
        if r["file"] in done_first:
            check(r["action"] == "already applied", r)
    check(any(r["action"] == "applied" for r in again), "nothing was left for the re-run")
    # Every file edited exactly once, and journaled once.
    for f, (l, si, so) in plan.items():
        check(samples_of(os.path.join(d, f)) == reference(orig[f], l, si, so), f)
    done = {}
    for name, r in journal_lines(session):
        if r["state"] == "done":
            check(r["file"] not in done, "journaled twice: %s" % r["file"])
            done[r["file"]] = name
    check(len(done) == n, len(done))
    check(not [x for x in os.listdir(d) if x.endswith(".$$$")], "stray temporary files")


def case_interrupt_rerun(d):
    """SIGINT once the first results are out: the run stops with the signal's
    status, and a second run finishes the rest, each file once."""
    n = 150
    orig, plan = {}, {}
    for i in range(n):
        name = "f%03d.wav" % i
        orig[name] = make(os.path.join(d, name), 2000, i)
        plan[name] = (600 + i % 4 * 100, 2 + i % 3)
    session = os.path.join(d, "s.kadrune")
    write_session(session, [(f, {"level": l, "skip_in": si}) for f, (l, si) in plan.items()])
    proc = subprocess.Popen([CLI, "apply", session, "-j1", "--json"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = []
    for raw in proc.stdout:
        if not first:
            proc.send_signal(signal.SIGINT)
        first.append(json.loads(raw))
    err = proc.stderr.read()
    check(proc.wait() == 130, "status %d: %s" % (proc.returncode, err))
    check(err.count(b"interrupted") == 1 and b"SIGINT" in err, err)
    # The last line is the summary; it names the files applied.
    summary = first.pop()
    check(summary.get("summary") is True and summary["interrupted"] == "SIGINT", summary)
    check(0 < len(first) < n and all(r["ok"] for r in first), first)
    check(summary["saved"] == [r["file"] for r in first if r["action"] == "applied"], summary)
    p = cli("apply", session, "--json")
    again = [json.loads(l) for l in p.stdout.decode().splitlines()]
    done_first = {r["file"] for r in first}
    check(len(again) == n, len(again))
    for r in again:
        check(r["action"] == ("already applied" if r["file"] in done_first else "applied"), r)
    for f, (l, si) in plan.items():
        check(samples_of(os.path.join(d, f)) == reference(orig[f], l, si, 0), f)


def main():
    global CLI
    CLI = os.path.abspath(sys.argv[1])
    case = globals()["case_" + sys.argv[2]]
    with tempfile.TemporaryDirectory(prefix="kadrune-apply-") as d:
        case(d)
    print("ok")


if __name__ == "__main__":
    main()
