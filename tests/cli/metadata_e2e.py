#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Metadata end to end: kadrune-cli on sox-made files carrying LIST/INFO, bext
and cue markers; the results read back by python's wave, sox and info --json."""
import json
import os
import struct
import subprocess
import sys
import tempfile
import wave

CLI = sys.argv[1]


def chunk(cid, body):
    return cid + struct.pack('<I', len(body)) + body + (b'\0' if len(body) & 1 else b'')


def chunks_of(b):
    out, at = [], 12
    while at + 8 <= len(b):
        cid, size = b[at:at + 4], struct.unpack('<I', b[at + 4:at + 8])[0]
        out.append((cid, b[at + 8:at + 8 + size]))
        at += 8 + size + (size & 1)
    return out


def build(path, before, after):
    """A sox-made 8 kHz mono file with chunks added around its data."""
    subprocess.run(['sox', '-n', '-r', '8000', '-c', '1', '-b', '16', path, 'synth', '0.5', 'sine', '440'],
                   check=True)
    b = open(path, 'rb').read()
    parts = [c for c in chunks_of(b)]
    body = b'WAVE'
    for cid, data in parts:
        if cid == b'data':
            body += b''.join(before)
        body += chunk(cid, data)
    body += b''.join(after)
    open(path, 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)


def info_list():
    return chunk(b'LIST', b'INFO' + chunk(b'INAM', b'A title\0') + chunk(b'IART', b'Someone\0'))


def cue(points):
    body = struct.pack('<I', len(points))
    for pid, frame in points:
        body += struct.pack('<II4sIII', pid, frame, b'data', 0, 0, frame)
    return chunk(b'cue ', body)


def labels(items):
    return chunk(b'LIST', b'adtl' + b''.join(chunk(b'labl', struct.pack('<I', i) + t + b'\0') for i, t in items))


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True)


def case_save_keeps_info_through_sox_and_wave(d):
    p = os.path.join(d, 'a.wav')
    build(p, [info_list()], [cue([(1, 100), (2, 3000)]), labels([(1, b'one'), (2, b'two')])])
    r = run('save', p, '--skip-in', '400', '--level', '900')
    assert r.returncode == 0, r.stderr
    with wave.open(p) as w:
        assert w.getnframes() == 4000 - 200, w.getnframes()
    kept = [c for c in chunks_of(open(p, 'rb').read()) if c[0] not in (b'fmt ', b'data')]
    assert [c[0] for c in kept] == [b'LIST', b'cue ', b'LIST'], kept
    assert kept[0][1] == info_list()[8:]
    # The point at frame 100 was cut with its label; the other moved by 200.
    assert kept[1][1] == cue([(2, 2800)])[8:]
    info = json.loads(run('info', '--json', p).stdout)
    assert info['info'] == {'INAM': 'A title', 'IART': 'Someone'}, info['info']
    assert info['cues'] == [{'id': 2, 'frame': 2800, 'label': 'two', 'note': ''}], info['cues']
    assert [c['id'] for c in info['chunks']] == ['fmt ', 'LIST', 'data', 'cue ', 'LIST']
    assert info['chunks'][2]['position'] == 0
    # sox reads the result through its chunks to the same samples.
    frames = subprocess.run(['soxi', '-s', p], capture_output=True, text=True, check=True).stdout
    assert frames.strip() == '3800', frames
    out = os.path.join(d, 'b.wav')
    subprocess.run(['sox', p, out], check=True)
    with wave.open(p) as w1, wave.open(out) as w2:
        assert w1.readframes(4000) == w2.readframes(4000)


def case_join_seams(d):
    a, b, out = (os.path.join(d, n) for n in ('a.wav', 'b.wav', 'j.wav'))
    build(a, [], [])
    build(b, [], [cue([(5, 10)]), labels([(5, b'in b')])])
    r = run('join', out, a, b)
    assert r.returncode == 0, r.stderr
    with wave.open(out) as w:
        assert w.getnframes() == 8000
    info = json.loads(run('info', '--json', out).stdout)
    # Ids are new past the first clip's: a later clip's own points, then its seam.
    assert info['cues'] == [{'id': 1, 'frame': 0, 'label': 'a.wav', 'note': ''},
                            {'id': 3, 'frame': 4000, 'label': 'b.wav', 'note': ''},
                            {'id': 2, 'frame': 4010, 'label': 'in b', 'note': ''}], info['cues']


def case_empty_region_refused(d):
    p = os.path.join(d, 'e.wav')
    build(p, [info_list()], [])
    before = open(p, 'rb').read()
    for args in (['save', p], ['export', p, os.path.join(d, 'x.wav')]):
        r = run(*args, '--skip-in', '4000', '--skip-out', '4000')
        assert r.returncode == 1, (args, r.returncode, r.stderr)
        assert 'ファイルの保存に失敗しました' in r.stderr and 'e.wav' in r.stderr, r.stderr
        assert open(p, 'rb').read() == before
    assert not os.path.exists(os.path.join(d, 'x.wav'))


if __name__ == '__main__':
    with tempfile.TemporaryDirectory() as d:
        globals()['case_' + sys.argv[2]](d)
    print('ok')
