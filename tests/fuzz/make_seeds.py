#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/.

The layouts are those the targets read (little-endian, as on the x86-64
build that fuzzes): fuzz_calculate takes selector u8, index u32, point count
i32, 25 parameter doubles and the frequencies; fuzz_planned 25 parameter
doubles and the frequencies;
fuzz_data_file a flags byte (bit 0 --sigma-si, bit 1 three NUL-ended column
choices follow) and the file; fuzz_parameter_file the file itself;
fuzz_result_file the entry's number in a byte, then the file; fuzz_view_api
a handler byte and a request body.
Run it again after changing a layout; findings saved next to the seeds stay.
"""
import math
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
INF, NAN = math.inf, math.nan


def c_table(header, name):
    """The numbers of the C array `name` defined in tests/<header>."""
    with open(os.path.join(HERE, '..', header)) as f:
        body = re.search(name + r'\[\d+\]\s*=\s*\{([^}]*)\}', f.read()).group(1)
    body = re.sub(r'/\*.*?\*/', '', body, flags=re.S)  # comments
    return [float(x) for x in body.split(',') if x.strip()]


# the catalogue's defaults and the tests' reference vector
DEFAULTS = c_table('expected_catalogue.h', 'kDefaults')
REFERENCE = c_table('reference.h', 'kReferenceParameters')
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
    'extreme-frequencies': calculate(1, 1, 8, REFERENCE,
                                     [0.0, -0.0, -100, INF, -INF, NAN, 5e-324, 1.7976931348623157e308]),
    'drc-alpha-one': calculate(0, 0, 2, with_(DEFAULTS, p2=1), [1, 1e3]),
    'drc-alpha-above-one-beta-zero': calculate(0, 0, 2, with_(DEFAULTS, p0=10, p1=1e-9, p6=1.5, p7=0), [1, 1e3]),
    'udr-negative-ratio': calculate(0, 0, 2, with_(DEFAULTS, p9=1e4, p10=0.5), [-10, 10]),
    'udr-tangent-pole': calculate(0, 0, 2, with_(REFERENCE, p10=1), [1, 1e3]),
    'non-finite-parameters': calculate(1, 1, 3, [INF, NAN, -INF, 0.0, -0.0] * 5, [1, 1e3, 1e6]),
}



def planned(params, freq):
    return struct.pack('<25d', *params) + struct.pack('<%dd' % len(freq), *freq)


EXTREMES = [0.0, -0.0, -100, INF, -INF, NAN, -NAN, 5e-324, 1.7976931348623157e308]
PLANNED = {
    'defaults': planned(with_(DEFAULTS, p24=1e-6), [0.1, 1e3, 1e9]),
    'reference-sweep': planned(REFERENCE, SWEEP),
    'reference-extreme-frequencies': planned(REFERENCE, EXTREMES),
    'alpha-one': planned(with_(REFERENCE, p2=1, p13=1), [1, 1e3]),
    'alpha-above-one-beta-zero': planned(with_(REFERENCE, p6=1.5, p7=0, p17=1.5, p18=0), [1, 1e3]),
    'beta-negative-nan': planned(with_(REFERENCE, p3=-0.5, p14=NAN), [1, 1e3]),
    'zero-resistance-capacity': planned(with_(REFERENCE, p0=0, p5=0), [1, 1e3]),
    'huge-capacity-tiny-tau': planned(with_(REFERENCE, p1=1e300, p15=1e-310, p24=1e305), SWEEP),
    'udr-negative-ratio': planned(with_(REFERENCE, p9=-1e4), [-10, 10]),
    'udr-tangent-pole': planned(with_(REFERENCE, p10=1), [1, 1e3]),
    'dyre-small-omega-tau': planned(with_(REFERENCE, p24=1e-12), [1e-3, 1, 1e3]),
    'non-finite-parameters': planned([INF, NAN, -INF, 0.0, -0.0] * 5, [1, 1e3, 1e6]),
}


def data_file(text, sigma_si=False, columns=None):
    flags = (1 if sigma_si else 0) | (2 if columns else 0)
    head = bytes([flags]) + b''.join(c.encode() + b'\0' for c in columns or [])
    return head + (text.encode() if isinstance(text, str) else text)


HEADER = 'frequency_hz,eps_real,eps_imag\n'
ROWS = '0.01,1200,5e4\n1,40.5,300.25\n100,12,3.5\n1e4,4.2,0.125\n1e7,3.001,0.02\n'

DATA_FILE = {
    'plain': data_file(HEADER + ROWS),
    'no-header': data_file(ROWS),
    'bom-crlf': data_file('\ufeff' + (HEADER + ROWS).replace('\n', '\r\n')),
    'tsv': data_file((HEADER + ROWS).replace(',', '\t')),
    'comments-blanks-quotes': data_file('# sample 7, 25 C\n\n"f", "e1", "e2"\n 1 , +40.5, 3E+2 \n\n100,12,3.5,extra\n'),
    'columns-by-number': data_file('T,f,a,e1,e2\n300,1,9,40.5,300\n300,100,9,12,3.5\n', columns=['2', '4', '5']),
    'columns-by-name': data_file('T,f,a,e1,e2\n300,1,9,40.5,300\n300,100,9,12,3.5\n', columns=['f', 'e1', 'e2']),
    'sigma-si': data_file('f,e1,sigma\n50,4,2.78e-6\n5000,3.9,2.8e-4\n', sigma_si=True),
    'sigma-si-extremes': data_file('1e-300,4,1e10\n5e-324,4,1\n1e300,4,1e-300\n', sigma_si=True),
    'non-finite': data_file('inf,1,2\n1,nan,2\n1,2,-inf\n'),
    'bad-rows': data_file(HEADER + '1,2\n0,2,3\n-1,2,3\n1,2x,3\n1e999,2,3\n'),
    'header-only': data_file(HEADER),
    'empty': data_file(''),
    'not-utf8': data_file(b'\xff\xfe1,2,3\n\x80,\xc3\x28,3\n'),
    'semicolon-decimal-comma': data_file('Frequenz [Hz];\u03b5\u2032;\u03b5\u2033\n'
                                         + ROWS.replace(',', ';').replace('.', ',')),
    'whitespace': data_file('  f (Hz)   eps\'   eps\'\'\n' + ROWS.replace(',', '   ')),
    'sep-line': data_file('sep=;\n' + (HEADER + ROWS).replace(',', ';')),
    'preamble-units-row': data_file('Instrument: bridge 7\nDate: 2026-12-24, 10:00\n'
                                    'Frequency,Eps\',Eps\'\'\n[Hz],[-],[-]\n' + ROWS),
    'trailing-empty-fields': data_file(HEADER.replace('\n', ',,\n') + ROWS.replace('\n', ',,\n') + ',,,,\n'),
    'cr-line-ends': data_file((HEADER + ROWS).replace('\n', '\r')),
    'utf16le': data_file(b'\xff\xfe' + ('f\t\u03b5\u2032\t\u03b5\u2033\r\n'
                                        + ROWS.replace(',', '\t').replace('.', ',')).encode('utf-16-le')),
    'utf16be': data_file(b'\xfe\xff' + (HEADER + ROWS).encode('utf-16-be')),
    'utf16-without-mark': data_file((HEADER + ROWS).encode('utf-16-le')),
    'named-reordered': data_file('eps_imag,T,frequency_hz,eps_real\n5e4,300,0.01,1200\n300.25,300,1,40.5\n'),
    'named-kilohertz': data_file('f (kHz);eps\';eps\'\'\n0,01;1200;5e4\n1;40,5;300,25\n'),
    'sigma-named': data_file('f,eps\',sigma (S/cm)\n50,4,2.78e-8\n5000,3.9,2.8e-6\n'),
    'wide-unmapped-header': data_file('T,a,b,c\n300,100,2,3\n'),
}

PARAMETER_FILE = {
    'numbers': '{"R1": 1e5, "C1": 1e-10, "alphadrc1": 0.1}',
    'objects': ('{\n  "R1": 1e5,\n  "\u03b1drc1": {"value": 0.1, "min": 0, "max": 1},\n'
                '  "sigmadc": {"vary": false},\n  "tauHN1": {"value": 1e-6, "min": null, "log": false}\n}\n'),
    'utf8-names-crlf': '{\r\n  "\u03c3dc": 1.3e-8,\r\n  "\u03b5\u221e": {"value": 3.5, "min": 1, "max": 100}\r\n}\r\n',
    'escaped-name': '{"\\u03c4HN1": 1e-6, "a\\"b": 1}',
    'repeated-name': '{"R1": 1, "R1": 2}',
    'repeated-member': '{"R1": {"value": 1, "value": 2}}',
    'bad-types': '{"R1": "1e5", "C1": {"vary": 1}, "x": [1], "y": null, "z": {"valeu": 1}}',
    'min-above-max': '{"R1": {"min": 2, "max": 1}}',
    'overflow': '{"R1": 1e999}',
    'not-an-object': '[1, 2, {"R1": 1}]',
    'malformed': '{\n  "R1": 1e5,\n  "C1" 1e-9\n}',
    'deep': '[' * 64 + ']' * 64,
    'empty': '',
    # files the fit runs on (an even size fits function 0, an odd one 1)
    'fit-drc': '{"R1": 1e5, "C1": 1e-10, "\u03b1drc1": {"value": 0, "max": 0.9}}',
    'fit-dyre': '{"\u03c4D": {"value": 1e-6}, "\u03c3dc": 1e-8, "\u03b5\u221e": {"value": 1}}',
    'fit-extremes': '{"\u03bdc": 1e6, "s": {"value": 0, "min": 0}, "C1": {"value": 0, "min": null}, "\u03c4HN2": 1e150}',
}
# fuzz_view_api: a handler byte (0 evaluate, 1 fit, 2 auto) and the body
START = '{"sigmadc": 2e-9, "Deltaeps1": 4, "tauHN1": 2e-4, "epsinf": {"value": 3, "vary": false}}'
VIEW_API = {
    'evaluate-defaults': b'\0{}',
    'evaluate-curve': b'\0{"spectrum": 1, "parameters": ' + START.encode() + b', "points": 50}',
    'evaluate-negative': b'\0{"parameters": {"epsinf": -3}, "points": 3}',
    'evaluate-index-out-of-range': b'\0{"spectrum": 2}',
    'evaluate-unknown-member': b'\0{"points": 1, "paramters": {}}',
    'fit-start': b'\1{"spectrum": 0, "parameters": ' + START.encode() + b'}',
    'fit-bounds': b'\1{"parameters": {"tauHN1": {"value": 1e-4, "min": 1e-6, "max": 1e-2}, "alphaHN1": '
                  b'{"value": 0.1, "min": 0, "max": 0.9}}}',
    'fit-nothing-varied': b'\1{"parameters": {"R1": {"value": 1, "vary": false}}}',
    'fit-bad-start': b'\1{"parameters": {"epsinf": -5, "Deltaeps1": 1}}',
    'auto': b'\2{"spectrum": 1}',
    'not-json': b'\0{"spectrum": ',
}


# fuzz_result_file: the entry's number in the first byte, then the file
RESULT_ENTRY = ('{"data": "t.csv", "function": {"index": 0, "name": "DRC-DRC-(3HN|1UDR)"}, "converged": true, '
                '"parameters": {"R1": {"value": 1e5, "stderr": 10, "vary": true, "start": 2e5, "min": 0, '
                '"max": "inf", "log": true, "unit": "\u03a9\u00b7cm", "status": "free"}, '
                '"\u03b1drc1": {"value": 0.1, "stderr": 0, "vary": false}, '
                '"\u03c3dc": {"value": 1e-8, "min": null, "max": 1, "vary": true}}}')
RESULT_FILE = {
    'one-entry': b'\0' + ('{"function": "DRC-DRC-(3HN|1UDR)", "fits": [' + RESULT_ENTRY + ']}').encode(),
    'second-entry': b'\1' + ('{"fits": [' + RESULT_ENTRY + ', ' + RESULT_ENTRY.replace('1e5', '3e5') + ']}').encode(),
    'failed-entry': b'\0' + b'{"fits": [{"data": "bad.csv", "error": "bad.csv:3:2: not a number"}]}',
    'missing-entry': b'\3' + b'{"fits": []}',
    'non-finite': b'\0' + b'{"fits": [{"parameters": {"R1": {"value": "nan"}, "C1": {"value": 1, "min": "-inf"}}}]}',
    'bad-bounds': b'\0' + b'{"fits": [{"parameters": {"R1": {"value": 1, "min": 2, "max": 1}, "C1": {"value": 1, "log": 1}}}]}',
    'a-parameter-file': b'\0' + b'{"R1": 1e5, "fits": 2}',
    'deep': b'\0' + b'{"fits": [' + b'[' * 64 + b']' * 64 + b']}',
}

def write(target, seeds, encode):
    d = os.path.join(HERE, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    for name, value in seeds.items():
        with open(os.path.join(d, name), 'wb') as f:
            f.write(encode(value))


write('fuzz_calculate', CALCULATE, lambda b: b)
write('fuzz_planned', PLANNED, lambda b: b)
write('fuzz_data_file', DATA_FILE, lambda b: b)
write('fuzz_parameter_file', PARAMETER_FILE, lambda t: t.encode())
write('fuzz_result_file', RESULT_FILE, lambda b: b)
write('fuzz_view_api', VIEW_API, lambda b: b)
