#!/usr/bin/env python3
"""Builds the sample world: its models, written as NFF text, the path file
walk.pth of a walk around the cottage, and the project file sample.kel that
places them, under resources/world/.

    python3 resources/gen/world.py            # writes the files
    python3 resources/gen/world.py --check    # fails when a file differs

Only the standard library is used and the output is the same on every run.
Units are metres. The models are built with y up and the ground in the x-z
plane at y = 0; the engine's y axis points down, so y is negated as the
files are written. The project file is written in the engine's axes (y
down, a viewpoint looking along its z axis). Every polygon is convex and planar, listed by 0-based vertex indices with a
12-bit colour. Each model stands on its own origin: the project file places
it in the world.
"""

import math
import os
import sys

import genfiles

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'world')


class Model:
    def __init__(self, name, note):
        self.name = name
        self.note = note
        self.verts = []
        self.polys = []

    def vertex(self, x, y, z):
        self.verts.append((x, y, z))
        return len(self.verts) - 1

    def poly(self, idx, colour):
        self.polys.append((list(idx), colour))

    def box(self, x0, y0, z0, x1, y1, z1, colour, top=None):
        v = [self.vertex(x, y, z) for z in (z0, z1) for y in (y0, y1) for x in (x0, x1)]
        faces = ((0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (0, 4, 6, 2), (1, 3, 7, 5))
        for face in faces:
            self.poly([v[i] for i in face], colour)
        self.poly([v[i] for i in (2, 6, 7, 3)], top or colour)

    def prism(self, n, r, y0, y1, colour, top=None, phase=0.0):
        """An upright n-sided prism of radius r about the y axis."""
        lo = ring(self, n, r, y0, phase)
        hi = ring(self, n, r, y1, phase)
        for i in range(n):
            j = (i + 1) % n
            self.poly([lo[i], lo[j], hi[j], hi[i]], colour)
        self.poly(list(reversed(hi)), top or colour)
        self.poly(lo, colour)

    def cone(self, n, r, y0, y1, colour, phase=0.0):
        base = ring(self, n, r, y0, phase)
        apex = self.vertex(0, y1, 0)
        for i in range(n):
            self.poly([base[i], base[(i + 1) % n], apex], colour)
        self.poly(base, colour)

    def text(self):
        out = ['nff', 'version 2.1', '// %s: %s; made by resources/gen/world.py' % (self.name, self.note),
               self.name, str(len(self.verts))]
        out += ['%.4f %.4f %.4f' % (x, -y + 0.0, z) for (x, y, z) in self.verts]
        out.append(str(len(self.polys)))
        for idx, colour in self.polys:
            out.append('%d %s 0x%03x both' % (len(idx), ' '.join(map(str, idx)), colour))
        return '\n'.join(out) + '\n'


def ring(m, n, r, y, phase=0.0):
    return [m.vertex(r * math.cos(phase + 2 * math.pi * i / n), y, r * math.sin(phase + 2 * math.pi * i / n))
            for i in range(n)]


def ground():
    """A light sandy square, 200 m across, in tiles of two close shades so
    that motion over it can be seen."""
    m = Model('ground', 'the light-coloured ground')
    n, size = 10, 20.0
    half = n * size / 2
    idx = {}
    for i in range(n + 1):
        for k in range(n + 1):
            idx[i, k] = m.vertex(-half + i * size, 0.0, -half + k * size)
    for i in range(n):
        for k in range(n):
            colour = 0xedb if (i + k) % 2 == 0 else 0xdca
            m.poly([idx[i, k], idx[i, k + 1], idx[i + 1, k + 1], idx[i + 1, k]], colour)
    return m


def house():
    """A cottage: white walls, a red gabled roof, a door and two windows."""
    m = Model('house', 'a cottage with a gabled roof')
    w, d, h, ridge = 4.0, 3.0, 3.0, 5.0
    m.box(-w, 0, -d, w, h, d, 0xeee)
    # The roof: two slopes and two gables, overhanging a little.
    o = 0.4
    a = m.vertex(-w - o, h - 0.2, -d - o)
    b = m.vertex(w + o, h - 0.2, -d - o)
    c = m.vertex(w + o, h - 0.2, d + o)
    e = m.vertex(-w - o, h - 0.2, d + o)
    r0 = m.vertex(-w - o, ridge, 0)
    r1 = m.vertex(w + o, ridge, 0)
    m.poly([a, r0, r1, b], 0xc33)
    m.poly([e, c, r1, r0], 0xb22)
    m.poly([a, e, r0], 0xddd)
    m.poly([b, r1, c], 0xddd)
    # Door and windows just in front of the wall facing -z.
    z = -d - 0.02
    for (x0, y0, x1, y1, col) in ((-0.6, 0.0, 0.6, 2.0, 0x632), (-3.2, 1.2, -1.8, 2.3, 0x47a),
                                  (1.8, 1.2, 3.2, 2.3, 0x47a)):
        p = [m.vertex(x0, y0, z), m.vertex(x0, y1, z), m.vertex(x1, y1, z), m.vertex(x1, y0, z)]
        m.poly(p, col)
    return m


def tree():
    """A fir: a brown trunk under three green cones."""
    m = Model('tree', 'a fir tree')
    m.prism(6, 0.3, 0.0, 1.6, 0x742)
    for (r, y0, y1, col) in ((2.2, 1.2, 4.4, 0x262), (1.7, 3.2, 5.8, 0x373), (1.1, 4.8, 7.0, 0x484)):
        m.cone(8, r, y0, y1, col)
    return m


def tower():
    """A round stone tower with a blue cone roof."""
    m = Model('tower', 'a round tower')
    m.prism(12, 2.0, 0.0, 12.0, 0xaa9, 0x998)
    m.cone(12, 2.6, 12.0, 16.0, 0x36b)
    return m


def pyramid():
    """A stepped golden pyramid."""
    m = Model('pyramid', 'a stepped pyramid')
    for step in range(4):
        r = 6.0 - 1.4 * step
        m.box(-r, 1.2 * step, -r, r, 1.2 * (step + 1), r, 0xdb5 if step % 2 == 0 else 0xca4)
    return m


MODELS = [ground, house, tree, tower, pyramid]


# ---- The project file -------------------------------------------------------
#
# A viewpoint is given by its position and the direction it looks in; its
# orientation is derived from the direction as the engine derives it
# (ZIZdirection_toquat: a pitch about x, then a heading about y, no roll), so
# the two statements can never disagree. The engine reads the orientation
# first and then turns the viewpoint to the direction; the viewpoint's icon
# keeps the orientation as written.

TOLERANCE = 0.004


def angle_atan2(a, b):
    """The engine's angle: -atan2(a, b) in -pi/2 .. 3pi/2."""
    if abs(b) >= TOLERANCE:
        t = math.atan(abs(a / b))
    else:
        if abs(a) < TOLERANCE:
            return 0.0
        t = math.pi / 2
    if a >= 0.0:
        return -t if b >= 0.0 else t + math.pi
    return t if b >= 0.0 else math.pi - t


def euler_to_quat(ax, ay, az):
    cx, sx = math.cos(-ax * 0.5), math.sin(-ax * 0.5)
    cy, sy = math.cos(-ay * 0.5), math.sin(-ay * 0.5)
    cz, sz = math.cos(-az * 0.5), math.sin(-az * 0.5)
    return (sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
            cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz)


def quat_mult(a, b):
    q = (a[3] * b[0] + b[3] * a[0] + (a[1] * b[2] - a[2] * b[1]),
         a[3] * b[1] + b[3] * a[1] + (a[2] * b[0] - a[0] * b[2]),
         a[3] * b[2] + b[3] * a[2] + (a[0] * b[1] - a[1] * b[0]),
         a[3] * b[3] - (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]))
    n = math.sqrt(sum(c * c for c in q))
    return tuple(c / n for c in q)


