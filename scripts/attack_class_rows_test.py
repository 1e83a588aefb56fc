#!/usr/bin/env python3
"""A row of the attack class list (Libraries/GlobalData/AttackClassList.h) that lacks what its class
needs does not compile, and the compiler names what is missing. Each case adds a row for a new class,
L_SHOCK, to a copy of the list that stands first on the include path, and compiles the source that
expands the column in question; the complete row compiles in each of them.

Usage: attack_class_rows_test.py <compiler> <source root> <library>=<include dirs joined by '|'>...
(CTest passes the include directories of GlobalData, Battle and Rules.)"""

import os
import subprocess
import sys
import tempfile
import unittest

LIST = 'GlobalData/AttackClassList.h'
COMPLETE = 'X(L_SHOCK, 20, Power | Damage, Hostile, Rolls, Damage, Damage, ({.kind = 3}))'

# The sources that expand the columns, by the library whose include directories they need.
TRAITS = ('GlobalData', 'Libraries/GlobalData/AttackClassTraits.cpp')
FACTORY = ('Battle', 'code/Battle/BatAttackFactory.cpp')
CHOICE = ('Rules', 'code/Rules/BattleChoice.cpp')

COMPILER = None
ROOT = None
INCLUDES = {}


def compile_with_row(row, library, source):
    """Compiles `source` with `row` added to the list; the compiler's exit code and messages."""
    with open(os.path.join(ROOT, 'Libraries', LIST)) as f:
        lines = f.read().split('\n')
    at = next(i for i, line in enumerate(lines) if line.startswith('#define KY_ATTACK_CLASSES(X)'))
    lines.insert(at + 1, '    ' + row + ' \\')
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, 'GlobalData'))
        with open(os.path.join(tmp, LIST), 'w') as f:
            f.write('\n'.join(lines))
        command = [COMPILER, '-std=c++20', '-fsyntax-only', '-I', tmp]
        command += ['-I' + d for d in INCLUDES[library]]
        command.append(os.path.join(ROOT, source))
        # The C locale keeps the compiler's quotes plain.
        done = subprocess.run(command, capture_output=True, text=True, env=dict(os.environ, LC_ALL='C'))
    return done.returncode, done.stdout + done.stderr


class AttackClassRowsTest(unittest.TestCase):
    def test_the_complete_row_compiles(self):
        for library, source in (TRAITS, FACTORY, CHOICE):
            code, messages = compile_with_row(COMPLETE, library, source)
            self.assertEqual(code, 0, source + '\n' + messages)

    def test_an_incomplete_row_fails_with_the_name(self):
        cases = [
            ('no battle action class', COMPLETE.replace('Rolls, Damage,', 'Rolls, Shock,'), FACTORY,
             "'CBatAttackShock' was not declared"),
            ('no target rule', COMPLETE.replace('Damage, Damage,', 'Damage, Shock,'), CHOICE,
             "'ChoiceRuleShock' was not declared"),
            ('a column short', COMPLETE.replace(' Hostile,', ''), TRAITS,
             'attack class L_SHOCK: its row needs eight columns'),
            ("another class's ward bit", COMPLETE.replace(' 20,', ' 3,'), TRAITS,
             "attack class L_SHOCK: its ward bit is outside 0..31 or another class's"),
            ('a ward bit past the record', COMPLETE.replace(' 20,', ' 32,'), TRAITS,
             "attack class L_SHOCK: its ward bit is outside 0..31 or another class's"),
            ('an empty level range', COMPLETE.replace('Power | Damage', 'Level(3, 2)'), TRAITS,
             'attack class L_SHOCK: its LEVEL range is empty'),
        ]
        for name, row, (library, source), expected in cases:
            with self.subTest(name):
                self.assertNotEqual(row, COMPLETE)
                code, messages = compile_with_row(row, library, source)
                self.assertNotEqual(code, 0, messages)
                self.assertIn(expected, messages)


if __name__ == '__main__':
    COMPILER, ROOT = sys.argv[1], sys.argv[2]
    for argument in sys.argv[3:]:
        library, dirs = argument.split('=', 1)
        INCLUDES[library] = [d for d in dirs.split('|') if d]
    unittest.main(argv=sys.argv[:1])
