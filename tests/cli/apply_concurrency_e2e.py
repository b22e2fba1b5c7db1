#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Two runs of `kadrune-cli apply` over one session or CSV, on real
processes: whole runs and shards of different counts, at once, or the second
killed with -9 and run again. Every file must end as the reference worked
out here says: applied once where a run covered it, original elsewhere;
never twice, never gone.

usage: apply_concurrency_e2e.py KADRUNE_CLI CASE [MOUNT_HELPER]
CASE: table_session, table_csv, hold_between_read_and_lock,
      table_bindfs (two bindfs mounts of one folder; skipped without /dev/fuse)
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import apply_e2e as base  # noqa: E402
from apply_e2e import check, make, reference, samples_of  # noqa: E402

N = 400
SKIP = 77
PAIRS = [("whole", "whole"), ("whole", "0/2"), ("0/2", "1/3"), ("1/3", "1/3")]


def covered(shard, i):
    if shard == "whole":
        return True
    k, n = map(int, shard.split("/"))
    return i % n == k


def plan_of(i):
    # Twice would show: the level twice, the trims cut twice.
    return (400 + (i % 7) * 100, 1 + i % 4, i % 3)


def prepare(d, kind, n=N):
    names = ["f%03d.wav" % i for i in range(n)]
    orig = {n: make(os.path.join(d, n), 1500, i) for i, n in enumerate(names)}
    if kind == "session":
        path = os.path.join(d, "s.kadrune")
        base.write_session(path, [(n, {"level": plan_of(i)[0], "skip_in": plan_of(i)[1],
                                       "skip_out": plan_of(i)[2]}) for i, n in enumerate(names)])
    else:
        # 8000 Hz mono 16-bit: a frame is 2 bytes, the CSV's trims are bytes.
        path = os.path.join(d, "s.csv")
        with open(path, "w") as f:
            f.write("file,level,fade_in,fade_out,skip_in,skip_out\n")
            for i, n in enumerate(names):
                lev, si, so = plan_of(i)
                f.write("%s,%d,,,%d,%d\n" % (n, lev, 2 * si, 2 * so))
    return names, orig, path


def args_for(shard, session):
    a = ["apply", session, "--json", "-j", "2"]
    if shard != "whole":
        a += ["--shard", shard]
    return a


def rows_of(out):
    return [json.loads(l) for l in out.decode().splitlines() if l.strip()]


def check_files(d, names, orig, covering, where, litter_ok=False):
    for i, n in enumerate(names):
        p = os.path.join(d, n)
        check(os.path.exists(p), "%s: %s is gone" % (where, n))
        lev, si, so = plan_of(i)
        want = reference(orig[n], lev, si, so) if covering(i) else orig[n]
        got = samples_of(p)
        check(got == want, "%s: %s is %s" % (where, n, "original" if got == orig[n] else
                                              "not applied once" if covering(i) else "touched"))
    left = [x for x in os.listdir(d) if x.endswith(".$$$") or ".kadrune-claim" in x]
    # A killed run's temporary file may stand until its file is next
    # locked; the last whole run locks them all.
    check(litter_ok or not left, "%s: left behind: %s" % (where, left))


def journal_dump(d, name):
    out = []
    for j in sorted(os.listdir(d)):
        if ".applied" in j and j.endswith(".jsonl"):
            try:
                with open(os.path.join(d, j)) as f:
                    out += [j + " " + l.strip() for l in f if '"%s"' % name in l]
            except OSError:
                pass
    return "\n".join(out)


def check_rows(rows, where, d=None):
    for r in rows:
        if r.get("summary"):
            continue
        check(r["ok"] or r["action"] == "refused", "%s: %s\n%s" % (where, r, d and journal_dump(d, r["file"])))
        check(r["action"] in ("applied", "already applied", "refused"), "%s: %s" % (where, r))


