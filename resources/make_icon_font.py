#!/usr/bin/python3
"""Builds the icon font "tarnwickicons": 40 simple geometric icons at 'A'-'N' and 'a'-'z',
TrueType outlines, 512 units per em. Run at build time: make_icon_font.py OUTPUT.ttf"""
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

EM = 512
ASCENT = 448
DESCENT = -64
ADVANCE = 512
# Icons sit in the box 32..480 x 0..448, centred on (256, 224).
CX, CY = 256, 224
# A fixed head timestamp (2024-01-01 in seconds since 1904) keeps the build reproducible.
FIXED_TIME = 2082844800 + 1704067200


def signed_area(points):
    area = 0.0
    for i, (x0, y0) in enumerate(points):
        x1, y1 = points[(i + 1) % len(points)]
        area += x0 * y1 - x1 * y0
    return area / 2.0


def oriented(points, hole):
    # TrueType fills by the nonzero rule: outer contours run clockwise (negative area with
    # y up), holes counter-clockwise, so holes cut out of their outer contour.
    clockwise = signed_area(points) < 0
    if clockwise == hole:
        points = list(reversed(points))
    return points


def rounded(points):
    return [(int(round(x)), int(round(y))) for x, y in points]


class Icon:
    """Collects contours for one glyph: polygons and circles, each outer or a hole."""

    def __init__(self):
        self.contours = []  # (points, on-curve flags)

    def polygon(self, points, hole=False):
        pts = rounded(oriented(points, hole))
        self.contours.append((pts, [True] * len(pts)))
        return self

    def rect(self, x0, y0, x1, y1, hole=False):
        return self.polygon([(x0, y0), (x0, y1), (x1, y1), (x1, y0)], hole)

    def curve(self, pts, flags, hole=False):
        # Same orientation rule as polygons; the control polygon's area has the sign of the
        # curve's. Reversing keeps an on-curve point first.
        if (signed_area(pts) < 0) == hole:
            pts = [pts[0]] + list(reversed(pts[1:]))
            flags = [flags[0]] + list(reversed(flags[1:]))
        self.contours.append((rounded(pts), flags))
        return self

    def arc_points(self, cx, cy, r, start, sweep, arcs):
        # Quadratic arcs of equal angle: the control point on each arc's bisector at
        # r / cos(half angle), so every arc touches the true circle at both ends.
        step = sweep / arcs
        ctrl = r / math.cos(step / 2)
        pts, flags = [], []
        for i in range(arcs):
            a = start + i * step
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
            flags.append(True)
            pts.append((cx + ctrl * math.cos(a + step / 2), cy + ctrl * math.sin(a + step / 2)))
            flags.append(False)
        return pts, flags

    def circle(self, cx, cy, r, hole=False):
        pts, flags = self.arc_points(cx, cy, r, 0.0, 2 * math.pi, 8)
        return self.curve(pts, flags, hole)

    def half_disc(self, cx, cy, r, start, hole=False):
        pts, flags = self.arc_points(cx, cy, r, start, math.pi, 4)
        end = start + math.pi
        # The diameter closes the contour with a straight line back to the first point.
        pts.append((cx + r * math.cos(end), cy + r * math.sin(end)))
        flags.append(True)
        return self.curve(pts, flags, hole)

    def ring(self, cx, cy, r_out, r_in):
        return self.circle(cx, cy, r_out).circle(cx, cy, r_in, hole=True)

    def glyph(self):
        pen = TTGlyphPen(None)
        for pts, flags in self.contours:
            pen.moveTo(pts[0])
            i = 1
            while i < len(pts):
                if flags[i]:
                    pen.lineTo(pts[i])
                    i += 1
                else:
                    nxt = pts[(i + 1) % len(pts)]
                    pen.qCurveTo(pts[i], nxt)
                    i += 2
            pen.closePath()
        return pen.glyph()


def regular(cx, cy, r, n, start):
    return [(cx + r * math.cos(start + 2 * math.pi * i / n),
             cy + r * math.sin(start + 2 * math.pi * i / n)) for i in range(n)]


def rotate(points, angle, cx=CX, cy=CY):
    c, s = math.cos(angle), math.sin(angle)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c)
            for x, y in points]


def plus_points(half, arm):
    h, a = half, arm
    return [(CX - a, CY - h), (CX - a, CY - a), (CX - h, CY - a), (CX - h, CY + a),
            (CX - a, CY + a), (CX - a, CY + h), (CX + a, CY + h), (CX + a, CY + a),
            (CX + h, CY + a), (CX + h, CY - a), (CX + a, CY - a), (CX + a, CY - h)]


def arrow_up():
    return [(CX, 448), (464, 240), (320, 240), (320, 0), (192, 0), (192, 240), (48, 240)]


def chevron_up():
    return [(CX, 352), (448, 160), (384, 96), (CX, 224), (128, 96), (64, 160)]