def direction_to_quat(d):
    heading = angle_atan2(d[0], d[2])
    q = euler_to_quat(0.0, -heading, 0.0)
    pitch = angle_atan2(d[1], math.hypot(d[0], d[2]))
    return quat_mult(euler_to_quat(pitch, 0.0, 0.0), q)


def quat_to_direction(q):
    """The z axis turned by q, as the engine turns it."""
    x, y, z, w = q
    return (2 * x * z - 2 * y * w, 2 * x * w + 2 * y * z, w * w + z * z - x * x - y * y)


def fixed(v):
    """%f of v, with no negative zero."""
    return '%f' % (v + 0.0) if round(v, 6) != 0 else '0.000000'


# (name, shown in the start-up window, position, direction). The overview
# stands 30 m up behind the ground's near edge, looking down 30 degrees.
VIEWPOINTS = [
    ('overview', False, (0.0, -30.0, -25.0),
     (0.0, math.sin(math.radians(30)), math.cos(math.radians(30)))),
    ('view_startup', True, (0.0, -4.0, -12.0), (0.0, 0.0, 1.0)),
]

# (name, model, position); each stands on the ground by its loaded centre.
OBJECTS = [
    ('pyramid1', 'pyramid.nff', (-8.0, -2.4, 62.0)),
    ('tower1', 'tower.nff', (22.0, -8.0, 42.0)),
    ('tree3', 'tree.nff', (-3.0, -3.5, 32.0)),
    ('tree2', 'tree.nff', (11.0, -3.5, 24.0)),
    ('tree1', 'tree.nff', (6.0, -3.5, 12.0)),
    ('house1', 'house.nff', (-12.0, -2.197135, 20.026191)),
    ('ground1', 'ground.nff', (0.0, 0.0, 0.0)),
]


# The walk around the cottage: a ring of poses at eye height, each looking
# at the cottage's centre, first to last anticlockwise seen from above.
WALK_CENTRE = (-12.0, 20.0)   # x, z of house1
WALK_RADIUS = 10.0
WALK_EYE = -1.7               # engine y (down): 1.7 m above the ground
WALK_NODES = 36


