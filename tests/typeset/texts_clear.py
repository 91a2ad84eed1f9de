#!/usr/bin/python3
"""texts_clear.py FILE.pdf: fails when a text touches the music, another text, or is cut off.

Every glyph of a text font (bar numbers, instrument names, titles, texts) is
compared with every glyph of the music fonts (clefs, accidentals, heads,
beams, meters), and with the glyphs of every other text (a heading with a
volta's label, say). The glyphs of one text come one after the other in the
page, each right of the one before; a music glyph or a step back left ends
it, so the letters of a word are never compared with each other. All are
measured on their outlines from the fonts' .pfb
files, row by row, as the ink they print: a text touches the music when in
some row, or the rows next to it, the two overlap. A text whose ink reaches
beyond the paper is cut off. Prints each fault and exits 1 when there is
one."""
import subprocess
import sys

try:
    from fontTools.pens.basePen import BasePen
    from fontTools.t1Lib import T1Font
    from pdfminer.converter import PDFPageAggregator
    from pdfminer.layout import LAParams
    from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager
    from pdfminer.pdfpage import PDFPage
except ImportError as missing:
    print(f'texts_clear.py needs python3-pdfminer and python3-fonttools ({missing})', file=sys.stderr)
    sys.exit(2)

ROW = 0.1  # height of a row of ink, in points on the page


class Flatten(BasePen):
    """The outline as closed polygons, curves cut into short lines."""

    def __init__(self, glyphs):
        super().__init__(glyphs)
        self.polygons, self.current = [], []

    def _moveTo(self, p):
        self.current = [p]

    def _lineTo(self, p):
        self.current.append(p)

    def _curveToOne(self, p1, p2, p3):
        (x0, y0) = self.current[-1]
        for i in range(1, 9):
            t = i / 8
            u = 1 - t
            self.current.append((u**3 * x0 + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t**3 * p3[0],
                                 u**3 * y0 + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t**3 * p3[1]))

    def _closePath(self):
        if len(self.current) > 2:
            self.polygons.append(self.current)
        self.current = []

    _endPath = _closePath


fonts, outlines = {}, {}


def outline(base, code):
    """The polygons of glyph `code` of font `base`, in font units (or None)."""
    key = (base, code)
    if key in outlines:
        return outlines[key]
    if base not in fonts:
        path = subprocess.run(['kpsewhich', base + '.pfb'], capture_output=True,
                              text=True).stdout.strip()
        font = None
        if path:
            font = T1Font(path)
            font.parse()
        fonts[base] = font
    font, polygons = fonts[base], None
    if font is not None:
        encoding = font.font['Encoding']
        name = encoding[code] if code < len(encoding) else None
        glyphs = font.getGlyphSet()
        if name and name in glyphs:
            pen = Flatten(glyphs)
            glyphs[name].draw(pen)
            polygons = pen.polygons or None
    outlines[key] = polygons
    return polygons


def profile(polygons, place):
    """Row (page y / ROW, rounded) -> (leftmost, rightmost) ink x on the page."""
    rows = {}
    for poly in polygons:
        pts = [place(p) for p in poly]
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            if ay == by:
                continue
            lo, hi = min(ay, by), max(ay, by)
            r = int(lo / ROW) + 1
            while r * ROW < hi:
                x = ax + (r * ROW - ay) * (bx - ax) / (by - ay)
                left, right = rows.get(r, (x, x))
                rows[r] = (min(left, x), max(right, x))
                r += 1
    return rows


class Glyphs(PDFPageAggregator):
    """Keeps every character's font, code and ink rows on the page."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.found = []

    def render_char(self, matrix, font, fontsize, scaling, rise, cid, ncs, graphicstate):
        base = (getattr(font, 'fontname', '') or '').split('+')[-1].lower()
        polygons = outline(base, cid)
        if polygons:
            a, b, c, d, e, f = matrix
            scale = fontsize / 1000.0

            def place(p):
                x, y = p[0] * scale * scaling, p[1] * scale + rise
                return (a * x + c * y + e, b * x + d * y + f)

            rows = profile(polygons, place)
            if rows:
                xs = [v for pair in rows.values() for v in pair]
                self.found.append((base, cid, rows, min(xs), max(xs), min(rows), max(rows)))
        return super().render_char(matrix, font, fontsize, scaling, rise, cid, ncs, graphicstate)


def touch(one, other):
    """Whether two glyphs' ink meets (their boxes first, then row by row)."""
    if one[3] > other[4] or other[3] > one[4] or one[5] > other[6] or other[5] > one[6]:
        return False
    for r, (left, right) in one[2].items():
        for near in (r - 1, r, r + 1):
            o = other[2].get(near)
            if o and left <= o[1] and o[0] <= right:
                return True
    return False


def main(args):
    manager = PDFResourceManager()
    device = Glyphs(manager, laparams=LAParams())
    interpreter = PDFPageInterpreter(manager, device)
    faults = 0
    with open(args[0], 'rb') as f:
        for page_no, page in enumerate(PDFPage.get_pages(f), 1):
            device.found = []
            interpreter.process_page(page)
            music = [g for g in device.found if g[0].startswith('musix')]
            texts, runs, run, last_x = [], [], 0, None
            for g in device.found:
                if g[0].startswith('musix'):
                    last_x = None
                    continue
                if last_x is None or g[3] < last_x:
                    run += 1
                last_x = g[3]
                texts.append(g)
                runs.append(run)
            left, bottom, right, top = page.mediabox
            for t in texts:
                if t[3] < left or t[4] > right or t[5] * ROW < bottom or t[6] * ROW > top:
                    faults += 1
                    print(f'off the paper p{page_no}: {t[0]}/{t[1]} at x={t[3]:.2f} y={t[5]*ROW:.2f}')
                for m in music:
                    if touch(t, m):
                        faults += 1
                        print(f'touch p{page_no}: {t[0]}/{t[1]} at x={t[3]:.2f} y={t[5]*ROW:.2f}'
                              f' vs {m[0]}/{m[1]} at x={m[3]:.2f} y={m[5]*ROW:.2f}')
            for i, t in enumerate(texts):
                for j in range(i + 1, len(texts)):
                    u = texts[j]
                    if runs[j] != runs[i] and touch(t, u):
                        faults += 1
                        print(f'texts touch p{page_no}: {t[0]}/{t[1]} at x={t[3]:.2f} y={t[5]*ROW:.2f}'
                              f' vs {u[0]}/{u[1]} at x={u[3]:.2f} y={u[5]*ROW:.2f}')
    print(f'faults: {faults}')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
