#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The window as a screen reader sees it: the program runs on an X server
# with a window manager and accessibility on (at-spi), and every window and
# dialog it opens by keys is walked; any control that takes the focus
# without a name fails the test, in either language. The list's cells give
# their exact values, and Skip Wave's sliders their times.
#
# usage: atspi_walk.py KADRUNE   (under xvfb-run and dbus-run-session)
import os
import subprocess
import sys
import tempfile
import time
import wave

import pyatspi

KADRUNE = sys.argv[1]


def write_wav(path, seconds=2, rate=8000):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for i in range(int(seconds * rate)):
            v = 3000 if (i // 20) % 2 else -3000
            frames += int(v).to_bytes(2, "little", signed=True)
        w.writeframes(bytes(frames))


def wait_for(what, check, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = check()
        if found:
            return found
        time.sleep(0.05)
    raise SystemExit("timed out waiting for " + what)


def app_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def walk(node, path, out, depth=0):
    if depth > 40 or node is None:
        return
    try:
        role = node.getRoleName()
        states = node.getState()
    except Exception:
        return
    here = path + "/" + role + (":" + node.name if node.name else "")
    if showing(node) and states.contains(pyatspi.STATE_FOCUSABLE) and not node.name.strip():
        out.append(here)
    # A table's cells are checked apart: the list has thousands of them.
    if role in ("table", "tree table", "tree"):
        return
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), here, out, depth + 1)


def windows(app):
    return [app.getChildAtIndex(i) for i in range(app.childCount)
            if app.getChildAtIndex(i) is not None and showing(app.getChildAtIndex(i))]


def find(node, pred, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if pred(node):
            return node
    except Exception:
        return None
    for i in range(node.childCount):
        hit = find(node.getChildAtIndex(i), pred, depth + 1)
        if hit is not None:
            return hit
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(keys), check=True)


def run(lang, folder):
    files = [os.path.join(folder, n) for n in ("take01.wav", "take02.wav")]
    for f in files:
        write_wav(f)
    env = dict(os.environ)
    env.update({
        "QT_ACCESSIBILITY": "1",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_QPA_PLATFORM": "xcb",
        "SDL_AUDIODRIVER": "dummy",
        "XDG_CONFIG_HOME": os.path.join(folder, "config"),
        "XDG_STATE_HOME": os.path.join(folder, "state"),
        "KADRUNE_LANG": lang,
    })
    proc = subprocess.Popen([KADRUNE] + files, env=env)
    failures = []
    try:
        app = wait_for("the program on the accessibility bus", lambda: app_of(proc.pid))
        main = wait_for("the main window", lambda: [w for w in windows(app) if w.getRoleName() == "frame"])[0]
        wait_for("the listed rows", lambda: find(main, lambda n: n.getRoleName() == "table cell"
                                                  and n.name.startswith("take02")))
        out = []
        walk(main, lang, out)
        failures += out

        # The list: named, and its cells give the exact values behind them.
        table = find(main, lambda n: n.getRoleName() in ("table", "tree table", "tree"))
        if table is None or not table.name.strip():
            failures.append(lang + ": the file list has no name")
        # Two seconds: the Time cell shows "0:00:02", its description the
        # exact "0:00:02.000".
        cell = find(main, lambda n: n.getRoleName() == "table cell" and n.description == "0:00:02.000")
        if cell is None:
            failures.append(lang + ": no cell gives the exact time 0:00:02.000")

        # Each dialog a key opens, walked and closed with Escape.
        dialogs = [("Volume Control", ["ctrl+u"]), ("Skip Wave", ["ctrl+k"]),
                   ("Trim Silence", ["alt+w", "t"]), ("Loudness Normalize", ["ctrl+shift+l"]),
                   ("About", ["alt+h", "a"])]
        for title, keys in dialogs:
            key("Home")
            key(*keys)
            try:
                dlg = wait_for(title, lambda: [w for w in windows(app) if w.getRoleName() == "dialog"],
                               timeout=10)[0]
            except SystemExit as e:
                failures.append(lang + ": " + str(e))
                continue
            time.sleep(0.3)
            out = []
            walk(dlg, lang + ":" + dlg.name, out)
            failures += out
            if title == "Skip Wave":
                # The end point of a two-second file stands at its end.
                slider = find(dlg, lambda n: n.getRoleName() == "slider"
                              and n.description.startswith("0:00:02.000"))
                if slider is None:
                    failures.append(lang + ": no Skip Wave slider gives its time")
            key("Escape")
            wait_for(title + " closed", lambda: not [w for w in windows(app) if w.getRoleName() == "dialog"],
                     timeout=10)
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            failures.append(lang + ": SIGTERM did not end the program")
    return failures


def main():
    failures = []
    for lang in ("ja", "en"):
        with tempfile.TemporaryDirectory() as folder:
            failures += run(lang, folder)
    for f in failures:
        print("FAIL", f)
    print("%d unnamed or unexposed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
