#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the Debian package as a packager would, from a copy of the tree
with packaging/debian as its debian/ (dpkg-buildpackage -us -uc -b, the
tests on as dh runs them), holds it to lintian --pedantic, installs it with
apt-get, runs the installed programs and removes it again.

usage: package_e2e.py SOURCE_DIR VERSION
Exits 77 (skipped), saying why, where a package cannot be installed here.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile


def skip(why):
    print("skipped: " + why)
    sys.exit(77)


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def run(args, **kw):
    p = subprocess.run(args, capture_output=True, text=True, **kw)
    if p.returncode != 0:
        raise AssertionError("%s exited %d\n%s\n%s" % (" ".join(args), p.returncode,
                                                       p.stdout[-6000:], p.stderr[-6000:]))
    return p


def copy_tree(src, dst):
    """The tree as a clean checkout has it: tracked and new files, no builds."""
    if os.path.isdir(os.path.join(src, ".git")) or os.path.isfile(os.path.join(src, ".git")):
        names = run(["git", "-C", src, "ls-files", "-co", "--exclude-standard", "-z"]).stdout
        for name in filter(None, names.split("\0")):
            if not os.path.lexists(os.path.join(src, name)):
                continue  # deleted in the worktree
            os.makedirs(os.path.join(dst, os.path.dirname(name)), exist_ok=True)
            shutil.copy2(os.path.join(src, name), os.path.join(dst, name), follow_symlinks=False)
    else:
        shutil.copytree(src, dst, symlinks=True, dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("build*", ".git"))


def icon_cache_names_us():
    cache = "/usr/share/icons/hicolor/icon-theme.cache"
    if not os.path.exists(cache):
        return False
    with open(cache, "rb") as f:
        return b"kadrune" in f.read()


def main():
    source, version = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        skip("installing a package needs root")
    installed = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "kadrune"],
                               capture_output=True, text=True).stdout
    if "installed" in installed and "not-installed" not in installed:
        skip("a kadrune package is already installed on this machine; it is left alone")
    for prog in ("kadrune", "kadrune-cli"):
        if os.path.exists("/usr/bin/" + prog):
            skip("/usr/bin/%s exists outside any package; it is left alone" % prog)

    with tempfile.TemporaryDirectory(prefix="kadrune-package-") as d:
        # The build's tests run the programs as another user too.
        os.chmod(d, 0o755)
        tree = os.path.join(d, "kadrune-" + version)
        copy_tree(source, tree)
        shutil.copytree(os.path.join(tree, "packaging", "debian"), os.path.join(tree, "debian"))
        env = dict(os.environ)
        # As CI's machine: two cores. The tests run as dh_auto_test runs them.
        env["DEB_BUILD_OPTIONS"] = os.environ.get("KADRUNE_PACKAGE_BUILD_OPTIONS", "parallel=2")
        for k in ("DESTDIR", "MAKEFLAGS", "CTEST_PARALLEL_LEVEL", "KADRUNE_LANG"):
            env.pop(k, None)
        p = subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=tree, env=env,
                           capture_output=True, text=True)
        log = p.stdout + p.stderr
        if p.returncode != 0:
            failed = [l for l in log.splitlines() if "***" in l or "(Failed)" in l or "(Timeout)" in l]
            with open(os.path.join(tempfile.gettempdir(), "kadrune-package-build.log"), "w") as f:
                f.write(log)
            raise AssertionError("dpkg-buildpackage exited %d (the whole log: %s)\n%s\n%s" % (
                p.returncode, os.path.join(tempfile.gettempdir(), "kadrune-package-build.log"),
                "\n".join(failed), log[-6000:]))
        # dh_auto_test ran the tests, some of them at least.
        check("tests passed" in log, "no tests ran in the build:\n" + log[-4000:])
        debs = glob.glob(os.path.join(d, "kadrune_%s_*.deb" % version))
        check(len(debs) == 1, "packages: %r" % os.listdir(d))
        changes = glob.glob(os.path.join(d, "kadrune_%s_*.changes" % version))
        check(len(changes) == 1, "changes: %r" % os.listdir(d))

        # lintian, pedantic included: no tag at all.
        p = subprocess.run(["lintian", "--pedantic", "-I", "-E", changes[0]],
                           capture_output=True, text=True)
        tags = [l for l in (p.stdout + p.stderr).splitlines()
                if l and not l.startswith("running with root privileges")]
        check(p.returncode == 0 and not tags, "lintian:\n" + "\n".join(tags))

        # The shipped programs: hardened, bound at load, without libebur128.
        unpacked = os.path.join(d, "unpacked")
        run(["dpkg-deb", "-x", debs[0], unpacked])
        for prog in ("kadrune", "kadrune-cli"):
            dyn = run(["readelf", "-d", "-W", os.path.join(unpacked, "usr", "bin", prog)]).stdout
            check("libebur128" not in dyn, prog + " links libebur128")
            check("BIND_NOW" in dyn or "NOW" in dyn.split("FLAGS_1", 1)[-1], prog + ": no bindnow")
        listing = run(["dpkg-deb", "-c", debs[0]]).stdout
        check("kadrune/translations" not in listing, "translations installed:\n" + listing)
        for size in (16, 22, 24, 32, 48, 64, 128, 256):
            check("./usr/share/icons/hicolor/%dx%d/apps/kadrune.png" % (size, size) in listing,
                  "no %d px icon" % size)

        apt = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600"]
        aenv = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        try:
            # apt-get takes a local file by its path.
            run(apt + ["install", "--no-install-recommends", "./" + os.path.basename(debs[0])],
                cwd=d, env=aenv)
            out = run(["/usr/bin/kadrune-cli", "--version"]).stdout
            check(out == "kadrune-cli %s\n" % version, repr(out))
            out = run(["/usr/bin/kadrune", "--version"],
                      env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
            check(out.startswith("kadrune %s\n" % version), repr(out))
            # A real job through the installed program: 8-bit samples 0x80
            # (silence) but one of 0xC0, a peak of 64 units, by the file's bytes.
            wav = os.path.join(d, "one.wav")
            import wave
            with wave.open(wav, "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(1)
                w.setframerate(8000)
                w.writeframes(bytes([0x80] * 100 + [0xC0] + [0x80] * 99))
            out = run(["/usr/bin/kadrune-cli", "peak", wav], env=dict(os.environ,
                                                                     KADRUNE_LANG="en")).stdout
            check(out.split("\t")[0] == "64", repr(out))
            run(["man", "-w", "kadrune-cli"])
            check(icon_cache_names_us(), "the icon cache does not list the icon after install")
        finally:
            subprocess.run(apt + ["purge", "kadrune"], env=aenv, capture_output=True)
        check(not os.path.exists("/usr/bin/kadrune-cli"), "purge left kadrune-cli")
        check(not icon_cache_names_us(), "the icon cache still lists the icon after removal")
    print("ok")


if __name__ == "__main__":
    main()
