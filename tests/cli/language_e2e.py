#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""kadrune-cli in Japanese and in English.

usage: language_e2e.py KADRUNE_CLI CASE
The Japanese texts are the program's own; the English ones are written here.
"""
import os
import subprocess
import sys
import tempfile

CLI = None
NOT_WAVE = {"ja": "Waveファイルと認識できませんでした", "en": "The file is not recognised as a WAV file"}
UNKNOWN_OPTION = {"ja": "不明なオプション", "en": "unknown option"}


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def run(args, **env):
    base = {k: v for k, v in os.environ.items()
            if k not in ("KADRUNE_LANG", "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE")}
    base.update(env)
    return subprocess.run([CLI] + args, capture_output=True, env=base)


def case_failures_in_each_language(d):
    notes = os.path.join(d, "notes.wav")
    with open(notes, "w") as f:
        f.write("no RIFF here, only words\n")
    missing = os.path.join(d, "missing.wav")
    # Where the language comes from, and the one expected.
    choices = [
        (["--lang", "ja"], {}, "ja"),
        (["--lang", "en"], {}, "en"),
        (["--lang=en"], {"LANG": "ja_JP.UTF-8"}, "en"),
        ([], {"KADRUNE_LANG": "en", "LANG": "ja_JP.UTF-8"}, "en"),
        ([], {"KADRUNE_LANG": "ja", "LANG": "de_DE.UTF-8"}, "ja"),
        ([], {"LANG": "de_DE.UTF-8"}, "en"),
        ([], {"LANG": "ja_JP.UTF-8"}, "ja"),
        ([], {"LC_ALL": "C.UTF-8", "LANG": "ja_JP.UTF-8"}, "en"),
        ([], {"LC_MESSAGES": "ja_JP.UTF-8", "LANG": "en_US.UTF-8"}, "ja"),
    ]
    reasons = {}
    for flags, env, lang in choices:
        what = "%r %r" % (flags, env)
        # --lang goes before the command or among its options.
        for args in (flags + ["info", notes, missing], ["info"] + flags + [notes, missing]):
            p = run(args, **env)
            check(p.returncode == 1, what + ": status %d" % p.returncode)
            check(p.stdout == b"", what + ": %r" % p.stdout)
            lines = p.stderr.decode().splitlines()
            check(len(lines) == 2, what + ": %r" % lines)
            for line, path in zip(lines, (notes, missing)):
                head = path + ": " + NOT_WAVE[lang] + ": "
                check(line.startswith(head), what + ": %r" % line)
                reason = line[len(head):]
                # The reason is English, the same whatever the language.
                check(reason and reason.isascii(), what + ": %r" % line)
                check(reasons.setdefault(path, reason) == reason, what + ": %r" % line)
        # A usage error speaks the same language.
        p = run(flags + ["info", "--bogus"], **env)
        check(p.returncode == 2, what)
        check(p.stderr.decode().startswith("kadrune-cli: --bogus: " + UNKNOWN_OPTION[lang] + "\n"),
              what + ": %r" % p.stderr)
    check(reasons[missing] == "No such file or directory", repr(reasons))


def case_summary_in_each_language(d):
    a = os.path.join(d, "a.wav")
    subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-b", "16", a, "synth", "0.5", "sine", "440",
                    "vol", "0.5"], check=True)
    missing = os.path.join(d, "missing.wav")
    want = {
        "ja": ["予行: 書き込む予定 1, 変更なし 0, 失敗 1", "書き込み 1, 変更なし 0, 失敗 1"],
        "en": ["dry run: 1 to write, 0 unchanged, 1 failed", "1 written, 0 unchanged, 1 failed"],
    }
    for lang in ("ja", "en"):
        for i, dry in enumerate((["--dry-run"], [])):
            p = run(["save", "--lang", lang, "--level", "800"] + dry + [a, missing])
            check(p.returncode == 1, "%s %r: status %d" % (lang, dry, p.returncode))
            last = p.stderr.decode().splitlines()[-1]
            check(last == want[lang][i], "%s %r: %r" % (lang, dry, last))


def case_lang_refuses_other_values(d):
    # --lang takes the two letters only; a locale's name is for KADRUNE_LANG.
    for args in (["--lang", "de", "info", "x.wav"], ["info", "--lang=xx", "x.wav"], ["info", "--lang"],
                 ["--lang", "ja_JP.UTF-8", "info", "x.wav"], ["info", "--lang=english", "x.wav"],
                 ["--lang=jap", "info", "x.wav"]):
        p = run(args, LANG="en_US.UTF-8")
        check(p.returncode == 2, "%r: status %d" % (args, p.returncode))
        check(p.stderr.decode().startswith("kadrune-cli: --lang"), "%r: %r" % (args, p.stderr))
    # The usage and the help are English in both, as the man page has them.
    ja = run(["--lang", "ja", "--help"]).stdout
    en = run(["--lang", "en", "--help"]).stdout
    check(ja == en and en.startswith(b"usage: kadrune-cli") and en.isascii(), repr(ja[:80]))


def main():
    global CLI
    CLI = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as d:
        globals()["case_" + sys.argv[2]](d)


if __name__ == "__main__":
    main()
