#!/usr/bin/python3
"""numbers_clear.py FILE.pdf: fails when a bar number touches the music.

Every glyph of the italic text font (the bar numbers) is compared with every
glyph of the music fonts (clefs, key and note accidentals, heads, meters):
their ink boxes, from the glyph outlines of the fonts' .pfb files, must not
overlap. Prints each touch and exits 1 when there is one."""
import subprocess
import sys

try:
    from fontTools.pens.boundsPen import BoundsPen
    from fontTools.t1Lib import T1Font
    from pdfminer.converter import PDFPageAggregator
    from pdfminer.layout import LAParams
    from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager
    from pdfminer.pdfpage import PDFPage
except ImportError as missing:
    print(f'numbers_clear.py needs python3-pdfminer and python3-fonttools ({missing})', file=sys.stderr)
    sys.exit(2)

fonts = {}


def glyph_box(base, code):
    """The ink box of glyph `code` of font `base` in font units, or None."""
    if base not in fonts:
        path = subprocess.run(['kpsewhich', base + '.pfb'], capture_output=True,
                              text=True).stdout.strip()
        font = None
        if path:
            font = T1Font(path)
            font.parse()
        fonts[base] = font
    font = fonts[base]
    if font is None:
        return None
    encoding = font.font['Encoding']
    name = encoding[code] if code < len(encoding) else None
    glyphs = font.getGlyphSet()
    if not name or name not in glyphs:
        return None
    pen = BoundsPen(glyphs)
    glyphs[name].draw(pen)
    return pen.bounds


class Glyphs(PDFPageAggregator):
    """Keeps every character's font, code and page box."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.found = []

    def render_char(self, matrix, font, fontsize, scaling, rise, cid, ncs, graphicstate):
        base = (getattr(font, 'fontname', '') or '').split('+')[-1].lower()
        box = glyph_box(base, cid)
        if box:
            a, _, _, d, e, f = matrix
            scale = fontsize / 1000.0
            x0, x1 = e + a * box[0] * scale * scaling, e + a * box[2] * scale * scaling
            y0, y1 = f + d * (box[1] * scale + rise), f + d * (box[3] * scale + rise)
            self.found.append((base, cid, min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)))
        return super().render_char(matrix, font, fontsize, scaling, rise, cid, ncs, graphicstate)


def main(path):
    manager = PDFResourceManager()
    device = Glyphs(manager, laparams=LAParams())
    interpreter = PDFPageInterpreter(manager, device)
    touches = 0
    with open(path, 'rb') as f:
        for page_no, page in enumerate(PDFPage.get_pages(f), 1):
            device.found = []
            interpreter.process_page(page)
            numbers = [g for g in device.found if g[0].startswith('cmti')]
            music = [g for g in device.found if g[0].startswith('musix')]
            for n in numbers:
                for m in music:
                    if n[2] < m[4] and m[2] < n[4] and n[3] < m[5] and m[3] < n[5]:
                        touches += 1
                        print(f'touch p{page_no}: {n[0]}/{n[1]} at x={n[2]:.2f} y={n[3]:.2f}'
                              f' vs {m[0]}/{m[1]} at x={m[2]:.2f} y={m[3]:.2f}')
    print(f'touches: {touches}')
    return 1 if touches else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
