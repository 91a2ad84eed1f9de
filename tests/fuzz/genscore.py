#!/usr/bin/env python3
"""Writes random but valid zuv scores, for fuzzing the whole pipeline.

Usage: genscore.py [--seed N] [--count K] [--out DIR] [--plain]
  Without --out one score goes to standard output; with --out, K scores
  named s<seed>.zuv ... are written into DIR.
  --plain leaves out the notation elements (slurs, ties, dynamics, ...).

Every score keeps the rules zuv checks: each voice of a block fills whole
bars, every voice of a block has the same number of bars, at most 15 bars
and 200 notes per voice and block, no note spans a bar line, forced beams
hold only notes shorter than a quarter, repeats and voltas stand in voice 1,
meter changes at block start, at most one key change and one multibar rest
per block, and forced line breaks count up within the header's systems.
"""

import argparse
import os
import random
import sys

DUR = {'9': 128, '0': 64, '2': 32, '4': 16, '8': 8, '1': 4, '3': 2, '6': 1}
METERS = [(2, 4), (3, 4), (4, 4), (6, 8), (2, 2)]
CLEFS = {'t': 35, 'b': 23, 'a': 29, 'n': 27, 's': 33}
LETTERS = 'cdefgab'


def bar_len(num, den):
    return num * (32 if den == 2 else DUR[str(den)])


def level_of(letter, octave):
    return LETTERS.index(letter) + 7 * octave + 1


def nearest_level(letter, running):
    """The level an octave-less note gets: the nearest such letter."""
    s = LETTERS.index(letter)
    cur = (running - 1) % 7
    return running + ((s - cur + 3) % 7) - 3


class Voice:
    """Pitch state of one voice line across blocks."""

    def __init__(self, mid):
        self.mid = mid
        self.lo = mid - 8
        self.hi = mid + 8
        self.level = mid


