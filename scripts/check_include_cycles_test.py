#!/usr/bin/env python3
"""Tests of check_include_cycles.py on small trees made in a temporary folder: a tree without a
circle passes, and each variant with one fails with its circle."""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_include_cycles  # noqa: E402
from check_layering_test import make_tree  # noqa: E402

# kind, name, folder, spelling, DEPS
CYCLE_LAYERS = [
    ('library', 'KyLow', 'Libraries/KyLow', 'KyLow', [], []),
    ('library', 'KyHigh', 'Libraries/KyHigh', 'KyHigh', ['KyLow'], []),
]

# No circle: a header with its source is one node; A's files include B, B's include neither A nor
# anything that leads back; a test includes both; an include across libraries in each direction is
# the layering check's business, not a circle of one target.
ACYCLIC = {
    'Libraries/KyLow/A.h': '#pragma once\n#include "KyLow/B.h"\n',
    'Libraries/KyLow/A.cpp': '#include "KyLow/A.h"\n#include "KyLow/B.h"\n#include "impl/Detail.h"\n',
    'Libraries/KyLow/B.h': '#pragma once\n#include <cstdint>\n',
    'Libraries/KyLow/B.cpp': '#include "B.h"\n#include "KyHigh/High.h"\n',
    'Libraries/KyLow/C.h': '#pragma once\n',
    'Libraries/KyLow/C.cpp': '#include "KyLow/C.h"\n#include "KyLow/B.h"\n',
    'Libraries/KyLow/impl/Detail.h': '#pragma once\n#include <cstdint>\n',
    'Libraries/KyLow/tests/ATest.cpp': '#include "KyLow/A.h"\n#include "KyLow/B.h"\n',
    'Libraries/KyHigh/High.h': '#pragma once\n#include "KyLow/A.h"\n',
    'Libraries/KyHigh/High.cpp': '#include "KyHigh/High.h"\n',
}

# Each variant adds includes (file, include) and must give one knot: its nodes and the circle's
# steps from the knot's first node, as (including file, included file).
CIRCLES = [
    ('two files call each other', [('Libraries/KyLow/B.cpp', '"KyLow/A.h"')],
     ['Libraries/KyLow/A', 'Libraries/KyLow/B'],
     [('Libraries/KyLow/A.cpp', 'Libraries/KyLow/B.h'), ('Libraries/KyLow/B.cpp', 'Libraries/KyLow/A.h')]),
    ('a header includes the header of a file that calls it', [('Libraries/KyLow/B.h', '"C.h"'),
                                                              ('Libraries/KyLow/C.cpp', '"KyLow/A.h"')],
     ['Libraries/KyLow/A', 'Libraries/KyLow/B', 'Libraries/KyLow/C'],
     [('Libraries/KyLow/A.cpp', 'Libraries/KyLow/B.h'), ('Libraries/KyLow/B.h', 'Libraries/KyLow/C.h'),
      ('Libraries/KyLow/C.cpp', 'Libraries/KyLow/A.h')]),
    ('through the private impl/ folder', [('Libraries/KyLow/impl/Detail.h', '"KyLow/A.h"')],
     ['Libraries/KyLow/A', 'Libraries/KyLow/impl/Detail'],
     [('Libraries/KyLow/A.cpp', 'Libraries/KyLow/impl/Detail.h'),
      ('Libraries/KyLow/impl/Detail.h', 'Libraries/KyLow/A.h')]),
]


# A class's inside kept in impl/: Inside.h defines a member class of A (declared in A.h) out of A,
# and A's source includes it. Each variant changes files and gives the knots it must find: their
# nodes and the circle's steps, as for CIRCLES.
INSIDE = dict(ACYCLIC, **{
    'Libraries/KyLow/A.h': '#pragma once\n#include "KyLow/B.h"\n\nclass A {\npublic:\n    struct Inside;\n};\n',
    'Libraries/KyLow/A.cpp': ACYCLIC['Libraries/KyLow/A.cpp'] + '#include "impl/Inside.h"\n',
    'Libraries/KyLow/impl/Inside.h': '#pragma once\n#include "KyLow/A.h"\n\nstruct A::Inside {\n    A& owner;\n};\n',
})
INSIDE_CASES = [
    ('the inside is part of its class', {}, []),
    ('a member class of a class the header does not include stays a node of its own',
     {'Libraries/KyLow/impl/Inside.h': '#pragma once\n#include "KyLow/A.h"\n\nstruct C::Inside {\n};\n'},
     [(['Libraries/KyLow/A', 'Libraries/KyLow/impl/Inside'],
       [('Libraries/KyLow/A.cpp', 'Libraries/KyLow/impl/Inside.h'),
        ('Libraries/KyLow/impl/Inside.h', 'Libraries/KyLow/A.h')])]),
    ('a circle through the inside is its class\'s',
     {'Libraries/KyLow/impl/Inside.h': INSIDE['Libraries/KyLow/impl/Inside.h'] + '#include "KyLow/C.h"\n',
      'Libraries/KyLow/C.cpp': ACYCLIC['Libraries/KyLow/C.cpp'] + '#include "KyLow/A.h"\n'},
     [(['Libraries/KyLow/A', 'Libraries/KyLow/C'],
       [('Libraries/KyLow/impl/Inside.h', 'Libraries/KyLow/C.h'), ('Libraries/KyLow/C.cpp', 'Libraries/KyLow/A.h')])]),
]


def with_includes(files, includes):
    files = dict(files)
    for rel, include in includes:
        files[rel] = files[rel] + '#include %s\n' % include
    return files


class CycleTest(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp(prefix='cycles-')
        self.addCleanup(shutil.rmtree, root)
        return make_tree(root, files, CYCLE_LAYERS)

    def test_a_tree_without_a_circle_passes(self):
        self.assertEqual(check_include_cycles.check(self.tree(ACYCLIC)), [])

    def test_each_circle_is_found_with_its_steps(self):
        for name, includes, knot, steps in CIRCLES:
            with self.subTest(name):
                failing = check_include_cycles.check(self.tree(with_includes(ACYCLIC, includes)))
                self.assertEqual(len(failing), 1, failing)
                found_knot, found_steps = failing[0]
                self.assertEqual(found_knot, knot)
                self.assertEqual([(s[0], s[2]) for s in found_steps], steps)
                text = check_include_cycles.describe(found_knot, found_steps)
                self.assertIn(' -> '.join([steps[0][0]] + [s[1] for s in steps]), text)

    def test_a_member_class_defined_out_of_its_class_belongs_to_the_class(self):
        for name, changes, knots in INSIDE_CASES:
            with self.subTest(name):
                failing = check_include_cycles.check(self.tree(dict(INSIDE, **changes)))
                self.assertEqual([(knot, [(s[0], s[2]) for s in steps]) for knot, steps in failing], knots)

    def test_command_fails_on_a_circle_and_passes_without_one(self):
        broken = with_includes(ACYCLIC, [('Libraries/KyLow/B.cpp', '"KyLow/A.h"')])
        for files, status, text in [
                (ACYCLIC, 0, 'no circle of includes'),
                (broken, 1, 'Libraries/KyLow/B.cpp:3 includes Libraries/KyLow/A.h')]:
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                self.assertEqual(check_include_cycles.main([self.tree(files)]), status)
            self.assertIn(text, out.getvalue())


if __name__ == '__main__':
    unittest.main()
