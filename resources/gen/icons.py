#!/usr/bin/env python3
"""Builds the icon models that show lights, viewpoints, paths, axes, markers
and uv-map gizmos in the world, and writes them as NFF text under
resources/icons/.

    python3 resources/gen/icons.py            # writes the files
    python3 resources/gen/icons.py --check    # fails when a file differs

Only the standard library is used and the output is the same on every run.
Every polygon is convex and planar, listed by 0-based vertex indices, with
a 12-bit colour and "both" (icons are seen from every side). The program
sizes each icon to the world by its radius, so mostly the shapes'
proportions matter; each model but the path node is about one unit across and centred on its origin, with
its z axis as the direction it points along, but for the light icons,
which point along their y axis: the program turns a light's icon so that
its y axis is the light's direction.
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'icons')


class Model:
    def __init__(self, name):
        self.name = name
        self.verts = []
        self.polys = []

    def vertex(self, x, y, z):
        self.verts.append((x, y, z))
        return len(self.verts) - 1

    def poly(self, idx, colour, extra=''):
        self.polys.append((list(idx), colour, extra))

    def box(self, x0, y0, z0, x1, y1, z1, colour):
        v = [self.vertex(x, y, z) for z in (z0, z1) for y in (y0, y1) for x in (x0, x1)]
        for face in ((0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)):
            self.poly([v[i] for i in face], colour)

    def pyramid(self, base, apex, colour, base_colour=None):
        """A pyramid over a convex planar base (vertex indices) to apex."""
        n = len(base)
        for i in range(n):
            self.poly([base[i], base[(i + 1) % n], apex], colour)
        self.poly(list(reversed(base)), base_colour or colour)

    def text(self):
        out = ['nff', 'version 2.1', '// %s: made by resources/gen/icons.py' % self.name, self.name,
               str(len(self.verts))]
        out += ['%.4f %.4f %.4f' % v for v in self.verts]
        out.append(str(len(self.polys)))
        for idx, colour, extra in self.polys:
            out.append('%d %s 0x%03x both%s' % (len(idx), ' '.join(map(str, idx)), colour, extra))
        return '\n'.join(out) + '\n'


def ring(m, n, r, z, phase=0.0):
    return [m.vertex(r * math.cos(phase + 2 * math.pi * i / n), r * math.sin(phase + 2 * math.pi * i / n), z)
            for i in range(n)]


def light():
    """A lamp: a yellow cone opening along +y, the way the light shines."""
    m = Model('light')
    base = [m.vertex(0.4 * math.cos(2 * math.pi * i / 8), 0.5, 0.4 * math.sin(2 * math.pi * i / 8))
            for i in range(8)]
    apex = m.vertex(0, -0.5, 0)
    m.pyramid(base, apex, 0xfe0, 0xff8)
    return m


def p_light():
    """A point light: a yellow octahedron that shines every way."""
    m = Model('p_light')
    eq = [m.vertex(0.5, 0, 0), m.vertex(0, 0.5, 0), m.vertex(-0.5, 0, 0), m.vertex(0, -0.5, 0)]
    top, bottom = m.vertex(0, 0, 0.5), m.vertex(0, 0, -0.5)
    for i in range(4):
        m.poly([eq[i], eq[(i + 1) % 4], top], 0xff4)
        m.poly([eq[(i + 1) % 4], eq[i], bottom], 0xec0)
    return m


def pathicon():
    """A path: a green flag on a pole."""
    m = Model('pathicon')
    m.box(-0.05, -0.5, -0.05, 0.05, 0.5, 0.05, 0x888)
    a, b, c = m.vertex(0.05, 0.5, 0), m.vertex(0.05, 0.1, 0), m.vertex(0.5, 0.3, 0)
    m.poly([a, b, c], 0x0c4)
    return m


def nodeicon():
    """A path node: a cyan cube, two units across. The icon table takes it
    at a twentieth of its size, and the program refuses to rescale a model
    whose radius is below 0.04: at 1.73 the node markers of a new path can
    still be sized to the world."""
    m = Model('nodeicon')
    m.box(-1, -1, -1, 1, 1, 1, 0x0cc)
    return m


def axis():
    """Pivot axes: red x, green y and blue z bars from the origin."""
    m = Model('axis')
    t = 0.04
    m.box(0, -t, -t, 1, t, t, 0xf00)
    m.box(-t, 0, -t, t, 1, t, 0x0f0)
    m.box(-t, -t, 0, t, t, 1, 0x00f)
    return m


def polycg():
    """The polygon and vertex marker: a white pyramid pointing along +z."""
    m = Model('polycg')
    base = [m.vertex(-0.3, -0.3, 0), m.vertex(0.3, -0.3, 0), m.vertex(0.3, 0.3, 0), m.vertex(-0.3, 0.3, 0)]
    apex = m.vertex(0, 0, 0.8)
    m.pyramid(base, apex, 0xfff)
    return m


def view():
    """A viewpoint: a camera body with its lens looking along +z."""
    m = Model('view')
    m.box(-0.3, -0.25, -0.5, 0.3, 0.25, 0.1, 0x66a)
    lens = [m.vertex(-0.3, -0.25, 0.5), m.vertex(0.3, -0.25, 0.5), m.vertex(0.3, 0.25, 0.5), m.vertex(-0.3, 0.25, 0.5)]
    apex = m.vertex(0, 0, 0.1)
    m.pyramid(lens, apex, 0x99d, 0xccf)
    return m


def plane():
    """The planar uv gizmo: a square in the xy plane with a spike along +z.
    The square is polygon id 1: its plane is the projection plane, its x
    and y the image's u and v."""
    m = Model('plane')
    sq = [m.vertex(-0.5, -0.5, 0), m.vertex(0.5, -0.5, 0), m.vertex(0.5, 0.5, 0), m.vertex(-0.5, 0.5, 0)]
    m.poly(sq, 0xc8f, ' id=1')
    a, b, c = m.vertex(-0.05, 0, 0), m.vertex(0.05, 0, 0), m.vertex(0, 0, 0.4)
    m.poly([a, b, c], 0x84c)
    return m


