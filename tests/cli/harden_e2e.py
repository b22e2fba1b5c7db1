#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""kadrune-cli against hostile files, planted links, FIFOs, pipes and limits.

usage: harden_e2e.py KADRUNE_CLI CASE
Every run has a time limit (a hang fails it) and, for the hostile files, an
address-space limit (a file read whole fails it). Expected outcomes follow
from the rules; the files are made here byte by byte or by sox.
"""
import json
import os
import resource
import signal
import stat
import struct
import subprocess

import e2e
from e2e import check, make

LIMIT_SECONDS = 120
ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")


def chunk(cid, body, claimed=None):
    size = len(body) if claimed is None else claimed
    return cid + struct.pack("<I", size) + body + (b"\0" if len(body) % 2 else b"")


FMT = chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16))
SAMPLES = bytes((i * 37) & 0xFF for i in range(4000))
DATA = chunk(b"data", SAMPLES)


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def rf64(data_size):
    ds64 = struct.pack("<QQQI", 0, data_size, 0, 0)
    return (b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + chunk(b"ds64", ds64) + FMT +
            b"data" + struct.pack("<I", 0xFFFFFFFF) + SAMPLES)


def run(args, limit_as=None, fsize=None, nofile=None, **kw):
    def limits():
        if limit_as:
            resource.setrlimit(resource.RLIMIT_AS, (limit_as, limit_as))
        if fsize is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))
        if nofile is not None:
            resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))
    kw.setdefault("stdout", subprocess.PIPE)
    kw.setdefault("stderr", subprocess.PIPE)
    return subprocess.run([e2e.CLI] + args, preexec_fn=limits, timeout=LIMIT_SECONDS, env=ENV, **kw)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def sparse_after(path, head, total):
    """head, then zeros (a hole) up to total bytes."""
    with open(path, "wb") as f:
        f.write(head)
        f.truncate(total)


def case_hostile_files(d):
    big_list = 0xFFFFFF00
    files = {
        "cue3.wav": (riff(FMT, chunk(b"cue ", b"\1\0\0"), DATA), 0),
        "rf64wrap.wav": (rf64(0xFFFFFFFFFFFFFFF8), None),
        "junk6m.wav": (riff(FMT, b"JUNK\0\0\0\0" * 6_000_000, DATA), 1),
        "labl0.wav": (riff(FMT, chunk(b"cue ", struct.pack("<I6I", 1, 0, 0, 0x61746164, 0, 0, 0)),
                           chunk(b"LIST", b"adtl" + chunk(b"labl", b"")), DATA), 0),
        "smplhuge.wav": (riff(FMT, DATA, chunk(b"smpl", bytes(28) + struct.pack("<II6I", 0xFFFFFFFF, 0,
                                                                                 1, 0, 2, 9, 0, 0))), 0),
    }
    for name, (data, _) in files.items():
        write(os.path.join(d, name), data)
    # A LIST of 4 GiB in a sparse file, after the data.
    head = riff(FMT, DATA)
    head = head[:4] + struct.pack("<I", 0xFFFFFFFF) + head[8:]
    sparse_after(os.path.join(d, "list4g.wav"), head + b"LIST" + struct.pack("<I", big_list) + b"INFO",
                 len(head) + 8 + big_list)
    files["list4g.wav"] = (None, 0)
    gib = 1 << 30
    for name, (_, want) in files.items():
        path = os.path.join(d, name)
        p = run(["info", "--json", path], limit_as=gib)
        what = "info %s: rc %d %s" % (name, p.returncode, p.stderr[-300:])
        check(p.returncode in (0, 1), what)
        if want is not None:
            check(p.returncode == want, what)
        check(len(p.stdout) < 2_000_000, "%s: %d bytes of JSON" % (name, len(p.stdout)))
        if name == "junk6m.wav":
            check(b"chunks" in p.stderr, "the reason names the chunks: " + what)
        if name == "list4g.wav":
            continue  # the writers copy it whole: 4 GiB of disk
        out = os.path.join(d, "out")
        os.mkdir(out)
        for args in (["export", "--skip-in", "3", path, os.path.join(out, "e.wav")],
                     ["join", os.path.join(out, "j.wav"), path, path],
                     ["save", "--output-dir", out, "--level", "500", path],
                     ["save", "--level", "500", path]):
            p = run(args, limit_as=gib)
            what = "%s %s: rc %d %s" % (args[0], name, p.returncode, p.stderr[-300:])
            check(p.returncode in (0, 1), what)
            if want is not None:
                check(p.returncode == want, what)
            for left in os.listdir(out):
                check(left in ("e.wav", "j.wav", name), "left over: %s (%s)" % (left, what))
        subprocess.run(["rm", "-rf", out], check=True)
        check(not [n for n in os.listdir(d) if n.endswith("$$$")], "a temporary file is left")


def case_big_chunk_copied_by_offset(d):
    # 20 MiB of LIST (over the size held in memory), sparse, before the data:
    # save and export carry it byte for byte at its place.
    size = 20 << 20
    body = b"INFO" + chunk(b"INAM", b"kept\0\0") + b"\0" * (size - 4 - 14)
    src = riff(FMT, chunk(b"LIST", body), DATA)
    path = os.path.join(d, "a.wav")
    write(path, src)
    out = os.path.join(d, "b.wav")
    p = run(["export", "--level", "500", path, out], limit_as=1 << 30)
    check(p.returncode == 0, p.stderr)
    for f in (out,):
        with open(f, "rb") as fh:
            got = fh.read()
        at = got.find(b"LIST")
        check(at == 36, "LIST at %d" % at)
        check(got[at:at + 8 + size] == chunk(b"LIST", body), "the LIST chunk differs")
        check(got[at + 8 + size:at + 12 + size] == b"data", "data follows the LIST")


def case_output_dir_refuses_links(d):
    src = os.path.join(d, "a.wav")
    make(src, 0.3)
    od, outside = os.path.join(d, "od"), os.path.join(d, "outside")
    os.mkdir(od)
    os.mkdir(outside)
    victim = os.path.join(outside, "victim.txt")
    write(victim, b"keep")
    os.symlink("../outside/victim.txt", os.path.join(od, "a.wav"))
    p = run(["save", "--output-dir", od, "--level", "500", src])
    check(p.returncode == 1, "rc %d: %s" % (p.returncode, p.stderr))
    check(b"symbolic link" in p.stderr, p.stderr)
    check(open(victim, "rb").read() == b"keep", "the link's target was written")
    check(os.path.islink(os.path.join(od, "a.wav")), "the link went")


def as_user(uid, gid):
    def drop():
        os.setgroups([])
        os.setgid(gid)
        os.setuid(uid)
    return drop


def case_links_and_owners_as_another_user(d):
    if os.geteuid() != 0:
        print("skipped: needs root to run as another user")
        return
    nobody = 65534
    os.chmod(d, 0o755)
    src = os.path.join(d, "a.wav")
    make(src, 0.3)
    os.chmod(src, 0o644)
    sticky = os.path.join(d, "sticky")
    os.mkdir(sticky)
    os.chmod(sticky, 0o1777)
    # root's link in root's sticky folder: followed for nobody too.
    target = os.path.join(sticky, "theirs.wav")
    write(target, b"")
    os.chown(target, nobody, nobody)
    link = os.path.join(sticky, "link.wav")
    os.symlink(target, link)
    p = subprocess.run([e2e.CLI, "export", "-f", "--level", "500", src, link], capture_output=True,
                       preexec_fn=as_user(nobody, nobody), timeout=LIMIT_SECONDS, env=ENV)
    check(p.returncode == 0, "the folder owner's link: %s" % p.stderr)
    check(os.path.getsize(target) > 44, "the link's target was not written")
    # A link of a third user there: refused, for root too.
    os.unlink(link)
    os.symlink(target, link)
    os.lchown(link, 65533, 65533)
    before = open(target, "rb").read()
    for who in (None, as_user(nobody, nobody)):
        p = subprocess.run([e2e.CLI, "export", "-f", src, link], capture_output=True, preexec_fn=who,
                           timeout=LIMIT_SECONDS, env=ENV)
        check(p.returncode == 1, "a third user's link: rc %d %s" % (p.returncode, p.stderr))
        check(b"sticky" in p.stderr, p.stderr)
        check(open(target, "rb").read() == before, "the target was written")
    # Another user's group-writable file: a save would change its owner.
    shared = os.path.join(d, "shared")
    os.mkdir(shared)
    os.chmod(shared, 0o777)
    theirs = os.path.join(shared, "t.wav")
    make(theirs, 0.3)
    os.chown(theirs, 0, nobody)
    os.chmod(theirs, 0o664)
    before = open(theirs, "rb").read()
    p = subprocess.run([e2e.CLI, "save", "--level", "500", theirs], capture_output=True,
                       preexec_fn=as_user(nobody, nobody), timeout=LIMIT_SECONDS, env=ENV)
    check(p.returncode == 1, "rc %d %s" % (p.returncode, p.stderr))
    check(b"owned by another user" in p.stderr, p.stderr)
    st = os.stat(theirs)
    check((st.st_uid, open(theirs, "rb").read() == before) == (0, True), "the file changed hands")


def case_fifo_refused_at_once(d):
    a = os.path.join(d, "a.wav")
    make(a, 0.3)
    fifo = os.path.join(d, "f.wav")
    os.mkfifo(fifo)
    for args in (["save", "--level", "500", fifo, a], ["export", fifo, os.path.join(d, "o.wav")],
                 ["join", os.path.join(d, "j.wav"), a, fifo], ["info", fifo],
                 ["export", "-f", a, fifo]):
        p = run(args)
        check(p.returncode == 1, "%s: rc %d %s" % (args, p.returncode, p.stderr))
        check(b"not a regular file" in p.stderr, "%s: %s" % (args, p.stderr))
    check(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO was replaced")


def make_batch(d, n):
    paths = []
    for i in range(n):
        p = os.path.join(d, "f%03d.wav" % i)
        write(p, riff(FMT, chunk(b"data", bytes((i + k) & 0xFF for k in range(2000)))))
        paths.append(p)
    return paths


def snapshot(paths):
    return {p: open(p, "rb").read() for p in paths}


def case_sigpipe_ends_the_batch(d):
    # stderr is a pipe nobody reads any more (as under `2>&1 | head -1`): the
    # first failure's line raises SIGPIPE.
    paths = make_batch(d, 100)
    bad = os.path.join(d, "bad.wav")
    write(bad, b"not a wave file")
    files = paths[:70] + [bad] + paths[70:]
    before = snapshot(paths)
    ref = os.path.join(d, "ref")
    os.mkdir(ref)
    run(["save", "--output-dir", ref, "--level", "500"] + paths)
    r, w = os.pipe()
    os.close(r)
    p = run(["save", "-j", "1", "--level", "500"] + files, stderr=w)
    os.close(w)
    check(p.returncode == 141, "rc %d" % p.returncode)
    check(not [n for n in os.listdir(d) if n.endswith("$$$")], "a temporary file is left")
    # Each file is the original or its complete save; those after it untouched.
    for path in paths:
        now = open(path, "rb").read()
        done = open(os.path.join(ref, os.path.basename(path)), "rb").read()
        check(now in (before[path], done), path + " is neither")
    for path in paths[70:]:
        check(open(path, "rb").read() == before[path], path + " was touched after the stop")


def case_sigxfsz_fails_one_file(d):
    paths = make_batch(d, 5)
    big = os.path.join(d, "big.wav")
    write(big, riff(FMT, chunk(b"data", bytes(300000))))
    before = snapshot(paths + [big])
    p = run(["save", "-j", "1", "--level", "500"] + paths[:2] + [big] + paths[2:], fsize=100000)
    check(p.returncode == 1, "rc %d %s" % (p.returncode, p.stderr))
    check(b"big.wav" in p.stderr and b"File too large" in p.stderr, p.stderr)
    check(p.stderr.decode().endswith("書き込み 5, 変更なし 0, 失敗 1\n"), p.stderr)
    check(open(big, "rb").read() == before[big], "big.wav changed")
    for path in paths:
        check(open(path, "rb").read() != before[path], path + " not saved")
    check(not [n for n in os.listdir(d) if n.endswith("$$$")], "a temporary file is left")


def case_many_workers_few_descriptors(d):
    # 400 small files on 8 workers with at most 256 open files, a hard limit
    # the program cannot raise: every file is saved once, none fails.
    paths = make_batch(d, 400)
    ref = os.path.join(d, "ref")
    os.mkdir(ref)
    run(["save", "--output-dir", ref, "--level", "500"] + paths)
    p = run(["save", "--lang", "en", "-j", "8", "--level", "500"] + paths, nofile=256)
    check(p.returncode == 0, "rc %d %s" % (p.returncode, p.stderr[-2000:]))
    check(p.stderr.decode().endswith("400 written, 0 unchanged, 0 failed\n"), p.stderr[-500:])
    for path in paths:
        check(open(path, "rb").read() == open(os.path.join(ref, os.path.basename(path)), "rb").read(),
              path + " not saved exactly once")


def case_done_list_after_an_interrupt(d):
    paths = make_batch(d, 150)
    bad = os.path.join(d, "bad.wav")
    write(bad, b"not a wave file")
    files = paths[:100] + [bad] + paths[100:]
    before = snapshot(paths)
    ref = os.path.join(d, "ref")
    os.mkdir(ref)
    run(["save", "--output-dir", ref, "--level", "500"] + paths)
    done_list = os.path.join(d, "done.txt")
    r, w = os.pipe()
    os.close(r)
    p = run(["save", "-j", "1", "--done-list", done_list, "--level", "500"] + files, stderr=w)
    os.close(w)
    check(p.returncode == 141, "rc %d" % p.returncode)
    listed = open(done_list).read().splitlines()
    check(listed, "nothing listed")
    for path in paths:
        now = open(path, "rb").read()
        saved = open(os.path.join(ref, os.path.basename(path)), "rb").read()
        check(now == (saved if path in listed else before[path]),
              "%s: listed %s, but its content says otherwise" % (path, path in listed))
    # The re-run skips what is listed: every file then saved exactly once.
    rest = [f for f in paths if f not in listed]
    p = run(["save", "-j", "1", "--done-list", done_list, "--level", "500"] + rest)
    check(p.returncode == 0, p.stderr)
    check(sorted(open(done_list).read().splitlines()) == sorted(paths), "the list is not whole")
    for path in paths:
        check(open(path, "rb").read() == open(os.path.join(ref, os.path.basename(path)), "rb").read(),
              path + " not saved exactly once")


def case_summary_after_an_interrupt(d):
    # SIGPIPE on stdout cannot stop the summary on stderr; here stderr is read.
    paths = make_batch(d, 80)
    r, w = os.pipe()
    os.close(r)
    # The dry run writes its lines to stdout, the closed pipe.
    p = run(["save", "--lang", "en", "-j", "1", "--dry-run", "--level", "500"] + paths, stdout=w)
    os.close(w)
    check(p.returncode == 141, "rc %d" % p.returncode)
    last = [l for l in p.stderr.decode().splitlines() if l.endswith("untouched")][-1]
    counts = [int(x.split()[0]) for x in last.replace("dry run: ", "").split(", ")]
    check(len(counts) == 4 and sum(counts) == 80 and last.endswith("untouched"), last)

    # SIGINT once the first file is reported saved: the summary names exactly
    # the files whose bytes changed, in JSON and with -v.
    paths = [os.path.join(d, "g%03d.wav" % i) for i in range(200)]
    for i, path in enumerate(paths):
        write(path, riff(FMT, chunk(b"data", bytes((i + k) & 0xFF for k in range(1 << 18)))))
    before = snapshot(paths)
    p = subprocess.Popen([e2e.CLI, "save", "-j", "1", "-v", "--json", "--level", "500"] + paths,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
    records = []
    for raw in p.stdout:
        records.append(json.loads(raw))
        if len(records) == 1:
            check(records[0].get("action") == "write", records[0])
            p.send_signal(signal.SIGINT)
    err = p.stderr.read().decode()
    check(p.wait() == 130, "rc %d: %s" % (p.returncode, err))
    changed = [x for x in paths if open(x, "rb").read() != before[x]]
    summary = records.pop()
    check(summary.get("summary") is True and summary["interrupted"] == "SIGINT", summary)
    check(summary["saved"] == changed, "saved %s, changed %s" % (summary["saved"], changed))
    check(0 < len(changed) and summary["untouched"] > 0, summary)
    check(summary["written"] + summary["unchanged"] + summary["failed"] + summary["untouched"] == 200, summary)
    check([r["file"] for r in records if r["action"] == "write"] == changed, records)
    told = [l[len("saved: "):] for l in err.splitlines() if l.startswith("saved: ")]
    check(told == changed, err)


def case_quoted_names(d):
    name = "a\033[31mred\nline.wav"
    path = os.path.join(d, name)
    write(path, b"not a wave file")
    listing = subprocess.run(["ls", "--quoting-style=shell-escape", d], capture_output=True, env=ENV,
                             check=True).stdout.decode().strip()
    p = run(["info", path])
    err = p.stderr.decode()
    check("\033" not in err, "an escape reached the terminal: %r" % err)
    # ls quotes the base name; the folder has no control characters, so the
    # whole path is quoted the same way, the folder inside the first quote.
    check(err.startswith("'" + d + "/" + listing[1:]), "%r, ls says %r" % (err, listing))


def case_full_disk_batch_saves_what_single_saves_would(d):
    if os.geteuid() != 0:
        print("skipped: needs root to mount a small tmpfs")
        return
    mnt = os.path.join(d, "small")
    os.mkdir(mnt)
    def fill():
        paths = []
        for i in range(10):
            p = os.path.join(mnt, "f%d.wav" % i)
            write(p, riff(FMT, chunk(b"data", bytes((i * 7 + k) & 0xFF for k in range(88000)))))
            paths.append(p)
        return paths
    ref = os.path.join(d, "ref")
    os.mkdir(ref)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", mnt]).returncode != 0:
        print("skipped: no tmpfs can be mounted here")
        return
    try:
        paths = fill()
        run(["save", "--output-dir", ref, "--level", "500"] + paths)
        # One by one, every save fits...
        for p in paths:
            r = run(["save", "--level", "500", p])
            check(r.returncode == 0, "alone: %s" % r.stderr)
        subprocess.run(["umount", mnt], check=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", mnt], check=True)
        paths = fill()
        # ...and so they do in one batch.
        r = run(["save", "-j", "1", "--level", "500"] + paths)
        check(r.returncode == 0, "batch: %s" % r.stderr)
        for p in paths:
            check(open(p, "rb").read() == open(os.path.join(ref, os.path.basename(p)), "rb").read(),
                  p + " not saved")
        check(sorted(os.listdir(mnt)) == sorted(os.path.basename(p) for p in paths), os.listdir(mnt))
    finally:
        subprocess.run(["umount", mnt])


if __name__ == "__main__":
    e2e.main(globals())
