#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The README's GNU parallel line and its Kubernetes indexed Job's command,
taken from the README as written, on sessions made here; every file must hold
its edits exactly once, by the reference of apply_e2e.py.

usage: readme_e2e.py KADRUNE_CLI README CASE
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from apply_e2e import check, make, reference, samples_of, write_session  # noqa: E402

CLI = README = None


def readme_block(after, first):
    """The indented lines of the README's first block after `after` that
    starts with `first`."""
    text = open(README, encoding="utf-8").read().split(after, 1)[1]
    lines = text.splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("    " + first))
    block = []
    for l in lines[start:]:
        if l and not l.startswith("    "):
            break
        block.append(l[4:])
    while block and not block[-1]:
        block.pop()
    return block


def env_with_cli():
    return dict(os.environ, PATH=os.path.dirname(os.path.abspath(CLI)) + ":" + os.environ["PATH"])


def files(d, n, names="take %02d.wav"):
    plan, orig = {}, {}
    for i in range(n):
        path = os.path.join(d, names % i)
        orig[path] = make(path, 1500 + 7 * i, i)
        plan[path] = (400 + (i % 7) * 150, 1 + i % 4, i % 3)
    return plan, orig


def exactly_once(plan, orig):
    for path, (lev, si, so) in plan.items():
        check(samples_of(path) == reference(orig[path], lev, si, so), path)


def case_gnu_parallel(d):
    line = readme_block("With GNU parallel", "parallel ")
    check(len(line) == 1 and "podcast.kadrune" in line[0], line)
    plan, orig = files(d, 40)
    write_session(os.path.join(d, "podcast.kadrune"),
                  [(os.path.basename(p), {"level": l, "skip_in": si, "skip_out": so})
                   for p, (l, si, so) in plan.items()])
    p = subprocess.run(line[0], shell=True, cwd=d, env=env_with_cli(), capture_output=True, text=True)
    check(p.returncode == 0, p.stdout + p.stderr)
    rows = [json.loads(l) for l in p.stdout.splitlines()]
    check(sorted(r["path"] for r in rows) == sorted(plan), rows)
    check(all(r["ok"] and r["action"] == "applied" for r in rows), rows)
    exactly_once(plan, orig)
    # Again: every file is already applied, none is touched.
    p = subprocess.run(line[0], shell=True, cwd=d, env=env_with_cli(), capture_output=True, text=True)
    check(p.returncode == 0, p.stdout + p.stderr)
    check(all(json.loads(l)["action"] == "already applied" for l in p.stdout.splitlines()), p.stdout)
    exactly_once(plan, orig)


def case_kubernetes_indexed_job(d):
    job = "\n".join(readme_block("As a Kubernetes indexed Job", "apiVersion:"))
    check("completionMode: Indexed" in job, job)
    completions = int(job.split("completions:", 1)[1].split()[0])
    # The container's command is a JSON array in the YAML.
    command = json.loads("[" + job.split("command: [", 1)[1].split("]", 1)[0] + "]")
    mounts = {"/session": os.path.join(d, "session"), "/data": os.path.join(d, "data")}
    for m in mounts.values():
        os.mkdir(m)
    os.mkdir(os.path.join(mounts["/data"], "journals"))
    plan, orig = files(mounts["/data"], 48)
    session = os.path.join(mounts["/session"], "podcast.kadrune")
    write_session(session, [(p, {"level": l, "skip_in": si, "skip_out": so})
                            for p, (l, si, so) in plan.items()])
    os.chmod(mounts["/session"], 0o555)  # as a ConfigMap's volume; root is held by the listing below
    listing = sorted(os.listdir(mounts["/session"]))

    def as_mounted(word):
        for m, here in mounts.items():
            if word.startswith(m + "/"):
                return here + word[len(m):]
        return word

    def pod(index):
        env = dict(env_with_cli(), JOB_COMPLETION_INDEX=str(index))
        return subprocess.Popen([as_mounted(w) for w in command], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    rows = []
    for first in range(0, completions, 4):  # parallelism 4
        pods = [pod(k) for k in range(first, min(first + 4, completions))]
        for p in pods:
            out, err = p.communicate()
            check(p.returncode == 0, out + err)
            rows += [json.loads(l) for l in out.splitlines()]
    check(sorted(r["path"] for r in rows) == sorted(plan), rows)
    check(all(r["ok"] and r["action"] == "applied" for r in rows), rows)
    exactly_once(plan, orig)
    check(sorted(os.listdir(mounts["/session"])) == listing, "written beside the session")
    journals = sorted(os.listdir(os.path.join(mounts["/data"], "journals")))
    check(journals == sorted("podcast.kadrune.applied.%d-of-%d.jsonl" % (k, completions)
                             for k in range(completions)), journals)
    # A pod started again with its index skips what it had finished.
    p = pod(5)
    out, err = p.communicate()
    check(p.returncode == 0, out + err)
    again = [json.loads(l) for l in out.splitlines()]
    check(again and all(r["action"] == "already applied" for r in again), again)
    exactly_once(plan, orig)
    os.chmod(mounts["/session"], 0o755)


def main():
    global CLI, README
    CLI, README, case = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory(prefix="kadrune-readme-") as d:
        try:
            globals()["case_" + case](d)
        finally:
            os.chmod(d, 0o755)
            for root, dirs, _ in os.walk(d):
                for x in dirs:
                    os.chmod(os.path.join(root, x), 0o755)
    print("ok")


if __name__ == "__main__":
    main()