def sphtool1():
    """The spherical uv gizmo: a sphere of 8 segments and 6 bands, its poles
    on y, the axis the spherical projection measures the polar angle from."""
    m = Model('sphtool1')
    seg, bands, r = 8, 6, 0.5
    top, bottom = m.vertex(0, r, 0), m.vertex(0, -r, 0)
    rings = []
    for b in range(1, bands):
        a = math.pi * b / bands
        rr, y = r * math.sin(a), r * math.cos(a)
        rings.append([m.vertex(rr * math.cos(2 * math.pi * i / seg), y, rr * math.sin(2 * math.pi * i / seg))
                      for i in range(seg)])
    for i in range(seg):
        j = (i + 1) % seg
        m.poly([rings[0][i], rings[0][j], top], 0xc8f)
        m.poly([rings[-1][j], rings[-1][i], bottom], 0xc8f)
        for k in range(len(rings) - 1):
            m.poly([rings[k][i], rings[k + 1][i], rings[k + 1][j], rings[k][j]], 0xa6d if (i + k) % 2 else 0xc8f)
    return m


def halfcyl():
    """The cylindrical uv gizmo: half a cylinder about y, the axis of the
    cylindrical projection, open side flat."""
    m = Model('halfcyl')
    seg, r = 8, 0.5
    lo = [m.vertex(r * math.cos(math.pi * i / seg), -0.5, r * math.sin(math.pi * i / seg)) for i in range(seg + 1)]
    hi = [m.vertex(r * math.cos(math.pi * i / seg), 0.5, r * math.sin(math.pi * i / seg)) for i in range(seg + 1)]
    for i in range(seg):
        m.poly([lo[i], lo[i + 1], hi[i + 1], hi[i]], 0xc8f if i % 2 else 0xa6d)
    m.poly(list(reversed(lo)), 0x84c)
    m.poly(hi, 0x84c)
    m.poly([lo[0], hi[0], hi[-1], lo[-1]], 0x84c)
    return m


MODELS = [light, p_light, pathicon, nodeicon, axis, polycg, view, plane, sphtool1, halfcyl]


def main():
    check = '--check' in sys.argv[1:]
    os.makedirs(OUT, exist_ok=True)
    bad = 0
    for make in MODELS:
        m = make()
        path = os.path.join(OUT, m.name + '.nff')
        text = m.text()
        if check:
            try:
                with open(path) as f:
                    if f.read() != text:
                        print('differs:', path)
                        bad += 1
            except OSError:
                print('missing:', path)
                bad += 1
        else:
            with open(path, 'w') as f:
                f.write(text)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