def one_round(d, kind, first, second, killed, run_dirs=None):
    """run_dirs: the folders each run sees the files in (two mounts), else d."""
    # Through FUSE with its caches off a file costs many round trips: fewer
    # files there, still several runs of files a worker.
    names, orig, session = prepare(d, kind, N if not run_dirs else N // 3)
    sessions = [session, session]
    if run_dirs:
        sessions = [os.path.join(x, os.path.basename(session)) for x in run_dirs]
    where = "%s %s+%s %s" % (kind, first, second, "kill -9 + rerun" if killed else "at once")
    a = subprocess.Popen([base.CLI] + args_for(first, sessions[0]), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    b = subprocess.Popen([base.CLI] + args_for(second, sessions[1]), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if killed:
        # Killed once its first result is out, so that it dies among its files.
        line = b.stdout.readline()
        os.kill(b.pid, signal.SIGKILL)
        b.wait()
        check(line, "%s: the second run printed nothing before its kill" % where)
    out_a, err_a = a.communicate()
    check_rows(rows_of(out_a), where, d)
    check(a.returncode == 0, "%s: first run -> %d\n%s%s" % (where, a.returncode, err_a.decode(errors="replace"), [r for r in rows_of(out_a) if not r.get("ok", True)]))
    check_rows(rows_of(out_a), where, d)
    if killed:
        b = subprocess.run([base.CLI] + args_for(second, sessions[1]), capture_output=True)
        out_b, err_b = b.stdout, b.stderr
    else:
        out_b, err_b = b.communicate()
    check_rows(rows_of(out_b), where, d)
    check(b.returncode == 0, "%s: second run -> %d\n%s%s" % (where, b.returncode, err_b.decode(errors="replace"), [r for r in rows_of(out_b) if not r.get("ok", True)]))
    check_rows(rows_of(out_b), where, d)
    applied = {}
    for r in rows_of(out_a) + rows_of(out_b):
        if r.get("action") == "applied":
            check(r["file"] not in applied, "%s: %s reported applied twice" % (where, r["file"]))
            applied[r["file"]] = True
    check_files(d, names, orig, lambda i: covered(first, i) or covered(second, i), where, litter_ok=killed)
    # A whole run afterwards finds every covered file applied and does the rest.
    p = subprocess.run([base.CLI, "apply", sessions[0], "--json"], capture_output=True)
    check(p.returncode == 0, "%s: the last run -> %d %s" % (where, p.returncode, p.stderr))
    for i, r in enumerate(rows_of(p.stdout)):
        want = "already applied" if covered(first, i) or covered(second, i) else "applied"
        check(r["file"] == names[i] and r["action"] == want, "%s: last run: %s, not %s" % (where, r, want))
    check_files(d, names, orig, lambda i: True, where + ", then whole")


def table(kind, run_dirs_of=None):
    for first, second in PAIRS:
        for killed in (False, True):
            d = tempfile.mkdtemp(prefix="kadrune-table-")
            try:
                if run_dirs_of:
                    with run_dirs_of(d) as dirs:
                        one_round(d, kind, first, second, killed, dirs)
                else:
                    one_round(d, kind, first, second, killed)
            finally:
                shutil.rmtree(d, ignore_errors=True)


def case_table_session():
    table("session")


def case_table_csv():
    table("csv")


def case_hold_between_read_and_lock():
    """A run stopped after it read a file and before it locked it; a second
    run applies that file meanwhile. The first must then find it applied."""
    for kind in ("session", "csv"):
        d = tempfile.mkdtemp(prefix="kadrune-hold-")
        try:
            names, orig, session = prepare(d, kind)
            held = os.path.join(d, names[5])
            fifo = held + ".hold"
            os.mkfifo(fifo)
            env = dict(os.environ, KADRUNE_TEST_HOLD=held)
            a = subprocess.Popen([base.CLI, "apply", session, "--json", "-j", "1"], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            with open(fifo, "rb") as f:  # returns once the run got there
                f.read()
            # Another shard count: a journal of its own.
            p = subprocess.run([base.CLI, "apply", session, "--json", "--shard", "1/2", held], capture_output=True)
            check(p.returncode == 0 and rows_of(p.stdout)[0]["action"] == "applied", p.stdout + p.stderr)
            with open(fifo, "wb"):
                pass  # lets the first run go on
            out, err = a.communicate()
            check(a.returncode == 0, "%s: %d %s" % (kind, a.returncode, err))
            row = [r for r in rows_of(out) if r["file"] == names[5]][0]
            check(row["action"] == "already applied", "%s: %s" % (kind, row))
            os.unlink(fifo)
            check_files(d, names, orig, lambda i: True, kind + " held")
        finally:
            shutil.rmtree(d, ignore_errors=True)


class Mounts:
    """Two bindfs mounts of one folder, unmounted on the way out. FUSE's
    caches of names and attributes are off, as an NFS client's open
    revalidates them (close-to-open): with them on, a file the other mount
    replaced within the second looks unchanged by size and time to this one,
    and is refused as changed (its hash differs), never applied twice."""

    def __init__(self, d):
        self.d = d
        self.points = [d + ".m1", d + ".m2"]

    def __enter__(self):
        for m in self.points:
            os.mkdir(m)
            subprocess.run(["bindfs", "--no-allow-other", "-o", "attr_timeout=0,entry_timeout=0,negative_timeout=0",
                            self.d, m], check=True, capture_output=True)
        return self.points

    def __exit__(self, *exc):
        for m in self.points:
            if subprocess.run(["fusermount3", "-u", m], capture_output=True).returncode:
                subprocess.run(["fusermount3", "-u", "-z", m], capture_output=True)
            os.rmdir(m)
        return False


def case_table_bindfs():
    if not os.path.exists("/dev/fuse"):
        print("skipped: /dev/fuse is missing, so no FUSE mount can be made here")
        sys.exit(SKIP)
    if not shutil.which("bindfs") or not shutil.which("fusermount3"):
        print("skipped: bindfs or fusermount3 is not installed")
        sys.exit(SKIP)
    probe = tempfile.mkdtemp(prefix="kadrune-probe-")
    try:
        with Mounts(probe):
            pass
    except (subprocess.CalledProcessError, OSError) as e:
        print("skipped: bindfs cannot mount here: %s" % e)
        sys.exit(SKIP)
    finally:
        shutil.rmtree(probe, ignore_errors=True)
    for kind in ("session", "csv"):
        table(kind, Mounts)


def main():
    base.CLI = os.path.abspath(sys.argv[1])
    globals()["case_" + sys.argv[2]]()
    print("ok")


if __name__ == "__main__":
    main()