def star(cx, cy, r_out, r_in, n=5):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.pi / 2 + math.pi * i / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def build_icons():
    icons = {}
    icons["A"] = Icon().rect(64, 32, 448, 416)                                   # square
    icons["B"] = Icon().circle(CX, CY, 200)                                      # disc
    icons["C"] = Icon().polygon(regular(CX, 192, 240, 3, math.pi / 2))           # triangle up
    icons["D"] = Icon().polygon(regular(CX, 256, 240, 3, -math.pi / 2))          # triangle down
    icons["E"] = Icon().polygon(regular(288, CY, 224, 3, math.pi))               # triangle left
    icons["F"] = Icon().polygon(regular(224, CY, 224, 3, 0))                     # triangle right
    icons["G"] = Icon().polygon(regular(CX, CY, 224, 4, 0))                      # diamond
    icons["H"] = Icon().polygon(plus_points(208, 48))                            # plus
    icons["I"] = Icon().polygon(rotate(plus_points(224, 44), math.pi / 4))       # cross
    icons["J"] = Icon().rect(48, 176, 464, 272)                                  # minus bar
    icons["K"] = Icon().ring(CX, CY, 208, 144)                                   # ring
    icons["L"] = Icon().rect(64, 32, 448, 416).rect(128, 96, 384, 352, hole=True)  # frame
    icons["M"] = Icon().polygon(arrow_up())                                      # arrow up
    icons["N"] = Icon().polygon(rotate(arrow_up(), math.pi))                     # arrow down
    icons["a"] = Icon().polygon(rotate(arrow_up(), math.pi / 2))                 # arrow left
    icons["b"] = Icon().polygon(rotate(arrow_up(), -math.pi / 2))                # arrow right
    icons["c"] = Icon().polygon(regular(CX, CY, 216, 6, 0))                      # hexagon
    icons["d"] = Icon().polygon(regular(CX, CY, 216, 8, math.pi / 8))            # octagon
    icons["e"] = Icon().rect(112, 32, 224, 416).rect(288, 32, 400, 416)          # pause
    icons["f"] = Icon().rect(48, 48, 464, 112).rect(48, 192, 464, 256).rect(48, 336, 464, 400)
    bars = Icon()                                                                # level bars
    for i, top in enumerate((160, 320, 224, 416, 288)):
        bars.rect(48 + i * 88, 32, 112 + i * 88, top)
    icons["g"] = bars
    icons["h"] = Icon().circle(CX, CY, 80)                                       # dot
    icons["i"] = Icon().circle(96, CY, 56).circle(CX, CY, 56).circle(416, CY, 56)  # three dots
    icons["j"] = Icon().polygon(star(CX, 208, 240, 96))                          # star
    icons["k"] = Icon().polygon(chevron_up())                                    # chevron up
    icons["l"] = Icon().polygon(rotate(chevron_up(), math.pi))                   # chevron down
    icons["m"] = Icon().polygon(rotate(chevron_up(), math.pi / 2))               # chevron left
    icons["n"] = Icon().polygon(rotate(chevron_up(), -math.pi / 2))              # chevron right
    icons["o"] = Icon().ring(CX, CY, 208, 160).half_disc(CX, CY, 120, math.pi)  # half full
    icons["p"] = Icon().rect(64, 32, 256, 224).rect(256, 224, 448, 416)          # checker
    icons["q"] = Icon().ring(CX, CY, 208, 152).circle(CX, CY, 88)                # target
    icons["r"] = Icon().polygon([(48, 240), (112, 304), (192, 224), (400, 432),  # check mark
                                 (464, 368), (192, 96)])
    grid = Icon()                                                                # 3 x 3 grid
    for gy in range(3):
        for gx in range(3):
            grid.rect(64 + gx * 144, 32 + gy * 144, 160 + gx * 144, 128 + gy * 144)
    icons["s"] = grid
    icons["t"] = Icon().rect(64, 32, 448, 416).rect(112, 80, 400, 368, hole=True).rect(
        192, 160, 320, 288)                                                      # framed square
    icons["u"] = Icon().polygon([(48, 416), (256, 224), (48, 32)]).polygon(
        [(256, 416), (464, 224), (256, 32)])                                     # fast forward
    icons["v"] = Icon().polygon([(464, 416), (256, 224), (464, 32)]).polygon(
        [(256, 416), (48, 224), (256, 32)])                                      # rewind
    icons["w"] = Icon().polygon([(64, 416), (352, 224), (64, 32)]).rect(384, 32, 448, 416)
    icons["x"] = Icon().polygon([(448, 416), (160, 224), (448, 32)]).rect(64, 32, 128, 416)
    icons["y"] = Icon().polygon(regular(CX, CY, 232, 4, 0)).polygon(
        regular(CX, CY, 152, 4, 0), hole=True)                                   # diamond outline
    icons["z"] = Icon().ring(CX, CY, 208, 160).rect(144, 200, 368, 248)          # zoom out
    return icons


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_icon_font.py OUTPUT.ttf\n")
        return 2
    icons = build_icons()
    names = [chr(c) for c in range(ord("A"), ord("N") + 1)] + \
            [chr(c) for c in range(ord("a"), ord("z") + 1)]
    assert sorted(icons) == sorted(names) and len(names) == 40

    order = [".notdef", ".null", "space"] + names
    glyphs = {
        ".notdef": Icon().rect(32, 0, 480, 448).rect(80, 48, 432, 400, hole=True).glyph(),
        ".null": TTGlyphPen(None).glyph(),
        "space": TTGlyphPen(None).glyph(),
    }
    for name in names:
        glyphs[name] = icons[name].glyph()

    fb = FontBuilder(EM, isTTF=True)
    fb.updateHead(created=FIXED_TIME, modified=FIXED_TIME)
    fb.setupGlyphOrder(order)
    cmap = {0x20: "space"}
    for name in names:
        cmap[ord(name)] = name
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    table = fb.font["glyf"]
    metrics = {}
    for name in order:
        advance = 0 if name == ".null" else ADVANCE
        metrics[name] = (advance, getattr(table[name], "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({
        "familyName": "tarnwickicons",
        "styleName": "Regular",
        "uniqueFontIdentifier": "tarnwickicons-Regular",
        "fullName": "tarnwickicons",
        "psName": "tarnwickicons",
        "version": "Version 1.000",
    })
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=-DESCENT)
    fb.setupPost()
    fb.save(sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
