#!/usr/bin/env python3
"""Writes hierarchy.p3d, a test scene whose meshes move along keyframe tracks
through a chain of parents: a turning base, an arm on it that swings, a finger on
the arm that bends, and a free box that only slides. Every mesh is a box of
wood.bmp; some faces are affine, some perspective-correct.

The file is a version-0x200 P3D: a 256-byte header, then per object a 36-byte
header (type, key count, link word 0x4242PPPP with the parent's index, or
0x42424242 without one), the seven key channels (x, y, z, angles about x, y, z,
durations), and the mesh (counts, vertices, 70-byte faces)."""
import struct
import sys

NO_PARENT = 0x42424242


def box(cx, cy, cz, sx, sy, sz, flags):
    """A box centred on (cx, cy, cz) with half sides sx, sy, sz. Its faces turn
    counter-clockwise as a viewer outside sees them, which VELQ draws as front
    faces: VELQ's camera space is left-handed, so the right-hand-rule normal of
    such a face, (b - a) x (c - a), points into the box."""
    v = [(cx + dx * sx, cy + dy * sy, cz + dz * sz) for dz in (-1, 1) for dy in (-1, 1) for dx in (-1, 1)]
    # Corners: index = (dz > 0) * 4 + (dy > 0) * 2 + (dx > 0).
    quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    faces = []
    for n, (a, b, c, d) in enumerate(quads):
        f = flags[n % len(flags)]
        faces.append(((a, b, c), (0, 0, 15), (0, 15, 15), f))
        faces.append(((a, c, d), (0, 15, 15), (0, 15, 0), f))
    return v, faces


def obj(keys, parent):
    """Object header and track; keys: list of (x, y, z, ax, ay, az, duration)."""
    link = NO_PARENT if parent is None else 0x42420000 | parent
    out = struct.pack('<iiI', 0, len(keys), link) + bytes(24)
    for channel in range(7):
        out += struct.pack('<%df' % len(keys), *[k[channel] for k in keys])
    return out


def mesh(vertices, faces):
    out = struct.pack('<ii', len(vertices), len(faces))
    for p in vertices:
        out += struct.pack('<3f', *p)
    for corners, first, second, flags in faces:
        name = b'wood'.ljust(15, b'\0')
        out += struct.pack('<3i3f3f', *corners, *first, *second) + name + bytes(15) + struct.pack('<I', flags)
    return out


def main(path):
    objects = [
        # base: stands at z = 30, turns about y
        (obj([(0, -2, 30, 0, 0.0, 0, 0), (0, -2, 30, 0, 1.2, 0, 10), (0, -2, 30, 0, 2.0, 0, 10)], None),
         box(0, 0, 0, 3, 1, 3, [1, 0x1000])),
        # arm on the base: raised 3, swings about z
        (obj([(0, 3, 0, 0, 0, 0.0, 0), (0, 3, 0, 0, 0, 0.6, 15), (0, 3, 0, 0, 0, -0.3, 15)], 0),
         box(0, 2, 0, 0.8, 2, 0.8, [0x1000])),
        # finger at the arm's tip: bends about x
        (obj([(0, 4, 0, 0.0, 0, 0, 0), (0, 4, 0, 0.9, 0, 0, 20)], 1),
         box(0, 1.5, 0, 0.5, 1.5, 0.5, [1])),
        # a free box that slides from left to right
        (obj([(-10, 4, 36, 0, 0, 0, 0), (-4, 6, 36, 0, 0.5, 0.5, 10), (6, 4, 36, 0, 1, 0, 20)], None),
         box(0, 0, 0, 1.5, 1.5, 1.5, [1, 0x1000, 0x8])),
    ]
    body = b''
    for header, (vertices, faces) in objects:
        body += header + mesh(vertices, faces)
    head = b'KV3D' + struct.pack('<iiI', 0x200, len(objects), 0x11223344)
    with open(path, 'wb') as f:
        f.write(head.ljust(256, b'\0') + body)


if __name__ == '__main__':
    main(sys.argv[1])
