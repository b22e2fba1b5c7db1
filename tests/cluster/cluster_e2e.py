#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The README's Slurm array script, as written, on a one-node cluster of its
own (tests/cluster/slurm.py) over 400 files: one task is cancelled with
scancel while it is part way through its shard, submitted again with the
README's recipe, and every file must then hold its edits exactly once, by a
reference worked out here.

usage: cluster_e2e.py KADRUNE_CLI README
Exits 77 (skipped), saying why, where a cluster cannot start here.
"""
import json
import os
import shlex
import signal
import struct
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
import slurm  # noqa: E402
from apply_e2e import check, level, make, reference, samples_of, write_session  # noqa: E402

FILES = 400
CANCELLED = 7
# The cancelled task's files but its first are large, so that it is caught
# while it still has most of its files to do.
BIG_FRAMES = 8 << 20
BLOCK = 4099  # frames of the large files' repeating pattern


def readme_slurm(readme):
    """The array script and the resubmit command, as the README shows them."""
    text = open(readme, encoding="utf-8").read()
    part = text.split("As a Slurm array job", 1)[1]
    lines = part.splitlines()
    start = next(i for i, l in enumerate(lines) if l == "    #!/bin/sh")
    script = []
    for l in lines[start:]:
        if not l.startswith("    "):
            break
        script.append(l[4:])
    resubmit = next(l.strip() for l in lines[start + len(script):] if l.startswith("    sbatch "))
    return "\n".join(script) + "\n", resubmit


def big_pattern(seed):
    return [((i * 7919 + seed * 104729) % 65536) - 32768 for i in range(BLOCK)]


def make_big(path, seed):
    block = struct.pack("<%dh" % BLOCK, *big_pattern(seed))
    reps = BIG_FRAMES // BLOCK
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(48000)
        w.writeframes(block * reps)
    return reps


def big_reference(seed, reps, lev, skip_in, skip_out):
    block = struct.pack("<%dh" % BLOCK, *[level(v, lev) for v in big_pattern(seed)])
    data = block * reps
    return data[2 * skip_in:len(data) - 2 * skip_out]


def data_of(path):
    with wave.open(path, "rb") as w:
        check(w.getsampwidth() == 2 and w.getnchannels() == 1, path)
        return w.readframes(w.getnframes())


def journal_done(path):
    done = []
    if os.path.exists(path):
        with open(path) as f:
            for l in f:
                try:
                    r = json.loads(l)
                except ValueError:
                    continue
                if r.get("state") == "done":
                    done.append(r["file"])
    return done


def find_task(cluster, index):
    """The pid of the array task's kadrune-cli, started by our cluster."""
    want = ("SLURM_CONF=%s" % cluster.env["SLURM_CONF"]).encode()
    task = ("SLURM_ARRAY_TASK_ID=%d" % index).encode()
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % pid, "rb") as f:
                if f.read().strip() != b"kadrune-cli":
                    continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if want in env and task in env:
            return int(pid)
    return None


def stopped(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0] in ("T", "t")


def task_state(cluster, job, index):
    return cluster.job_fields("%s_%d" % (job, index)).get("JobState", "")


