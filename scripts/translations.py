#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The window's translations (res/translations/kadrune_<lang>.ts).

  translations.py check   fails when lupdate finds a text that a .ts lacks,
                          a .ts keeps a text the sources no longer have, or a
                          translation is unfinished, empty or loses a %N
  translations.py update  rewrites the .ts files from lupdate's scan, keeping
                          every translation made; new texts come unfinished

The command table marks its texts with CMD(), which lupdate reads as
QT_TR_NOOP in the namespace "kadrune"; they belong to the context "Command".
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LANGUAGES = ("ja", "en")
SOURCES = ("app", "view", "dialogs", "res")


def lupdate():
    for name in (os.environ.get("LUPDATE"), "/usr/lib/qt6/bin/lupdate", "lupdate"):
        if name and (os.path.isabs(name) and os.path.exists(name) or not os.path.isabs(name)):
            return name
    return "lupdate"


def ts_path(lang, root=ROOT):
    return os.path.join(root, "res", "translations", "kadrune_%s.ts" % lang)


def read_ts(path):
    """{(context, source): (translation or None when unfinished)} in file order."""
    messages = {}
    for context in ET.parse(path).getroot().findall("context"):
        name = context.findtext("name")
        for m in context.findall("message"):
            t = m.find("translation")
            done = t is not None and t.get("type") not in ("unfinished", "obsolete", "vanished")
            messages[(name, m.findtext("source"))] = (t.text or "") if done else None
    return messages


def scan(root=ROOT):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "scan.ts")
        subprocess.run([lupdate(), "-silent", "-locations", "none", "-tr-function-alias",
                        "QT_TR_NOOP+=CMD"] + [os.path.join(root, s) for s in SOURCES] +
                       ["-ts", out], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = {}
        for (context, source) in read_ts(out):
            found[("Command" if context == "kadrune" else context, source)] = None
        return list(found)


def write_ts(path, lang, messages):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', '<!DOCTYPE TS>',
             '<TS version="2.1" language="%s">' % lang]
    contexts = {}
    for (context, source), translation in messages:
        contexts.setdefault(context, []).append((source, translation))
    for context in sorted(contexts):
        lines += ["<context>", "    <name>%s</name>" % escape(context)]
        for source, translation in contexts[context]:
            lines += ["    <message>", "        <source>%s</source>" % escape(source)]
            if translation is None:
                lines.append('        <translation type="unfinished"></translation>')
            else:
                lines.append("        <translation>%s</translation>" % escape(translation))
            lines.append("    </message>")
        lines.append("</context>")
    lines.append("</TS>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def placeholders(text):
    return sorted(re.findall(r"%\d", text))


def check(root=ROOT):
    found = scan(root)
    problems = []
    for lang in LANGUAGES:
        messages = read_ts(ts_path(lang, root))
        for key in found:
            if key not in messages:
                problems.append("%s: missing %r" % (lang, key))
            elif not messages[key]:
                problems.append("%s: no translation of %r" % (lang, key))
            elif placeholders(messages[key]) != placeholders(key[1]):
                problems.append("%s: %r loses a placeholder" % (lang, key))
        for key in messages:
            if key not in found:
                problems.append("%s: %r is in no source" % (lang, key))
    for p in problems:
        print(p)
    return 1 if problems else 0


def update(seed=None):
    found = scan()
    for lang in LANGUAGES:
        path = ts_path(lang)
        old = read_ts(path) if os.path.exists(path) else {}
        messages = []
        for key in found:
            translation = old.get(key)
            if translation is None and seed:
                translation = seed(lang, key[1])
            messages.append((key, translation))
        write_ts(path, lang, messages)
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "check":
        sys.exit(check(os.environ.get("KADRUNE_SOURCE_DIR", ROOT)))
    if len(sys.argv) == 2 and sys.argv[1] == "update":
        sys.exit(update())
    sys.exit(__doc__)
