#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Installs the build into temporary prefixes and checks what was installed.

usage: install_check.py CMAKE BUILD_DIR BINDIR DATADIR MANDIR GUI(0|1)
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def run(*args, **kw):
    p = subprocess.run(list(args), capture_output=True, **kw)
    if p.returncode != 0:
        raise AssertionError("%s exited %d\n%s%s" % (" ".join(args), p.returncode,
                                                     p.stdout.decode(errors="replace"),
                                                     p.stderr.decode(errors="replace")))
    return p


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def sections(path):
    out = run("readelf", "-S", "-W", path).stdout.decode()
    return {w for line in out.splitlines() for w in line.split() if w.startswith(".")}


def main():
    cmake, build, bindir, datadir, mandir, gui = sys.argv[1:7]
    gui = gui == "1"
    with tempfile.TemporaryDirectory(prefix="kadrune-install-") as d:
        prefix = os.path.join(d, "plain")
        env = dict(os.environ)
        env.pop("DESTDIR", None)
        run(cmake, "--install", build, "--prefix", prefix, env=env)
        bins = ["kadrune-cli"] + (["kadrune"] if gui else [])
        for b in bins:
            path = os.path.join(prefix, bindir, b)
            check(os.access(path, os.X_OK), "not installed: " + path)
        version = run(os.path.join(prefix, bindir, "kadrune-cli"), "--version").stdout.decode()
        check(version.startswith("kadrune-cli "), repr(version))
        for page in ["kadrune-cli.1"] + (["kadrune.1"] if gui else []):
            path = os.path.join(prefix, mandir, "man1", page)
            # -t: the tables (the pages say so on their first line, for man).
            p = run("groff", "-t", "-k", "-man", "-Tutf8", "-ww", "-z", path,
                    env=dict(env, LC_ALL="C.UTF-8"))
            check(p.stderr == b"", "%s: %s" % (page, p.stderr.decode()))
            if shutil.which("mandoc"):
                run("mandoc", "-T", "lint", "-W", "warning", path)
        if gui:
            share = os.path.join(prefix, datadir)
            desktop = os.path.join(share, "applications", "kadrune.desktop")
            run("desktop-file-validate", desktop)
            with open(desktop) as f:
                entry = f.read()
            check("audio/vnd.wave;" in entry and "\nKeywords=" in entry, entry)
            # "Open with" works whatever PATH holds.
            check("\nExec=%s %%F\n" % os.path.join(prefix, bindir, "kadrune") in entry, entry)
            metainfo = os.path.join(share, "metainfo", "org.kadrune.kadrune.metainfo.xml")
            run("appstreamcli", "validate", "--pedantic", "--no-net", metainfo)
            check(os.path.exists(os.path.join(share, "icons", "hicolor", "scalable", "apps",
                                              "kadrune.svg")), "no icon")
            # The PNG sizes, each a square of its size (read from the PNG's
            # IHDR chunk).
            for size in (16, 22, 24, 32, 48, 64, 128, 256):
                png = os.path.join(share, "icons", "hicolor", "%dx%d" % (size, size), "apps",
                                   "kadrune.png")
                check(os.path.exists(png), "no " + png)
                with open(png, "rb") as f:
                    head = f.read(24)
                check(head[:8] == b"\x89PNG\r\n\x1a\n", png + " is not a PNG")
                w, h = struct.unpack(">II", head[16:24])
                check((w, h) == (size, size), "%s is %dx%d" % (png, w, h))
            # The translations are compiled into the program, which loads
            # them from there: no unread copies are installed.
            check(not os.path.exists(os.path.join(share, "kadrune", "translations")),
                  "translations installed that the program never reads")
            # The refresh that lets "Open with" see the program: the desktop
            # database now maps each WAV type to it.
            cache = os.path.join(share, "applications", "mimeinfo.cache")
            with open(cache) as f:
                lines = f.read().splitlines()
            for mime in ("audio/x-wav", "audio/wav", "audio/vnd.wave"):
                check(any(l.startswith(mime + "=") and "kadrune.desktop;" in l for l in lines),
                      "%s not in the desktop database: %r" % (mime, lines))
            check(os.path.exists(os.path.join(share, "icons", "hicolor", "icon-theme.cache")),
                  "icon cache not refreshed")

        # The shipped programs do not need libebur128 (only the tests do).
        for b in bins:
            dyn = run("readelf", "-d", "-W", os.path.join(prefix, bindir, b)).stdout.decode()
            check("libebur128" not in dyn, "%s links libebur128:\n%s" % (b, dyn))
        check(".symtab" in sections(os.path.join(prefix, bindir, "kadrune-cli")),
              "a plain install lost its symbols")
        if gui:
            # The README's uninstall: the files of the manifest go, and the
            # icon cache no longer names the icon.
            with open(os.path.join(build, "install_manifest.txt")) as f:
                listed = [l for l in f.read().split("\n") if l]
            check(any(l.endswith("/kadrune.png") for l in listed), "icons not in the manifest")
            cache = os.path.join(share, "icons", "hicolor", "icon-theme.cache")
            with open(cache, "rb") as f:
                check(b"kadrune" in f.read(), "the install's icon cache lacks the icon")
            for l in listed:
                os.remove(l)
            run("update-desktop-database", "-q", os.path.join(share, "applications"))
            run("gtk-update-icon-cache", "-q", "-t", "-f", os.path.join(share, "icons", "hicolor"))
            # An empty theme keeps no cache at all.
            if os.path.exists(cache):
                with open(cache, "rb") as f:
                    check(b"kadrune" not in f.read(), "the icon cache still lists the icon")

        # A Release install is stripped whatever the build type; the plain one
        # keeps its symbols (above).
        release = os.path.join(d, "release")
        run(cmake, "--install", build, "--prefix", release, "--config", "Release", env=env)
        for b in bins:
            s = sections(os.path.join(release, bindir, b))
            check(".symtab" not in s and ".debug_info" not in s, "%s not stripped: %s" % (b, s))
    print("ok")


if __name__ == "__main__":
    main()