def main():
    cli, readme = sys.argv[1], sys.argv[2]
    script, resubmit = readme_slurm(readme)
    check("--shards 16" in script and resubmit == "sbatch --array=%d apply.sh" % CANCELLED,
          (script, resubmit))
    base = tempfile.mkdtemp(prefix="kadrune-slurm-")
    cluster = slurm.Cluster(base)
    try:
        try:
            cluster.start()
        except slurm.CannotStart as e:
            print("skipped: a Slurm cluster cannot start here: %s\n%s" % (e, cluster.log_tail()))
            return 77
        work = os.path.join(base, "work")
        os.mkdir(work)
        os.chmod(base, 0o755)
        with open(os.path.join(work, "apply.sh"), "w") as f:
            f.write(script)
        # Twice would show: the trims would cut twice, the level apply twice.
        plan, orig, big = {}, {}, {}
        for i in range(FILES):
            name = "take %03d.wav" % i
            plan[name] = (500 + (i % 9) * 100 + 50, 1 + i % 5, i % 3)
            if i % 16 == CANCELLED and i != CANCELLED:
                big[name] = make_big(os.path.join(work, name), i)
            else:
                orig[name] = make(os.path.join(work, name), 2000 + i, i)
        session = os.path.join(work, "podcast.kadrune")
        write_session(session, [(f, {"level": l, "skip_in": si, "skip_out": so})
                                for f, (l, si, so) in plan.items()])
        env = dict(cluster.env, PATH=os.path.dirname(os.path.abspath(cli)) + ":" + os.environ["PATH"])
        p = cluster.run(["sbatch", "--parsable", "apply.sh"], cwd=work, env=env)
        job = p.stdout.strip().split(";")[0]
        journal = session + ".applied.%d-of-16.jsonl" % CANCELLED

        # Catch the task, then let it run in small steps until its first
        # file is done: it stops part way through its shard.
        pid = slurm.wait_for("task %d to start" % CANCELLED, lambda: find_task(cluster, CANCELLED),
                             600, cluster.procs)
        os.kill(pid, signal.SIGSTOP)
        while True:
            slurm.wait_for("the task to stop", lambda: stopped(pid), 30)
            if journal_done(journal):
                break
            os.kill(pid, signal.SIGCONT)
            time.sleep(0.002)
            os.kill(pid, signal.SIGSTOP)
        at_stop = len(journal_done(journal))
        check(0 < at_stop < FILES // 16, "the task was stopped with %d files done" % at_stop)
        cluster.run(["scancel", "%s_%d" % (job, CANCELLED)])
        slurm.wait_for("the cancel", lambda: task_state(cluster, job, CANCELLED) == "CANCELLED", 120)
        slurm.wait_for("the other tasks", lambda: all(
            task_state(cluster, job, k) == "COMPLETED" for k in range(16) if k != CANCELLED), 600)
        # What the task finished after the signal (the files already in
        # flight) is in its journal; the rest is the resubmission's.
        before = journal_done(journal)
        check(at_stop <= len(before) <= FILES // 16, (at_stop, before))
        print("task %d: %d files done when cancelled, %d by its end" % (CANCELLED, at_stop, len(before)))

        # The README's recipe, from the session's folder.
        words = shlex.split(resubmit)
        p = cluster.run(words[:1] + ["--parsable"] + words[1:], cwd=work, env=env)
        again = p.stdout.strip().split(";")[0]
        slurm.wait_for("the resubmitted task", lambda: task_state(cluster, again, CANCELLED) in (
            "COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL"), 600)
        check(task_state(cluster, again, CANCELLED) == "COMPLETED",
              cluster.job_fields("%s_%d" % (again, CANCELLED)))

        # Standard output holds JSON Lines only; the resubmitted task skipped
        # what the cancelled one had done and applied the rest.
        records = {}
        for k in range(16):
            with open(os.path.join(work, "apply-%d.jsonl" % k)) as f:
                rows = [json.loads(l) for l in f]
            check(all(r["ok"] for r in rows), rows)
            records[k] = rows
        rerun = records[CANCELLED]
        check(len(rerun) == FILES // 16, rerun)
        check(sorted(r["file"] for r in rerun if r["action"] == "already applied") == sorted(before),
              (before, rerun))
        check(all(r["action"] == "applied" for r in rerun if r["file"] not in before), rerun)
        check(sorted(r["file"] for k in records for r in records[k]) == sorted(plan), "files")
        # Every file edited exactly once, and journaled once.
        for f, (l, si, so) in plan.items():
            path = os.path.join(work, f)
            if f in big:
                got = data_of(path)
                check(got == big_reference(int(f[5:8]), big[f], l, si, so), f)
            else:
                check(samples_of(path) == reference(orig[f], l, si, so), f)
        done = []
        for k in range(16):
            done += journal_done(session + ".applied.%d-of-16.jsonl" % k)
        check(sorted(done) == sorted(plan), "journaled: %d of %d" % (len(done), len(plan)))
    finally:
        cluster.stop()
        import shutil
        shutil.rmtree(base, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