class Gen:
    def __init__(self, rng, plain):
        self.r = rng
        self.plain = plain
        self.last_code = '0'   # duration code in force, in file order
        self.elements = False

    # --- pitches -------------------------------------------------------
    def pitch(self, v, allow_relative=True, min_oct=1):
        """Returns (text of letter+octave, level) for a note in range.
        The text is the letter and an octave digit, or the letter alone
        when the nearest-letter rule lands in range."""
        r = self.r
        for _ in range(50):
            target = r.randint(v.lo, v.hi)
            if r.random() < 0.6:
                target = max(v.lo, min(v.hi, v.level + r.randint(-4, 4)))
            letter = LETTERS[(target - 1) % 7]
            octave = (target - 1) // 7
            if octave < min_oct or octave > 7:
                continue
            return letter, octave, target
        return 'c', 4, level_of('c', 4)

    def acc(self):
        x = self.r.random()
        if x < 0.08:
            return 's'
        if x < 0.14:
            return 'f'
        if x < 0.17:
            return 'n'
        return ''

    def note_text(self, v, code, dot='', rest=False, extra=''):
        """One note or rest with an explicit or inherited duration code."""
        r = self.r
        if rest:
            self.last_code = code
            return 'r' + code + dot + extra
        letter, octave, level = self.pitch(v)
        rel = nearest_level(letter, v.level)
        if code == self.last_code and r.random() < 0.25 and rel == level and not dot:
            txt = letter           # duration and octave both inherited
        elif r.random() < 0.2 and rel == level:
            txt = letter + code    # octave inherited
        else:
            txt = letter + code + str(octave)
        self.last_code = code
        v.level = level
        txt += self.acc()
        if r.random() < 0.1:
            txt += r.choice('ul')
        return txt + dot + extra

    def elems_after(self, state, in_xtup=False):
        """Ornaments and dynamics written after a note."""
        if not self.elements:
            return []
        r = self.r
        out = []
        if r.random() < 0.08:
            orns = ['o.', 'o_', 'o>', 'ou', 'ot', 'om', 'o+']
            out.append(r.choice(orns if in_xtup else orns + ['of']))
        if r.random() < 0.06:
            out.append('D' + r.choice(['p', 'pp', 'mp', 'mf', 'f', 'ff', 'sfz', 'fp']))
        return out

    def attach(self, toks):
        """Adds slurs, ties and grace notes to the notes of one voice."""
        if not self.elements:
            return toks
        r = self.r
        # main notes that may carry a slur or tie: index after which to
        # write the mark (past the chord notes that belong to the note)
        spots = []
        for i, tok in enumerate(toks):
            if tok[0] in 'abcdefg' and not tok.endswith(('.', ',')):
                j = i
                while j + 1 < len(toks) and toks[j + 1].startswith('z'):
                    j += 1
                spots.append(j)
        after = {}
        k = 0
        while k + 1 < len(spots):
            x = r.random()
            if x < 0.06:
                after.setdefault(spots[k], []).append('t')
                after.setdefault(spots[k + 1], []).append('t')
                k += 2
            elif x < 0.16:
                end = min(len(spots) - 1, k + r.randint(1, 5))
                after.setdefault(spots[k], []).append('s')
                after.setdefault(spots[end], []).append('s')
                k = end + 1
            else:
                k += 1
        out = []
        for i, tok in enumerate(toks):
            prev = out[-1] if out else ''
            if (tok[0] in 'abcdefg' and r.random() < 0.04 and prev != '['
                    and not prev.endswith(('.', ',')) and 'x' not in tok
                    and not prev.startswith(('C', 'G'))):
                n = r.randint(1, 2)
                g = 'G' + (str(n) if n > 1 else '') + r.choice(['', 'x', 's', 'u', 'l'])
                out.append(g)
                for _ in range(n):
                    out.append(r.choice(LETTERS) + r.choice('345'))
            out.append(tok)
            out += after.get(i, [])
        return out

    # --- bars ----------------------------------------------------------
    def fill(self, v, length, state, allow_rest=True):
        """Tokens and note count of music lasting exactly `length` 64ths,
        starting at the start of a bar (or pickup)."""
        r = self.r
        toks = []
        notes = 0
        t = 0
        while t < length:
            left = length - t
            kind = r.random()
            # forced beam of short notes
            if kind < 0.12 and left >= 8:
                codes = [c for c in '813' if DUR[c] <= left]
                n = r.randint(2, 4)
                group = []
                used = 0
                for _ in range(n):
                    cs = [c for c in codes if used + DUR[c] <= left]
                    if not cs:
                        break
                    c = r.choice(cs[:2] if r.random() < 0.9 else cs)
                    group.append(self.note_text(v, c))
                    group += self.elems_after(state)
                    used += DUR[c]
                if len(group) >= 1 and used > 0:
                    toks.append('[')
                    toks += group
                    toks.append(']')
                    t += used
                    notes += sum(1 for g in group if g[0] in 'abcdefgr')
                    continue
            # xtuplet
            if kind < 0.2:
                cs = [c for c in '248' if DUR[c] <= left and t % DUR[c] == 0]
                if cs:
                    c = r.choice(cs)
                    n = r.choice([3, 3, 3, 2, 5, 6])
                    letter, octave, level = self.pitch(v, min_oct=2)
                    v.level = level
                    self.last_code = c
                    toks.append(letter + c + str(octave) + 'x' + str(n))
                    toks += self.elems_after(state, True)
                    for _ in range(n - 1):
                        letter, octave, level = self.pitch(v, min_oct=2)
                        v.level = level
                        toks.append(letter + str(octave))
                        toks += self.elems_after(state, True)
                    t += DUR[c]
                    notes += n
                    continue
            # dotted pair
            if kind < 0.28:
                cs = [c for c in '48' if 2 * DUR[c] <= left]
                if cs:
                    c = r.choice(cs)
                    mark = r.choice('.,')
                    total = 2 * DUR[c] if mark == '.' else DUR[c] * 3 // 2
                    if total <= left:
                        toks.append(self.note_text(v, c, extra=mark))
                        letter, octave, level = self.pitch(v)
                        v.level = level
                        toks.append(letter + str(octave))
                        toks += self.elems_after(state)
                        t += total
                        notes += 2
                        continue
            # chord
            if kind < 0.34 and not self.plain or kind < 0.31:
                cs = [c for c in '0248' if DUR[c] <= left]
                if cs:
                    c = r.choice(cs)
                    toks.append(self.note_text(v, c))
                    base = v.level
                    for step in sorted(r.sample([2, 4, 5, 7], r.randint(1, 2))):
                        lv = base + step
                        if lv > v.hi + 3:
                            break
                        toks.append('z' + LETTERS[(lv - 1) % 7] + str((lv - 1) // 7))
                    toks += self.elems_after(state)
                    t += DUR[c]
                    notes += 1
                    continue
            # plain note or rest, maybe dotted
            cs = [c for c in '024813' if DUR[c] <= left]
            weights = {'0': 1, '2': 3, '4': 6, '8': 5, '1': 3, '3': 1}
            c = r.choices(cs, [weights[x] for x in cs])[0]
            d = DUR[c]
            dot = ''
            if c in '02481' and r.random() < 0.15 and d * 3 // 2 <= left:
                dot, d = 'd', d * 3 // 2
            elif c in '0248' and r.random() < 0.03 and d * 7 // 4 <= left:
                dot, d = 'dd', d * 7 // 4
            rest = allow_rest and r.random() < 0.12
            toks.append(self.note_text(v, c, dot, rest))
            if not rest:
                toks += self.elems_after(state)
            t += d
            notes += 1
        return toks, notes


def wrap(tokens, width=90):
    lines, cur = [], ''
    for tok in tokens:
        if cur and len(cur) + 1 + len(tok) > width:
            lines.append(cur)
            cur = tok
        else:
            cur = (cur + ' ' + tok) if cur else tok
    if cur:
        lines.append(cur)
    return lines


def generate(rng, plain=False):
    g = Gen(rng, plain)
    r = rng
    nv = r.choice([1, 1, 2, 2, 3, 4])
    noinst = r.randint(1, nv)
    num, den = r.choice(METERS)
    lenbar = bar_len(num, den)
    beat = 32 if den == 2 else DUR[str(den)]
    pickup_beats = 0
    if r.random() < 0.3:
        pickup_beats = r.randint(1, num - 1) if num > 1 else 0
    key = r.randint(-4, 4)
    size = r.choice([16, 20, 20, 20, 24, 29])
    clefs = []
    for s in range(nv):
        if nv == 1:
            clefs.append(r.choice('ttba'))
        elif s == 0:
            clefs.append(r.choice('bbna'))
        else:
            clefs.append(r.choice('tta' if s < nv - 1 else 't'))
    two = [r.random() < 0.35 for _ in range(nv)]
    g.elements = (not plain) and r.random() < 0.6

    voices = {}
    for s in range(nv):
        voices[(s, 1)] = Voice(CLEFS[clefs[s]] + (1 if two[s] else 0))
        if two[s]:
            voices[(s, 2)] = Voice(CLEFS[clefs[s]] - 3)

    nblocks = r.randint(1, 4)
    blocks = []
    total_bars = 0
    meter = (num, den)
    first = True
    for b in range(nblocks):
        nbars = r.randint(1, 6 if nv > 2 else 8)
        new_meter = None
        if not first and r.random() < 0.25:
            new_meter = r.choice(METERS)
            meter = new_meter
        blen = bar_len(*meter)
        bar_lengths = [blen] * nbars
        if first and pickup_beats:
            bar_lengths = [pickup_beats * beat] + bar_lengths
        mbar = None
        if r.random() < 0.15 and len(bar_lengths) > 1:
            mbar = r.randrange(1 if first and pickup_beats else 0, len(bar_lengths))
        mlen = r.randint(2, 5)
        key_bar = r.randrange(len(bar_lengths)) if r.random() < 0.2 else None
        key_new = r.randint(-4, 4)
        blocks.append(dict(first=first, meter=new_meter, bars=bar_lengths,
                           mbar=mbar, mlen=mlen, key_bar=key_bar, key=key_new))
        total_bars += len(bar_lengths) + ((mlen - 1) if mbar is not None else 0)
        first = False

    # systems and pages
    bars_counted = sum(len(bl['bars']) for bl in blocks)
    per_page = {1: 12, 2: 7, 3: 5, 4: 3}[nv]
    nsyst = max(1, min(bars_counted, (bars_counted + r.randint(2, 4) - 1) // r.randint(2, 4)))
    npages = max(1, (nsyst + per_page - 1) // per_page)
    if npages > nsyst:
        npages = nsyst

    out = []
    out.append('%% generated nv=%d meter=%d/%d pickup=%d' % (nv, num, den, pickup_beats))
    out.append('%d %d %d %d %d %d %d %d %d %d %d %s' % (
        nv, noinst, num, den, num, den, pickup_beats, key, npages, nsyst, size,
        r.choice(['0', '0.08', '0.1'])))
    for i in range(noinst):
        out.append('Instrument%d' % (i + 1))
    out.append(''.join(clefs))
    out.append('./')
    # Slurs and ties are drawn only with PostScript slurs; without "Ap" the
    # writer stops at the first slurred note.
    if g.elements:
        out.append('Ap')

    # forced line breaks: system n begins at a block's first bar
    bar_at = 0
    last_ln, last_bar = 1, 0
    block_ln = []
    for bl in blocks:
        ln = None
        if bar_at > 0 and r.random() < 0.4:
            # every system keeps 1 to 5 bars, so that none is overfull
            cand = [n for n in range(last_ln + 1, nsyst + 1)
                    if n - last_ln <= bar_at - last_bar <= 5 * (n - last_ln) and
                    nsyst - n + 1 <= bars_counted - bar_at <= 5 * (nsyst - n + 1)]
            if cand:
                ln = r.choice(cand)
                last_ln, last_bar = ln, bar_at
        block_ln.append(ln)
        bar_at += len(bl['bars'])

    volta_open = False
    for bi, bl in enumerate(blocks):
        nb = len(bl['bars'])
        # per voice, per bar tokens
        order = []
        for s in range(nv):
            order.append((s, 1))
            if two[s]:
                order.append((s, 2))
        # decide voice-1 decorations per bar
        deco_start = [[] for _ in range(nb)]
        deco_end = [[] for _ in range(nb)]
        volta_here = False      # one volta symbol per block
        for k in range(nb):
            if bl['first'] and k == 0 and pickup_beats:
                continue
            x = r.random()
            if x < 0.06:
                deco_start[k].append('Rl')
            elif x < 0.1:
                deco_end[k].append('Rr')
            elif x < 0.12:
                deco_end[k].append('Rd')
            if volta_here:
                continue
            if r.random() < 0.1:
                deco_start[k].append('V' + r.choice(['1', '2', '1.-2.']))
                volta_open = volta_here = True
            elif volta_open and r.random() < 0.3:
                deco_start[k].append('Vx')
                volta_open = False
                volta_here = True
        for (s, vn) in order:
            v = voices[(s, vn)]
            state = {}
            toks = []
            if (s, vn) == (0, 1):
                if block_ln[bi]:
                    toks.append('L%d' % block_ln[bi])
                if bl['meter']:
                    mn, md = bl['meter']
                    toks.append('m%d%d%d%d' % (mn, md, mn, md))
            for k, blen in enumerate(bl['bars']):
                if (s, vn) == (0, 1):
                    if bl['key_bar'] == k:
                        toks.append('K+0%+d' % bl['key'])
                    toks += deco_start[k]
                clef = vn == 1 and r.random() < 0.05 and bl['mbar'] != k
                if clef:
                    nc = r.choice(list(CLEFS))
                    toks.append('C' + nc)
                    mid = CLEFS[nc]
                    v.mid, v.lo, v.hi = mid, mid - 8, mid + 8
                    v.level = mid
                    if two[s]:
                        v2 = voices[(s, 2)]
                        v2.lo, v2.hi, v2.level = mid - 11, mid + 5, mid - 3
                if bl['mbar'] == k:
                    toks.append('rm%d' % bl['mlen'])
                elif r.random() < 0.06 and not clef:
                    toks.append('rp')
                    # a whole-bar rest makes the bar's length the code in force
                    for code, d in DUR.items():
                        if d == blen:
                            g.last_code = code
                else:
                    t, _ = g.fill(v, blen, state)
                    toks += t
                if (s, vn) == (0, 1):
                    toks += deco_end[k]
                if k < nb - 1 and r.random() < 0.6:
                    toks.append('|')
            ending = '//' if (vn == 1 and two[s]) else '/'
            lines = wrap(g.attach(toks) + [ending])
            out += lines
    return '\n'.join(out) + '\n'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--count', type=int, default=1)
    ap.add_argument('--out')
    ap.add_argument('--plain', action='store_true')
    a = ap.parse_args()
    if not a.out:
        sys.stdout.write(generate(random.Random(a.seed), a.plain))
        return
    os.makedirs(a.out, exist_ok=True)
    for i in range(a.count):
        seed = a.seed + i
        with open(os.path.join(a.out, 's%d.zuv' % seed), 'w') as f:
            f.write(generate(random.Random(seed), a.plain))


if __name__ == '__main__':
    main()
