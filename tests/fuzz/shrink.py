#!/usr/bin/env python3
"""Shrinks a failing generated score by dropping whole input blocks and
then single symbols, keeping only changes after which the failure stays.

Usage: shrink.py --zuv BUILD/zuv --match TEXT score.zuv > small.zuv
  The failure is: zuv accepts the score (exit 0, no ERROR line) and the
  TeX run of tests/typeset/zuv_typeset.sh prints TEXT; with --zuv-match
  TEXT is looked for in zuv's own output instead (e.g. a sanitizer report).
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TYPESET = os.path.join(HERE, '..', 'typeset', 'zuv_typeset.sh')
TEXDIR = os.path.join(HERE, '..', '..', 'tex')


def fails(zuv, text, match, in_zuv):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, 'f.zuv')
        with open(path, 'w') as f:
            f.write(text)
        p = subprocess.run([zuv, 'f'], cwd=work, capture_output=True, text=True,
                           stdin=subprocess.DEVNULL, timeout=60)
        out = p.stdout + p.stderr
        if in_zuv:
            return match in out
        if p.returncode != 0 or 'ERROR' in out:
            return False
        q = subprocess.run(['sh', TYPESET, zuv, path, TEXDIR], capture_output=True,
                           text=True, timeout=300)
        return q.returncode != 0 and match in q.stdout + q.stderr


def split(text):
    """Header lines (up to the path line) and the body lines."""
    lines = text.split('\n')
    n = 0
    count = 0
    for i, line in enumerate(lines):
        if line.startswith('%'):
            continue
        count += 1
        if line.rstrip().endswith('/') and count >= 4:
            n = i + 1
            break
    return lines[:n], lines[n:]


def blocks(body, staves):
    """Groups body lines into blocks: a block ends with the voice end of
    its top staff."""
    out, cur, ends = [], [], 0
    for line in body:
        cur.append(line)
        toks = line.split()
        if toks and toks[-1] == '/':
            ends += 1
            if ends == staves:
                out.append(cur)
                cur, ends = [], 0
    if cur:
        out.append(cur)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--zuv', required=True)
    ap.add_argument('--match', required=True)
    ap.add_argument('--zuv-match', action='store_true')
    ap.add_argument('score')
    a = ap.parse_args()
    zuv = os.path.abspath(a.zuv)
    text = open(a.score).read()
    ok = lambda t: fails(zuv, t, a.match, a.zuv_match)
    if not ok(text):
        sys.exit('the score does not fail that way')
    head, body = split(text)
    staves = int([l for l in head if not l.startswith('%')][0].split()[0])
    bl = blocks(body, staves)
    i = 0
    while i < len(bl):
        trial = bl[:i] + bl[i + 1:]
        t = '\n'.join(head + sum(trial, []))
        if len(trial) and ok(t):
            bl = trial
        else:
            i += 1
    text = '\n'.join(head + sum(bl, []))
    # single symbols (and pairs, for symbols that come in twos)
    changed = True
    while changed:
        changed = False
        lines = text.split('\n')
        for li in range(len(head), len(lines)):
            j = 0
            while True:
                toks = lines[li].split()
                if j >= len(toks):
                    break
                done = False
                for width in (1, 2, 3):
                    if j + width > len(toks) or toks[j + width - 1] in ('/', '//'):
                        continue
                    trial = lines[:li] + [' '.join(toks[:j] + toks[j + width:])] + lines[li + 1:]
                    t = '\n'.join(trial)
                    if ok(t):
                        lines = trial
                        text = t
                        changed = done = True
                        break
                if not done:
                    j += 1
    sys.stdout.write(text + ('' if text.endswith('\n') else '\n'))


if __name__ == '__main__':
    main()