def walk():
    lines = ['path record v.2', '%d' % WALK_NODES]
    for i in range(WALK_NODES):
        a = 2.0 * math.pi * i / WALK_NODES
        x = WALK_CENTRE[0] - WALK_RADIUS * math.sin(a)
        z = WALK_CENTRE[1] - WALK_RADIUS * math.cos(a)
        d = (WALK_CENTRE[0] - x, 0.0, WALK_CENTRE[1] - z)
        n = math.hypot(d[0], d[2])
        q = direction_to_quat((d[0] / n, 0.0, d[2] / n))
        lines.append('Posi  %s %s %s' % (fixed(x), fixed(WALK_EYE), fixed(z)))
        lines.append('Orie  %s' % ' '.join(fixed(c) for c in q))
    return '\n'.join(lines) + '\n'


# The lights, in the engine's axes (y down), each shown by its icon: a sun
# low in the front right sky, shining down to the back left, and a warm lamp
# in front of the cottage's right corner whose light fades within some
# metres. The ambient light is kept low enough for faces turned toward a
# light to stand out from those turned away.
# (name, type, intensity, position, direction, colour, icon extents,
#  attenuation or None)
LIGHTS = [
    ('sun1', 'directed', 0.8, (40.0, -40.0, -5.0), (-0.6, 0.6, 0.5), (255, 250, 235),
     (2.4, 3.0, 2.4), None),
    ('lamp1', 'point', 0.8, (-7.0, -2.5, 15.0), (0.0, 1.0, 0.0), (255, 214, 150),
     (1.0, 1.0, 1.0), (1.0, 0.05, 0.01)),
]
AMBIENT = 0.35


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def light_statements(light):
    name, kind, intensity, pos, direction, colour, extents, attenuation = light
    out = ['light %s %s intensity %s extents %s; ' % (kind, name, fixed(intensity),
                                                      ' '.join(fixed(c) for c in extents))]
    if attenuation is not None:
        out.append('light attenuation %s %s;' % (name, ' '.join(fixed(c) for c in attenuation)))
    out += ['light position %s %s; ' % (name, ' '.join(fixed(c) for c in pos)),
            'light direction %s %s; ' % (name, ' '.join(fixed(c) for c in unit(direction))),
            'light colour %s %d %d %d; ' % ((name,) + colour), '']
    return out


def project():
    # Textures are drawn, so that the pictures beside the models
    # (textures.py) show once the Texture window puts them on an object.
    out = ['Kelmora Version 3.90; ', '', '// ENVIROMENT;', 'enviro bgcolour 0x9cf; ',
           'enviro ambient_light %s; ' % fixed(AMBIENT), 'enviro rendering texture gouraud shaded; ',
           '', '',
           '// SENSORS;', 'sensor new mouse1 mvm; ', 'sensor sensitivity mouse1 0.500000; ',
           'sensor angularrate mouse1 0.400000; ', 'sensor constrain mouse1 off; ', '', '',
           '// VIEWPOINTS;']
    for name, shown, pos, direction in VIEWPOINTS:
        q = direction_to_quat(direction)
        d = quat_to_direction(q)
        out += ['viewpoint new %s;' % name,
                'viewpoint window %s %s; ' % (name, 'on' if shown else 'off'),
                'viewpoint position %s %s;' % (name, ' '.join(fixed(c) for c in pos)),
                'viewpoint orientation %s %s;' % (name, ' '.join(fixed(c) for c in q)),
                'viewpoint direction %s %s;' % (name, ' '.join(fixed(c) for c in d)),
                '']
    out += ['', '// WINZIZS;', '', '// OBJECTS;']
    for name, model, pos in OBJECTS:
        p = ' '.join(fixed(c) for c in pos)
        out += ['object load %s %s scale 1.0 fastmerge off; ' % (name, model),
                'object position %s %s; ' % (name, p),
                'object orientation %s 0.000000 0.000000 0.000000 1.000000; ' % name,
                'object pivot %s %s; ' % (name, p),
                'object shading %s on; ' % name,
                'object visibility %s on; ' % name,
                'object insimulation %s on; ' % name,
                'object rendering %s shaded default; ' % name,
                '']
    out += ['', '// HIERARCHYS;', '', '', '// LIGHTS;']
    for light in LIGHTS:
        out += light_statements(light)
    out += ['', '// PATHS;',
            'path load walk walk.pth nodeicon.nff colour 255 204 0 extents 0.400000 0.400000 0.800000; ',
            'path visibility walk off;', 'path direction walk forwards;',
            'path mode walk continuous;', 'path constraints walk off;', 'path speed walk 1;',
            'path play walk off;', 'path associate walk off;', '', '', 'end; ']
    return '\n'.join(out) + '\n'


def main(argv):
    check = '--check' in argv
    files = [(m.name + '.nff', m.text()) for m in (make() for make in MODELS)]
    files.append(('walk.pth', walk()))
    files.append(('sample.kel', project()))
    return genfiles.update(OUT, [(name, text.encode()) for name, text in files], check)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
