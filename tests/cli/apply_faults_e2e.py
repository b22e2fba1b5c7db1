#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""`kadrune-cli apply` where it used to go wrong: names that are not UTF-8,
edits changed after an apply, a planted journal link, a torn journal line,
the dry run's checks, files outside a CSV's folder, --output-dir's checks and
a file named twice. References are worked out here (apply_e2e's).

usage: apply_faults_e2e.py KADRUNE_CLI CASE
"""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import apply_e2e as base  # noqa: E402
from apply_e2e import check, make, reference, samples_of  # noqa: E402

HEADER = "file,level,fade_in,fade_out,skip_in,skip_out\n"


def cli(*args, expect=0):
    return base.cli(*args, expect=expect)


def rows(p):
    return [json.loads(l) for l in p.stdout.decode().splitlines()]


def case_names_not_utf8(d):
    """Latin-1 and Shift_JIS names: applied once over three runs, kept byte
    for byte in the journal and in --json."""
    names = [b"caf\xe9.wav", b"\x83e\x83X\x83g.wav", b"plain.wav"]
    db = os.fsencode(d)
    orig = {n: make(os.fsdecode(os.path.join(db, n)), 2000, i) for i, n in enumerate(names)}
    csv = os.path.join(db, b"edits.csv")
    with open(csv, "wb") as f:
        f.write(HEADER.encode() + b"".join(n + b",500,,,,\n" for n in names))
    for run in range(3):
        p = cli("apply", os.fsdecode(csv), "--json")
        got = {}
        for r in rows(p):
            name = base64_name(r, "file")
            got[name] = r["action"]
        want = "applied" if run == 0 else "already applied"
        check(got == {n: want for n in names}, (run, got))
    for n in names:
        check(samples_of(os.fsdecode(os.path.join(db, n))) == reference(orig[n], 500, 0, 0), n)
    lines = [json.loads(l) for l in open(os.fsdecode(csv) + ".applied.jsonl", "rb")]
    check(sorted(base64_name(l, "file") for l in lines if l["state"] == "done") == sorted(names), lines)


def base64_name(r, key):
    import base64
    return base64.b64decode(r[key + "_base64"]) if key + "_base64" in r else r[key].encode()


def case_edited_session(d):
    """A done file's level changed in the session: refused, never ok."""
    names = ["a.wav", "b.wav"]
    orig = {n: make(os.path.join(d, n), 2000, i) for i, n in enumerate(names)}
    session = os.path.join(d, "s.kadrune")
    base.write_session(session, [(n, {"level": 600}) for n in names])
    cli("apply", session)
    with open(session) as f:
        doc = json.load(f)
    doc["files"][0]["edits"]["level"] = 900
    with open(session, "w") as f:
        json.dump(doc, f)
    p = cli("apply", session, "--json", expect=1)
    got = [(r["file"], r["action"], r.get("error")) for r in rows(p)]
    check(got == [("a.wav", "refused", "edits changed since it was applied"), ("b.wav", "already applied", None)],
          got)
    for n in names:
        check(samples_of(os.path.join(d, n)) == reference(orig[n], 600, 0, 0), n)


def case_planted_journal_link(d):
    """The journal is never followed through a link: the file it points at
    stays as it was and nothing is applied."""
    make(os.path.join(d, "a.wav"), 2000, 1)
    session = os.path.join(d, "s.kadrune")
    base.write_session(session, [("a.wav", {"level": 600})])
    victim = os.path.join(d, "victim")
    with open(victim, "w") as f:
        f.write("keep\n")
    os.symlink(victim, session + ".applied.jsonl")
    before = open(os.path.join(d, "a.wav"), "rb").read()
    p = cli("apply", session, expect=1)
    check(b"symbolic link" in p.stderr, p.stderr)
    check(open(victim).read() == "keep\n", "the link's target was written")
    check(open(os.path.join(d, "a.wav"), "rb").read() == before, "applied without a journal")


def case_torn_line(d):
    """A journal ending in half a line: the next run cuts it off before it
    writes, so its own first line stands alone and is read back."""
    names = ["a.wav", "b.wav"]
    orig = {n: make(os.path.join(d, n), 2000, i) for i, n in enumerate(names)}
    session = os.path.join(d, "s.kadrune")
    base.write_session(session, [(n, {"level": 700}) for n in names])
    cli("apply", session, "--json", os.path.join(d, "a.wav"))
    journal = session + ".applied.jsonl"
    whole = open(journal, "rb").read()
    torn = b'{"v":2,"file":"b.wav","state":"be'
    with open(journal, "ab") as f:
        f.write(torn)
    cli("apply", session)
    text = open(journal, "rb").read()
    check(text.startswith(whole) and torn not in text, text)
    check(all(json.loads(l) for l in text.splitlines()), "every line whole")
    p = cli("apply", session, "--json")
    check([r["action"] for r in rows(p)] == ["already applied"] * 2, p.stdout)
    for n in names:
        check(samples_of(os.path.join(d, n)) == reference(orig[n], 700, 0, 0), n)


def case_dry_run_checks(d):
    """The dry run refuses what the real run refuses: trims past the end."""
    make(os.path.join(d, "a.wav"), 1000, 1)
    make(os.path.join(d, "b.wav"), 1000, 2)
    session = os.path.join(d, "s.kadrune")
    base.write_session(session, [("a.wav", {"skip_in": 600, "skip_out": 600}), ("b.wav", {"level": 500})])
    dry = cli("apply", session, "--dry-run", "--json", expect=1)
    real = cli("apply", session, "--json", expect=1)
    check([(r["file"], r["ok"], r.get("error")) for r in rows(dry)] ==
          [(r["file"], r["ok"], r.get("error")) for r in rows(real)], (dry.stdout, real.stdout))
    check(rows(dry)[0]["ok"] is False and rows(dry)[1]["action"] == "would apply", dry.stdout)


def case_outside_csv(d):
    """A CSV naming a file through .. or an absolute path edits it only with --allow-outside."""
    inner = os.path.join(d, "inner")
    os.mkdir(inner)
    outside = os.path.join(d, "out.wav")
    absolute = os.path.join(d, "abs.wav")
    o1, o2 = make(outside, 1000, 1), make(absolute, 1000, 2)
    make(os.path.join(inner, "in.wav"), 1000, 3)
    csv = os.path.join(inner, "e.csv")
    with open(csv, "w") as f:
        f.write(HEADER + "../out.wav,500,,,,\n%s,500,,,,\nin.wav,500,,,,\n" % absolute)
    p = cli("apply", csv, "--json", expect=1)
    check([r["file"] for r in rows(p)] == ["in.wav"], p.stdout)
    check(p.stderr.count(b"outside the CSV's folder") == 2, p.stderr)
    check(samples_of(outside) == o1 and samples_of(absolute) == o2, "outside files edited")
    p = cli("apply", csv, "--json", "--allow-outside")
    check([r["action"] for r in rows(p)] == ["applied", "applied", "already applied"], p.stdout)
    check(samples_of(outside) == reference(o1, 500, 0, 0) and samples_of(absolute) == reference(o2, 500, 0, 0), "")


def case_output_dir_checks(d):
    """--output-dir: a source changed since the session is refused; an output
    changed since it was applied is refused, not "already applied"."""
    out = os.path.join(d, "out")
    os.mkdir(out)
    a, b = make(os.path.join(d, "a.wav"), 1000, 1), make(os.path.join(d, "b.wav"), 1000, 2)
    session = os.path.join(d, "s.kadrune")
    base.write_session(session, [("a.wav", {"level": 500}), ("b.wav", {"level": 500})])
    make(os.path.join(d, "a.wav"), 1000, 7)  # changed after the session was written
    p = cli("apply", session, "--json", "--output-dir", out, expect=1)
    check([(r["file"], r["action"]) for r in rows(p)] == [("a.wav", "refused"), ("b.wav", "applied")], p.stdout)
    check(not os.path.exists(os.path.join(out, "a.wav")), "a changed source was applied")
    make(os.path.join(out, "b.wav"), 1000, 9)  # the output changed since
    p = cli("apply", session, "--json", "--output-dir", out, os.path.join(d, "b.wav"), expect=1)
    r = rows(p)[0]
    check(r["action"] == "refused" and "its output changed" in r["reason"], r)
    check(samples_of(os.path.join(out, "b.wav")) != reference(b, 500, 0, 0), "")


def case_named_twice(d):
    """One file under two names (a link): applied once, the second refused."""
    orig = make(os.path.join(d, "a.wav"), 1000, 1)
    os.symlink("a.wav", os.path.join(d, "link.wav"))
    csv = os.path.join(d, "e.csv")
    with open(csv, "w") as f:
        f.write(HEADER + "a.wav,500,,,,\nlink.wav,500,,,,\n./a.wav,500,,,,\n")
    p = cli("apply", csv, "--json", expect=1)
    check([r["file"] for r in rows(p)] == ["a.wav"], p.stdout)
    check(p.stderr.count(b"named twice") == 2, p.stderr)
    check(samples_of(os.path.join(d, "a.wav")) == reference(orig, 500, 0, 0), "applied twice")


def case_done_list_guards(d):
    """--done-list: a link or a FIFO is refused, nothing is written through
    it; a name with a newline is left out whole, never split into two."""
    a = os.path.join(d, "a.wav")
    nl = os.path.join(d, "n\nl.wav")
    make(a, 500, 1)
    make(nl, 500, 2)
    done = os.path.join(d, "done.txt")
    cli("save", "--level", "500", "--done-list", done, a, nl, "-q")
    check(open(done, "rb").read() == a.encode() + b"\n", open(done, "rb").read())
    victim = os.path.join(d, "victim")
    os.symlink(victim, os.path.join(d, "link.txt"))
    p = cli("save", "--level", "500", "--done-list", os.path.join(d, "link.txt"), a, expect=1)
    check(not os.path.lexists(victim) and b"link.txt" in p.stderr, p.stderr)
    fifo = os.path.join(d, "fifo")
    os.mkfifo(fifo)
    p = cli("save", "--level", "500", "--done-list", fifo, a, expect=1)
    check(b"fifo" in p.stderr, p.stderr)


def case_files_from_read_error(d):
    """A --files-from that cannot be read is an error, not an empty list."""
    os.mkdir(os.path.join(d, "folder"))
    p = cli("info", "--files-from", os.path.join(d, "folder"), expect=2)
    check(b"--files-from" in p.stderr and b"Is a directory" in p.stderr, p.stderr)


def main():
    base.CLI = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="kadrune-faults-") as d:
        globals()["case_" + sys.argv[2]](d)
    print("ok")


if __name__ == "__main__":
    main()
