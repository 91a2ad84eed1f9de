#!/usr/bin/env python3
"""Runs generated scores through zuv (and optionally TeX) and reports failures.

Usage: runfuzz.py --zuv BUILD/zuv --seed N --count K [--tex] [--jobs J] [--plain]
  A score fails when zuv exits non-zero, prints an ERROR line or a
  sanitizer report, or writes no .tex; with --tex also when
  tests/typeset/zuv_typeset.sh fails on it. Failing scores are copied
  to fuzz-failures/ in the current directory with zuv's output beside them.
"""

import argparse
import concurrent.futures as cf
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import genscore  # noqa: E402

TYPESET = os.path.join(HERE, '..', 'typeset', 'zuv_typeset.sh')
TEXDIR = os.path.join(HERE, '..', '..', 'tex')


def check(zuv, seed, plain, tex):
    text = genscore.generate(random.Random(seed), plain)
    work = tempfile.mkdtemp(prefix='zuvfuzz.')
    try:
        job = 's%d' % seed
        with open(os.path.join(work, job + '.zuv'), 'w') as f:
            f.write(text)
        try:
            p = subprocess.run([zuv, job], cwd=work, capture_output=True, text=True,
                               timeout=60, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            return seed, 'timeout', text, ''
        out = p.stdout + p.stderr
        if 'runtime error' in out or 'AddressSanitizer' in out or 'LeakSanitizer' in out:
            return seed, 'sanitizer', text, out
        if p.returncode != 0:
            return seed, 'exit %d' % p.returncode, text, out
        if 'ERROR' in out or 'WARNING' in out:
            return seed, 'message', text, out
        if not os.path.exists(os.path.join(work, job + '.tex')):
            return seed, 'no tex', text, out
        if tex:
            q = subprocess.run(['sh', TYPESET, zuv, os.path.join(work, job + '.zuv'), TEXDIR],
                               capture_output=True, text=True, timeout=300)
            if q.returncode != 0:
                return seed, 'tex', text, q.stdout + q.stderr
        return seed, None, text, ''
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--zuv', required=True)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--count', type=int, default=100)
    ap.add_argument('--jobs', type=int, default=8)
    ap.add_argument('--tex', action='store_true')
    ap.add_argument('--plain', action='store_true')
    a = ap.parse_args()
    zuv = os.path.abspath(a.zuv)
    fails = 0
    os.makedirs('fuzz-failures', exist_ok=True)
    with cf.ThreadPoolExecutor(a.jobs) as ex:
        futs = [ex.submit(check, zuv, a.seed + i, a.plain, a.tex) for i in range(a.count)]
        for fut in cf.as_completed(futs):
            seed, why, text, out = fut.result()
            if why:
                fails += 1
                base = os.path.join('fuzz-failures', 's%d' % seed)
                with open(base + '.zuv', 'w') as f:
                    f.write(text)
                with open(base + '.out', 'w') as f:
                    f.write(why + '\n' + out)
                print('s%d: %s' % (seed, why))
    print('%d scores, %d failed' % (a.count, fails))
    return 1 if fails else 0


if __name__ == '__main__':
    sys.exit(main())
