#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The man page against the program: which commands take each option the man
page gives a scope, and its table of each command's text columns and JSON
record types against what the commands print, dry runs included.

usage: layout_e2e.py KADRUNE_CLI MAN_SOURCE CASE
"""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
from apply_e2e import write_session  # noqa: E402
from e2e import check, make  # noqa: E402

MAN = None
ENV = dict(os.environ, KADRUNE_LANG="en")


def cli(*args, expect=0):
    p = subprocess.run([e2e.CLI] + list(args), capture_output=True, env=ENV)
    check(expect is None or p.returncode == expect, "%s -> %d\n%s" % (args, p.returncode, p.stderr.decode()))
    return p.stdout.decode()


def commands():
    usage = cli("--help")
    return re.findall(r"^  ([a-z]+) ", usage.split("commands:\n", 1)[1].split("\n\n")[0], re.M)


def unroff(text):
    return re.sub(r"\\f[BIRP]", "", text.replace("\\-", "-"))


def case_option_scopes(d):
    """An option the man page gives to some commands, "(save, apply)", is
    in the --help of exactly those."""
    man = open(MAN, encoding="utf-8").read()
    names = commands()
    helped = {}
    for c in names:
        for line in cli(c, "--help").splitlines():
            m = re.match(r"^  (-\w)?(?:, )?(--[a-z][a-z-]*)?", line)
            for opt in (m.groups() if m else ()):
                if opt:
                    helped.setdefault(opt, set()).add(c)
    scoped = 0
    for tag, scope in re.findall(r"^\.TP\n(\.B[IR]? +\"?\\-.*)\n\.RB \((.*)\)$", man, re.M):
        want = set(re.findall(r"[a-z]+", scope)) & set(names)
        if not want:
            continue
        opts = set(re.findall(r"(?<![\w-])(--?[A-Za-z0-9][a-z-]*)", unroff(tag).replace('"', " ")))
        for opt in opts:
            # -v is two options by command (--verbose, --header): its long
            # name says which.
            if opt == "-v":
                continue
            check(helped.get(opt, set()) == want, "%s: --help of %s, the man page says %s" % (
                opt, sorted(helped.get(opt, set())), sorted(want)))
            scoped += 1
    check(scoped >= 10, "only %d scoped options found" % scoped)


def table():
    """The TEXT OUTPUT table: command -> (columns text, JSON types)."""
    man = open(MAN, encoding="utf-8").read()
    body = man.split(".SH \"TEXT OUTPUT\"", 1)[1].split(".TE", 1)[0].split("_\n", 1)[1]
    rows = {}
    for command, columns, types in re.findall(r"^([^\n@]+)@T\{\n(.*?)\nT\}@([^\n]*)$", body, re.M | re.S):
        rows[unroff(command)] = (unroff(columns).replace("\n", " "), [t.strip() for t in types.split(",")])
    return rows


def fields(line):
    return line.split("\t")


def case_text_columns_match_man(d):
    rows = table()
    check(set(rows) >= {"info", "peak", "loudness", "save -n", "save, export", "apply -n", "join"},
          sorted(rows))
    a = os.path.join(d, "a b.wav")
    make(a, 1.0, rate=8000, channels=1)

    def named_last(out, n, what):
        lines = out.splitlines()
        check(lines, what + ": nothing printed")
        for line in lines:
            f = fields(line)
            check(len(f) == n and f[-1] == a, "%s: %d columns, file last, expected: %r" % (what, n, f))

    def count(row):
        # The columns the table lists, "[...]" ones only with their option.
        text = re.sub(r"\([^)]*\)", "", rows[row][0])
        text = re.sub(r"\[[^]]*\]", "", text)
        text = re.sub(r"^with [^:]*:", "", text.strip())
        return len([c for c in text.split("; or")[0].split(",") if c.strip()])

    named_last(cli("info", a), count("info"), "info")
    named_last(cli("peak", a), count("peak"), "peak")
    named_last(cli("loudness", a), count("loudness"), "loudness")
    named_last(cli("loudness", "--normalize-lufs", "-23", a), count("loudness") + 2, "loudness --normalize-lufs")
    named_last(cli("save", "-q", "-n", "--level", "500", a), count("save -n"), "save -n")
    trims = [l for l in cli("save", "-q", "-n", "--trim-silence", a).splitlines() if l.startswith(("trim", "silent"))]
    named_last("\n".join(trims), count("save, export"), "save --trim-silence")
    out = os.path.join(d, "e.wav")
    named_last(cli("export", "-q", "--trim-silence", a, out), count("save, export"), "export --trim-silence")
    session = os.path.join(d, "s.kadrune")
    write_session(session, [(os.path.basename(a), {"level": 500})])
    named_last(cli("apply", "-q", "-n", session), count("apply -n"), "apply -n")
    check(cli("join", "-q", "-f", "-o", os.path.join(d, "j.wav"), a, a) == "", "join prints no text")
    # Each command's JSON record types are those of the table.
    def types(*args):
        return {json.loads(l)["type"] for l in cli(*args).splitlines()}
    check(types("info", "--json", a) == set(rows["info"][1]), "info types")
    check(types("peak", "--json", a) == set(rows["peak"][1]), "peak types")
    check(types("loudness", "--json", a) == set(rows["loudness"][1]), "loudness types")
    check(types("save", "-q", "-n", "--json", "--trim-silence", a) == set(rows["save, export"][1]), "save trims")
    check(types("save", "-q", "-n", "--json", a) <= set(rows["save -n"][1]), "save -n types")
    check(types("apply", "-q", "-n", "--json", session) <= set(rows["apply -n"][1]), "apply -n types")
    check(types("join", "-q", "-f", "--json", "-o", os.path.join(d, "j.wav"), a, a) == set(rows["join"][1]),
          "join types")


def case_dry_run_help_matches_output(d):
    """What --help and the man page say a dry run prints is what it prints."""
    man = unroff(open(MAN, encoding="utf-8").read())
    a = os.path.join(d, "a.wav")
    make(a, 0.5, rate=8000, channels=1)
    session = os.path.join(d, "s.kadrune")
    write_session(session, [("a.wav", {"level": 500})])
    for command, args, words in (("save", ["--level", "500", a], ["write", "unchanged"]),
                                 ("apply", [session], ["would apply", "already applied", "unchanged"])):
        help_text = " ".join(cli(command, "--help").split())
        said = help_text.split("--dry-run prints", 1)
        check(len(said) == 2, "%s --help says nothing of what --dry-run prints" % command)
        for w in words:
            check(w in said[1][:240], "%s --help: %r not in %r" % (command, w, said[1][:240]))
            check(w in man, "man page lacks %r" % w)
        first = fields(cli(command, "-q", "-n", *args).splitlines()[0])[0]
        check(first in words, "%s -n printed %r" % (command, first))
    # The real run and the dry run of save agree on the peak's units: those of peak.
    predicted = fields(cli("save", "-q", "-n", "--level", "500", a).splitlines()[0])[1]
    cli("save", "-q", "--level", "500", a)
    check(fields(cli("peak", a))[0] == predicted, "dry-run peak %r" % predicted)


def main():
    global MAN
    e2e.CLI, MAN, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory(prefix="kadrune-layout-") as d:
        globals()["case_" + case](d)
    print("ok")


if __name__ == "__main__":
    main()
