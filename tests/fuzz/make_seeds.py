#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/.

The layouts are those the targets read (little-endian, as on the x86-64
build that fuzzes): fuzz_calculate takes selector u8, index u32, point count
i32, 25 parameter doubles and the frequencies; fuzz_elements five doubles.
Run it again after changing a layout; findings saved next to the seeds stay.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
INF, NAN = math.inf, math.nan

DEFAULTS = [0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0]
REFERENCE = [1e5, 1e-10, 0.1, 0.9, 1000, 1e-8, 0.2, 1, 1e-8, 1e4, 0.6, 3,
             5, 0.2, 0.8, 1e-5, 2, 0, 1, 0.01, 1, 0.5, 0.5, 1, 1e-6]
SWEEP = [10.0 ** (e / 2) for e in range(-4, 19)]


def with_(params, **changes):
    p = list(params)
    for pos, value in changes.items():
        p[int(pos[1:])] = value
    return p


def calculate(selector, index, count, params, freq):
    return (struct.pack('<BIi', selector, index, count)
            + struct.pack('<25d', *params) + struct.pack('<%dd' % len(freq), *freq))


CALCULATE = {
    'defaults-0': calculate(0, 0, 3, DEFAULTS, [0.1, 1e3, 1e9]),
    'defaults-1-tau-d': calculate(1, 1, 3, with_(DEFAULTS, p24=1e-6), [0.1, 1e3, 1e9]),
    'reference-sweep-0': calculate(0, 0, len(SWEEP), REFERENCE, SWEEP),
    'reference-sweep-1': calculate(1, 1, len(SWEEP), REFERENCE, SWEEP),
    'unknown-index': calculate(2, 2, 4, REFERENCE, [1, 10, 100, 1000]),
    'unknown-index-max': calculate(3, 0xFFFFFFFF, 4, REFERENCE, [1, 10, 100, 1000]),
    'empty': calculate(0, 0, 0, REFERENCE, []),
    'negative-count': calculate(1, 1, -1, REFERENCE, []),
    'most-negative-count': calculate(0, 0, -2**31, REFERENCE, []),
    'special-frequencies': calculate(1, 1, 8, REFERENCE,
                                     [0.0, -0.0, -100, INF, -INF, NAN, 5e-324, 1.7976931348623157e308]),
    'drc-alpha-one': calculate(0, 0, 2, with_(DEFAULTS, p2=1), [1, 1e3]),
    'drc-alpha-above-one-beta-zero': calculate(0, 0, 2, with_(DEFAULTS, p0=10, p1=1e-9, p6=1.5, p7=0), [1, 1e3]),
    'udr-negative-ratio': calculate(0, 0, 2, with_(DEFAULTS, p9=1e4, p10=0.5), [-10, 10]),
    'udr-tangent-pole': calculate(0, 0, 2, with_(REFERENCE, p10=1), [1, 1e3]),
    'non-finite-parameters': calculate(1, 1, 3, [INF, NAN, -INF, 0.0, -0.0] * 5, [1, 1e3, 1e6]),
}

ELEMENTS = {
    'zeros': [0, 0, 0, 0, 0],
    'havneg-reference': [5, 100, 1e-5, 0.2, 0.8],
    'havneg-off': [5, 100, 0, 0.2, 0.8],
    'drc-reference': [1e5, 1e-10, 100, 0.1, 0.9],
    'drc-alpha-one': [0, 0, 100, 1, 1],
    'bulk-reference': [1e-8, 0.6, 1e4, 100, 0],
    'bulk-negative-ratio': [1e-8, 0.5, 1e4, -100, 0],
    'dyre-small-omega-tau': [1e-6, 1e-8, 1e-12, 0, 0],
    'non-finite': [INF, NAN, -INF, -0.0, 5e-324],
}


def write(target, seeds, encode):
    d = os.path.join(HERE, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    for name, value in seeds.items():
        with open(os.path.join(d, name), 'wb') as f:
            f.write(encode(value))


write('fuzz_calculate', CALCULATE, lambda b: b)
write('fuzz_elements', ELEMENTS, lambda v: struct.pack('<5d', *v))
