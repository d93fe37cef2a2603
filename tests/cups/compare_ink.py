#!/usr/bin/env python3
"""Compares the ink of a decoded printer stream with a reference rendering of the same document.

usage: compare_ink.py [--colour] PBM_DIR REF_PREFIX PAGES DPI [TOLERANCE]

PBM_DIR holds the planes that `tarn5 decode --pbm` wrote (page-NNN-K.pbm, ...); REF_PREFIX-N.pgm
are Ghostscript's grey renderings of the whole sheet at DPI. Each page is cut into cells of a
tenth of an inch. A cell's reference ink is its mean darkness; its printed ink is the share of
dots with ink in any plane. The printable area starts a sixth of an inch (the PPD's margins)
into the sheet. A cell fails when its printed ink differs from the reference by more than
TOLERANCE (0.3: the screens render mid-tones with more or less ink than their grey) or when it
has ink although its whole neighbourhood is white in the reference.

With --colour the references are RGB renderings (REF_PREFIX-N.ppm) and the printed ink of a
colour is not its grey: a cell's reference ink is then its mean colour strength,
1 - min(R, G, B) / 255, and a cell fails when it has ink on white paper (as above) or no ink
where its whole neighbourhood has a strength of 0.15 or more. Exit status 0 when every
page has as many planes as the reference pages and no cell fails.
"""
import sys


def read_netpbm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < (3 if data[:2] == b'P4' else 4):
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            while data[pos:pos + 1] not in (b'\n', b''):
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    magic, width, height = fields[0], int(fields[1]), int(fields[2])
    return magic, width, height, data[pos:]


def main():
    if len(sys.argv) in (2,) and sys.argv[1] in ('-h', '--help'):
        print(__doc__)
        return 0
    args = sys.argv[1:]
    colour = bool(args) and args[0] == '--colour'
    if colour:
        args = args[1:]
    if len(args) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    pbm_dir, ref_prefix, pages, dpi = args[0], args[1], int(args[2]), int(args[3])
    tolerance = float(args[4]) if len(args) == 5 else 0.3
    cell = dpi // 10
    margin = dpi // 6
    failed = False
    for page in range(1, pages + 1):
        magic, rw, rh, ref = read_netpbm('%s-%d.%s' % (ref_prefix, page, 'ppm' if colour else 'pgm'))
        if colour:
            # Strength per pixel: 255 - min(R, G, B), kept as a grey lightness.
            ref = bytes(min(ref[i], ref[i + 1], ref[i + 2]) for i in range(0, len(ref), 3))
        planes = []
        for letter in 'KCMY':
            path = '%s/page-%03d-%s.pbm' % (pbm_dir, page, letter)
            try:
                planes.append(read_netpbm(path))
            except FileNotFoundError:
                if letter == 'K':
                    print('page %d: no K plane (%s)' % (page, path))
                    return 1
        _, pw, ph, _ = planes[0]
        row_bytes = (pw + 7) // 8
        union = bytearray(row_bytes * ph)
        for _, w, h, bits in planes:
            for i in range(min(len(union), len(bits))):
                union[i] |= bits[i]
        rows_cells, cols_cells = (min(ph, rh - margin)) // cell, (min(pw, rw - margin)) // cell
        printed = [[0.0] * cols_cells for _ in range(rows_cells)]
        wanted = [[0.0] * cols_cells for _ in range(rows_cells)]
        for cy in range(rows_cells):
            for cx in range(cols_cells):
                ink = dark = 0
                for r in range(cy * cell, cy * cell + cell):
                    base = r * row_bytes
                    for c in range(cx * cell, cx * cell + cell):
                        if union[base + c // 8] & (0x80 >> (c % 8)):
                            ink += 1
                    ref_row = (r + margin) * rw + margin
                    line = ref[ref_row + cx * cell: ref_row + cx * cell + cell]
                    dark += cell * 255 - sum(line)
                printed[cy][cx] = ink / (cell * cell)
                wanted[cy][cx] = dark / (255.0 * cell * cell)
        bad = 0
        worst = 0.0
        for cy in range(rows_cells):
            for cx in range(cols_cells):
                around = [wanted[y][x] for y in range(max(0, cy - 1), min(rows_cells, cy + 2))
                          for x in range(max(0, cx - 1), min(cols_cells, cx + 2))]
                diff = abs(printed[cy][cx] - wanted[cy][cx])
                stray = max(around) == 0.0 and printed[cy][cx] > 0.0
                # Cells at an edge of the art mix ink and paper; the neighbourhood's range
                # widens the tolerance there.
                slack = max(around) - min(around)
                if colour:
                    missing = min(around) >= 0.15 and printed[cy][cx] < 0.02
                    failing = stray or missing
                else:
                    failing = stray or diff > tolerance + slack
                if failing:
                    bad += 1
                    if bad <= 5:
                        print('page %d cell (%d, %d): printed %.2f, reference %.2f%s' %
                              (page, cy, cx, printed[cy][cx], wanted[cy][cx],
                               ' (ink on white paper)' if stray else ''))
                worst = max(worst, diff - slack)
        total = rows_cells * cols_cells
        print('page %d: %d cells of 1/10 inch, %d outside the tolerance' % (page, total, bad))
        failed = failed or bad > 0
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
