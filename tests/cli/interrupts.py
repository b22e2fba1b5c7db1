#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""kadrune-cli under interrupts, kill -9, duplicates and odd data sizes.

usage: interrupts.py KADRUNE_CLI CASE
After every interrupt the folder holds only what it held before plus, at
most, the complete output; the sources are byte for byte as they were.
"""
import array
import hashlib
import os
import random
import signal
import subprocess
import sys
import tempfile
import time
import wave

CLI = None
# SIGXFSZ is ignored (a file over the size limit fails alone): the job ends well.
EXIT = {signal.SIGINT: 130, signal.SIGTERM: 143, signal.SIGHUP: 129, signal.SIGXFSZ: 0}


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make(path, seconds, rate=44100):
    subprocess.run(["sox", "-D", "-n", "-r", str(rate), "-c", "2", "-b", "16", path,
                    "synth", str(seconds), "sine", "440", "vol", "0.7"], check=True)


def samples(path):
    with wave.open(path, "rb") as w:
        return w.readframes(w.getnframes())


def jobs(d):
    """name -> (args, the file the job writes)."""
    a, b = os.path.join(d, "a.wav"), os.path.join(d, "b.wav")
    return {
        "save": (["save", "--level", "500", "--skip-in", "1s", a], a),
        "export": (["export", "--level", "700", a, os.path.join(d, "out.wav")],
                   os.path.join(d, "out.wav")),
        "join": (["join", os.path.join(d, "j.wav"), a, b, "--fade-in", "3"],
                 os.path.join(d, "j.wav")),
    }


def setup(d):
    make(os.path.join(d, "a.wav"), 40)
    make(os.path.join(d, "b.wav"), 20)


def case_signals_clean_up(d):
    setup(d)
    rng = random.Random(10)
    originals = {n: digest(os.path.join(d, n)) for n in ("a.wav", "b.wav")}
    for name, (args, target) in jobs(d).items():
        # The result of an uninterrupted run, made in a copy of the folder.
        ref = tempfile.mkdtemp(dir=d)
        for n in ("a.wav", "b.wav"):
            subprocess.run(["cp", os.path.join(d, n), ref], check=True)
        ref_args = [x.replace(d + "/", ref + "/") for x in args]
        subprocess.run([CLI] + ref_args, check=True, capture_output=True)
        complete = digest(target.replace(d + "/", ref + "/"))
        subprocess.run(["rm", "-rf", ref], check=True)
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGXFSZ):
            for _ in range(3):
                before = set(os.listdir(d))
                # English: the summary's words are read below.
                p = subprocess.Popen([CLI] + args, stderr=subprocess.PIPE,
                                     env=dict(os.environ, KADRUNE_LANG="en"))
                time.sleep(rng.uniform(0, 0.25))
                p.send_signal(sig)
                _, err = p.communicate()
                err = err.decode()
                what = "%s %s rc %d: %s" % (name, sig.name, p.returncode, err)
                # -sig: ended before the handlers were in place, before any job.
                check(p.returncode in (0, EXIT[sig], -sig), what)
                if p.returncode > 0:
                    # One line, and a save's summary of what it did.
                    lines = err.strip().splitlines()
                    told = [l for l in lines if not l.startswith(("0 written", "1 written"))]
                    check(len(told) == 1, "one line: " + what)
                    if name == "save":
                        check(any(l.endswith("untouched") for l in lines), "no summary: " + what)
                after = set(os.listdir(d))
                extra = after - before - {os.path.basename(target)}
                check(not extra, "left beside the output: %s (%s)" % (extra, what))
                for n in ("a.wav", "b.wav"):
                    if os.path.join(d, n) != target:
                        check(digest(os.path.join(d, n)) == originals[n], n + " changed: " + what)
                if os.path.exists(target) and target != os.path.join(d, "a.wav"):
                    check(digest(target) == complete, "incomplete output: " + what)
                if target == os.path.join(d, "a.wav"):
                    now = digest(target)
                    check(now in (originals["a.wav"], complete), "a.wav is a fragment: " + what)
                    if now != originals["a.wav"]:
                        make(target, 40)
                        check(digest(target) == originals["a.wav"], "remade a.wav differs")
                if os.path.exists(target) and target != os.path.join(d, "a.wav"):
                    os.unlink(target)


def case_kill9_loop(d):
    a = os.path.join(d, "a.wav")
    pristine = os.path.join(d, "pristine.wav")
    make(pristine, 150)  # about 26 MB
    subprocess.run(["cp", pristine, a], check=True)
    original = digest(a)
    ref = os.path.join(d, "ref.wav")
    subprocess.run(["cp", a, ref], check=True)
    subprocess.run([CLI, "save", "--level", "600", ref], check=True, capture_output=True)
    complete = digest(ref)
    os.unlink(ref)
    rng = random.Random(3)
    for rnd in range(20):
        p = subprocess.Popen([CLI, "save", "--level", "600", a], stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0, 0.25))
        p.kill()
        p.wait()
        now = digest(a)
        check(now in (original, complete), "round %d: a.wav is a fragment" % rnd)
        if now == complete:
            subprocess.run(["cp", pristine, a], check=True)


def case_kill9_batch(d):
    """kill -9 at any moment of a save of many files in one call: every file
    is its original or the whole result, which is worked out here from the
    rule (each 16-bit sample times 500 / 1000, toward zero)."""
    names = [os.path.join(d, "f%02d.wav" % i) for i in range(40)]
    pristine = os.path.join(d, "pristine")
    os.mkdir(pristine)
    originals, results = {}, {}
    for i, path in enumerate(names):
        keep = os.path.join(pristine, os.path.basename(path))
        subprocess.run(["sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", keep,
                        "synth", "3", "sine", str(200 + 40 * i), "vol", "0.9"], check=True)
        subprocess.run(["cp", keep, path], check=True)
        originals[path] = digest(path)
        frames = array.array("h", samples(path))
        results[path] = array.array("h", (int(v * 500 / 1000) for v in frames)).tobytes()

    def state(path):
        if digest(path) == originals[path]:
            return "original"
        with wave.open(path, "rb") as w:
            check((w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, 44100),
                  "%s: the format changed" % path)
        return "result" if samples(path) == results[path] else "fragment"

    start = time.monotonic()
    subprocess.run([CLI, "save", "-q", "--level", "500"] + names, check=True)
    whole = time.monotonic() - start
    check(all(state(p) == "result" for p in names), "a finished save left a file unsaved")
    rng = random.Random(5)
    mixed = 0
    for rnd in range(16):
        for path in names:
            subprocess.run(["cp", os.path.join(pristine, os.path.basename(path)), path], check=True)
        jobs = ["-j", "1" if rnd % 2 else "2"]
        p = subprocess.Popen([CLI, "save", "-q", "--level", "500"] + jobs + names,
                             stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0, whole * 1.2))
        p.kill()
        p.wait()
        seen = set()
        for path in names:
            now = state(path)
            check(now != "fragment", "round %d: %s is a fragment" % (rnd, path))
            seen.add(now)
        mixed += len(seen) == 2
        # What a killed job left under a temporary name is no file of the
        # folder's and goes with the next save of that file.
        for name in os.listdir(d):
            check(name.endswith(".wav") or name.endswith(".$$$") or name == "pristine",
                  "round %d: %s appeared" % (rnd, name))
    print("rounds killed halfway through the files: %d of 16" % mixed)
    subprocess.run([CLI, "save", "-q", "--level", "500"] + names, check=True)
    check(not [n for n in os.listdir(d) if n.endswith(".$$$")],
          "the temporary files of the killed saves are still there")


def case_duplicates_once(d):
    a = os.path.join(d, "a.wav")
    make(a, 2)
    os.symlink("a.wav", os.path.join(d, "link.wav"))
    p = subprocess.run([CLI, "--lang", "en", "save", "--level", "500", a, os.path.join(d, ".", "a.wav"),
                        os.path.join(d, "link.wav")], capture_output=True)
    check(p.returncode == 0, p.stderr.decode())
    err = p.stderr.decode()
    check(err.count("named twice") == 2, err)
    # Half level once: every sample halved toward zero, by hand.
    ref = os.path.join(d, "ref.wav")
    make(ref, 2)
    src = samples(ref)
    got = samples(a)
    half = bytearray()
    for i in range(0, len(src), 2):
        v = int.from_bytes(src[i:i + 2], "little", signed=True)
        half += int(v * 500 / 1000).to_bytes(2, "little", signed=True)
    check(got == bytes(half), "the level was not applied exactly once")


def case_odd_size_export_equals_save(d):
    # 1001 data bytes of 4-byte frames: 250 whole frames, the last byte a
    # part frame that is dropped. Trims that overlap leave nothing, and a trim
    # within leaves whole frames only: 6 in rounds to 4, 7 out to 4 from the
    # 1000th byte, so [4, 996): worked out by hand.
    body = bytes(range(256)) * 3 + bytes(233)
    def write(path):
        with open(path, "wb") as f:
            f.write(b"RIFF" + (4 + 24 + 8 + 1001 + 1).to_bytes(4, "little") + b"WAVE")
            f.write(b"fmt " + (16).to_bytes(4, "little") + (1).to_bytes(2, "little") +
                    (2).to_bytes(2, "little") + (8000).to_bytes(4, "little") +
                    (32000).to_bytes(4, "little") + (4).to_bytes(2, "little") +
                    (16).to_bytes(2, "little"))
            f.write(b"data" + (1001).to_bytes(4, "little") + body + b"\0")
    src = os.path.join(d, "odd.wav")
    out = os.path.join(d, "exported.wav")
    # Trims that leave nothing are refused by both, and nothing is written.
    write(src)
    with open(src, "rb") as f:
        before = f.read()
    for cmd in (["export", "--skip-in", "600", "--skip-out", "600", src, out],
                ["save", "--skip-in", "600", "--skip-out", "600", src]):
        p = subprocess.run([CLI] + cmd, capture_output=True)
        check(p.returncode == 1, "%s: exit %d" % (cmd[0], p.returncode))
    check(not os.path.exists(out), "an empty export was written")
    with open(src, "rb") as f:
        check(f.read() == before, "an empty save changed the file")
    cases = [(["--skip-in", "6", "--skip-out", "7"], body[4:1000 - 4])]
    for trims, expected in cases:
        write(src)
        p = subprocess.run([CLI, "export"] + trims + [src, out], check=True, capture_output=True)
        # The dropped byte is noted.
        check(p.stderr.decode() == src + ": note: the data chunk ends 1 byte into a frame; "
              "only whole frames are used\n", repr(p.stderr))
        subprocess.run([CLI, "save"] + trims + [src], check=True, capture_output=True)
        for path in (out, src):
            with open(path, "rb") as f:
                raw = f.read()
            n = int.from_bytes(raw[40:44], "little")
            check(raw[44:44 + n] == expected, "%s %s: %d bytes" % (path, trims, n))
        os.unlink(out)


def main():
    global CLI
    CLI = os.path.abspath(sys.argv[1])
    case = sys.argv[2]
    with tempfile.TemporaryDirectory() as d:
        globals()["case_" + case](os.path.realpath(d))
    print("ok", case)


if __name__ == "__main__":
    main()
