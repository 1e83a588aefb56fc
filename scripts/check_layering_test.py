#!/usr/bin/env python3
"""Tests of check_layering.py on small trees made in a temporary folder: a clean tree passes, and
each deliberately broken variant (an include, or a list of dependencies) fails with its fault. More
tests configure and build a tiny project through cmake/KyTargets.cmake, to show that the compiler
itself refuses a header outside a library's DEPS, another library's impl/ and SDL outside the
platform layer, that a program links its TOOL_DEPS, and that the layers file the build writes
drives the check."""

import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_layering  # noqa: E402

# kind, name, folder, spelling, DEPS, TEST_DEPS, TOOL_DEPS, FUZZ_DEPS, BENCH_DEPS (the last ones may be
# left out)
LAYERS = [
    ('test-support', 'KyTestSupport', 'TestSupport', 'TestSupport', [], []),
    ('test-library', 'World', 'TestSupport/World', 'TestSupport/World', ['KyLow', 'KyTestSupport'], []),
    ('library', 'PlatformBase', 'Platform/PlatformBase', 'PlatformBase', [], []),
    ('library', 'PlatformWin', 'Platform/PlatformWin', 'PlatformWin', ['PlatformBase', 'SDL2::SDL2'], []),
    ('library', 'KyLow', 'Libraries/KyLow', 'KyLow', ['PlatformBase'], []),
    ('library', 'KyHigh', 'Libraries/KyHigh', 'KyHigh', ['KyLow'], ['World'], ['KyOther'], ['PlatformWin'],
     ['KyOther']),
    ('library', 'KyOther', 'Libraries/KyOther', 'KyOther', ['PlatformWin'], []),
]

# A tree whose every include is allowed and every dependency used: transitive DEPS, a test library
# named in TEST_DEPS, the further dependencies of programs, fuzz targets and benchmarks, TestSupport
# from tests and fuzz targets, a library's own impl/ from its sources, tests and fuzz targets, SDL
# in the platform layer's sources and impl/ headers, includes beside the file.
CLEAN = {
    'TestSupport/Support.h': '#include <string>\n',
    'TestSupport/Support.cpp': '#include "Support.h"\n',
    'TestSupport/World/World.h': '#include "KyLow/Low.h"\n#include "TestSupport/Support.h"\n',
    'TestSupport/World/World.cpp': '#include "TestSupport/World/World.h"\n',
    'Platform/PlatformBase/Base.h': '#include <cstdint>\n',
    'Platform/PlatformBase/Base.cpp': '#include "PlatformBase/Base.h"\n',
    'Platform/PlatformWin/Win.h': '#include "PlatformBase/Base.h"\n',
    'Platform/PlatformWin/Win.cpp': '#include "PlatformWin/Win.h"\n#include "PlatformWin/impl/Native.h"\n'
                                    '#include <SDL2/SDL.h>\n',
    'Platform/PlatformWin/impl/Native.h': '#include <SDL2/SDL.h>\n',
    'Platform/PlatformWin/tests/WinFixture.h': '#include "PlatformWin/impl/Native.h"\n',
    'Platform/PlatformWin/tests/WinTest.cpp': '#include "WinFixture.h"\n#include <SDL2/SDL_keyboard.h>\n'
                                              '#include "TestSupport/Support.h"\n',
    'Libraries/KyLow/Low.h': '#include "PlatformBase/Base.h"\n',
    'Libraries/KyLow/Low.cpp': '#include "KyLow/Low.h"\n#include "impl/LowDetail.h"\n',
    'Libraries/KyLow/impl/LowDetail.h': '#include "KyLow/Low.h"\n',
    'Libraries/KyLow/tests/LowFixture.h': '#include "KyLow/impl/LowDetail.h"\n',
    'Libraries/KyLow/tests/LowTest.cpp': '#include "LowFixture.h"\n#include "KyLow/tests/LowFixture.h"\n',
    'Libraries/KyLow/tool/LowTool.cpp': '#include "KyLow/Low.h"\n#include "PlatformBase/Base.h"\n',
    'Libraries/KyHigh/High.h': '#include "KyLow/Low.h"\n',
    'Libraries/KyHigh/High.cpp': '#include "KyHigh/High.h"\n#include "PlatformBase/Base.h"\n',
    'Libraries/KyHigh/tests/HighTest.cpp': '#include "KyHigh/High.h"\n#include "TestSupport/World/World.h"\n'
                                           '#include <gtest/gtest.h>\n',
    'Libraries/KyHigh/fuzz/HighFuzz.cpp': '#include "KyHigh/High.h"\n#include "TestSupport/Support.h"\n'
                                          '#include "PlatformWin/Win.h"\n',
    'Libraries/KyHigh/bench/HighBench.cpp': '#include <KyHigh/High.h>\n#include "TestSupport/Support.h"\n'
                                            '#include "KyOther/Other.h"\n',
    'Libraries/KyHigh/tool/HighTool.cpp': '#include "KyHigh/High.h"\n#include "KyOther/Other.h"\n',
    'Libraries/KyOther/Other.h': '#include "PlatformWin/Win.h"\n',
    'Libraries/KyOther/Other.cpp': '#include "KyOther/Other.h"\n#include "PlatformBase/Base.h"\n',
}

# Each variant adds one line to one file (or makes a new file) and must give one fault: the file,
# the include and a part of the message.
BROKEN = [
    ('header of a library outside DEPS', 'Libraries/KyLow/Low.cpp', '"KyOther/Other.h"',
     'includes a header of KyOther, which KyLow does not reach'),
    ('same through a public header', 'Libraries/KyHigh/High.h', '"KyOther/Other.h"',
     'includes a header of KyOther, which KyHigh does not reach'),
    ('same in angle brackets', 'Libraries/KyHigh/High.cpp', '<KyOther/Other.h>',
     'includes a header of KyOther'),
    ('a lower layer includes a higher one', 'Platform/PlatformBase/Base.h', '"KyLow/Low.h"',
     'includes a header of KyLow, which PlatformBase does not reach'),
    ('a relative path into another library', 'Libraries/KyLow/Low.cpp', '"../KyOther/Other.h"',
     'includes a header of KyOther'),
    ('a test library the tests do not name', 'Libraries/KyLow/tests/LowTest.cpp',
     '"TestSupport/World/World.h"', 'includes a header of World, which KyLow tests does not reach'),
    ('library code includes TestSupport', 'Libraries/KyHigh/High.cpp', '"TestSupport/Support.h"',
     'includes a header of KyTestSupport, which KyHigh does not reach'),
    ('a program sees no TestSupport', 'Libraries/KyLow/tool/LowTool.cpp', '"TestSupport/Support.h"',
     'includes a header of KyTestSupport, which KyLow tool does not reach'),
    ('TOOL_DEPS are for the programs only', 'Libraries/KyHigh/tests/HighTest.cpp', '"KyOther/Other.h"',
     'includes a header of KyOther, which KyHigh tests does not reach'),
    ('BENCH_DEPS are for the benchmarks only', 'Libraries/KyHigh/fuzz/HighFuzz.cpp', '"KyOther/Other.h"',
     'includes a header of KyOther, which KyHigh fuzz does not reach'),
    ('TEST_DEPS do not pass on to the library', 'Libraries/KyHigh/High.cpp', '"TestSupport/World/World.h"',
     'includes a header of World, which KyHigh does not reach'),
    ('impl/ of a dependency', 'Libraries/KyOther/Other.cpp', '"PlatformWin/impl/Native.h"',
     'includes the impl/ folder of PlatformWin'),
    ('tests/ of a dependency', 'Libraries/KyOther/tests/OtherTest.cpp', '"PlatformWin/tests/WinFixture.h"',
     'includes the tests/ folder of PlatformWin'),
    ('library code includes its own tests/', 'Libraries/KyLow/Low.cpp', '"KyLow/tests/LowFixture.h"',
     'library code includes its library\'s tests/ folder'),
    ('SDL outside the platform layer', 'Libraries/KyOther/Other.cpp', '<SDL2/SDL.h>',
     'only Platform/ may use'),
    ('SDL by its own include path', 'Libraries/KyOther/tests/OtherTest.cpp', '<SDL.h>', 'only Platform/ may use'),
    ('FFmpeg outside the platform layer', 'Libraries/KyLow/Low.h', '<libavcodec/avcodec.h>',
     'only Platform/ may use'),
    ('Asio outside the platform layer', 'TestSupport/Support.h', '<asio.hpp>', 'only Platform/ may use'),
    ('a public platform header includes SDL', 'Platform/PlatformWin/Win.h', '<SDL2/SDL_events.h>',
     'a header outside impl/ includes an outside library'),
    ('a platform test header includes SDL', 'Platform/PlatformWin/tests/WinFixture.h', '<SDL2/SDL.h>',
     'a header outside impl/ includes an outside library'),
    ('a source no target declares', 'Libraries/KyStray/Stray.cpp', None, 'lies in no folder the build declares'),
]


# Each variant changes lists of dependencies ({target: {list index: names}}, the index counting from
# DEPS = 4) and adds lines to files, and must give one fault: the CMakeLists.txt of the target, the
# library named and a part of the message.
DECLARED = [
    ('DEPS that no file includes', {'KyLow': {4: ['PlatformBase', 'PlatformWin']}}, [],
     'Libraries/KyLow/CMakeLists.txt', 'PlatformWin',
     'DEPS names PlatformWin, but no file of KyLow\'s library includes a header of it'),
    ('DEPS that only the tests include', {'KyLow': {4: ['PlatformBase', 'PlatformWin']}},
     [('Libraries/KyLow/tests/LowTest.cpp', '"PlatformWin/Win.h"')], 'Libraries/KyLow/CMakeLists.txt',
     'PlatformWin', 'DEPS names PlatformWin, but no file of KyLow\'s library includes'),
    ('DEPS of a test library reached through another one', {'World': {4: ['KyLow', 'KyTestSupport', 'PlatformBase']}},
     [], 'TestSupport/World/CMakeLists.txt', 'PlatformBase', 'DEPS names PlatformBase'),
    ('TEST_DEPS that no test includes', {'KyLow': {5: ['World']}}, [], 'Libraries/KyLow/CMakeLists.txt',
     'World', 'TEST_DEPS names World, but no file of KyLow\'s tests/ includes'),
    ('TOOL_DEPS that no program includes', {'KyLow': {6: ['KyOther']}}, [], 'Libraries/KyLow/CMakeLists.txt',
     'KyOther', 'TOOL_DEPS names KyOther, but no file of KyLow\'s tool/ includes'),
    ('FUZZ_DEPS that no fuzz target includes', {'KyHigh': {7: ['PlatformWin', 'PlatformBase']}}, [],
     'Libraries/KyHigh/CMakeLists.txt', 'PlatformBase', 'FUZZ_DEPS names PlatformBase'),
    ('tests link a library built on theirs', {'KyLow': {5: ['KyHigh']}},
     [('Libraries/KyLow/tests/LowTest.cpp', '"KyHigh/High.h"')], 'Libraries/KyLow/CMakeLists.txt', 'KyHigh',
     'the tests of KyLow link KyHigh (TEST_DEPS KyHigh), which sits above KyLow'),
    # A test library's own DEPS are the tests' world (KyOther, above PlatformBase, passes), what they
    # reach further is not.
    ('tests link a library built on theirs through their world',
     {'PlatformBase': {5: ['Scenery']}, 'Scenery': {}},
     [('Platform/PlatformBase/tests/BaseTest.cpp', '"TestSupport/Scenery/Scenery.h"'),
      ('TestSupport/Scenery/Scenery.h', '"KyOther/Other.h"')], 'Platform/PlatformBase/CMakeLists.txt',
     'PlatformWin', 'the tests of PlatformBase link PlatformWin (TEST_DEPS Scenery -> KyOther -> PlatformWin), '
     'which sits above PlatformBase'),
]
SCENERY = ('test-library', 'Scenery', 'TestSupport/Scenery', 'TestSupport/Scenery', ['KyOther'], [])


def changed_layers(changes):
    layers = [list(l) + [[]] * (9 - len(l)) for l in LAYERS]
    if 'Scenery' in changes:
        layers.append(list(SCENERY) + [[]] * 3)
    for layer in layers:
        for index, names in changes.get(layer[1], {}).items():
            layer[index] = names
    return layers


def make_tree(root, files, layers=LAYERS):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)
    if layers is None:
        return None
    layers_path = os.path.join(root, 'build', 'ky_layers.txt')
    os.makedirs(os.path.dirname(layers_path), exist_ok=True)
    with open(layers_path, 'w') as f:
        f.write('source\t%s\n' % root)
        for kind, name, folder, spelling, *lists in layers:
            lists += [[]] * (len(check_layering.DEPENDENCY_LISTS) - len(lists))
            f.write('\t'.join([kind, name, folder, spelling] + [','.join(l) for l in lists]) + '\n')
    return layers_path


def with_line(files, rel, include):
    files = dict(files)
    line = '#include %s\n' % include if include else ''
    files[rel] = files.get(rel, '') + line
    return files


class CheckTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='layering-')
        self.addCleanup(shutil.rmtree, self.root)

    def run_check(self, files, pending=(), layers=LAYERS):
        shutil.rmtree(self.root)
        os.makedirs(self.root)
        return check_layering.check(make_tree(self.root, files, layers), pending)

    def test_clean_tree_passes(self):
        self.assertEqual(self.run_check(CLEAN), ([], [], []))

    def test_each_broken_variant_fails_with_its_fault(self):
        for name, rel, include, message in BROKEN:
            with self.subTest(name):
                failing, listed, unused = self.run_check(with_line(CLEAN, rel, include))
                self.assertEqual(len(failing), 1, failing)
                self.assertEqual(failing[0][0], rel)
                self.assertEqual(failing[0][2], (include or '').strip('"<>'))
                self.assertIn(message, failing[0][3])
                self.assertEqual((listed, unused), ([], []))

    def test_each_declared_variant_fails_with_its_fault(self):
        for name, changes, lines, rel, dependency, message in DECLARED:
            with self.subTest(name):
                files = dict(CLEAN)
                for file, include in lines:
                    files = with_line(files, file, include)
                failing, listed, unused = self.run_check(files, layers=changed_layers(changes))
                self.assertEqual(len(failing), 1, failing)
                self.assertEqual(failing[0][:3], (rel, 0, dependency))
                self.assertIn(message, failing[0][3])
                self.assertEqual((listed, unused), ([], []))

    def test_pending_entries_list_their_faults_and_fail_once_unneeded(self):
        broken = with_line(CLEAN, 'Libraries/KyOther/Other.cpp', '"PlatformWin/impl/Native.h"')
        failing, listed, unused = self.run_check(broken, ['Libraries/KyOther/*=PlatformWin/impl/*'])
        self.assertEqual((failing, unused), ([], []))
        self.assertEqual([f[0] for f in listed], ['Libraries/KyOther/Other.cpp'])
        # The same entry once the include is gone.
        self.assertEqual(self.run_check(CLEAN, ['Libraries/KyOther/*=PlatformWin/impl/*']),
                         ([], [], ['Libraries/KyOther/*=PlatformWin/impl/*']))

    def test_command_fails_on_a_broken_tree_and_passes_on_a_clean_one(self):
        for files, status, text in [(CLEAN, 0, 'layering holds'),
                                    (with_line(CLEAN, 'Libraries/KyLow/Low.h', '"KyHigh/High.h"'), 1,
                                     'Libraries/KyLow/Low.h:2: "KyHigh/High.h" includes a header of KyHigh')]:
            self.run_check({})
            layers = make_tree(self.root, files)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                self.assertEqual(check_layering.main([layers]), status)
            self.assertIn(text, out.getvalue())


# A project of three libraries built through the project's own cmake/KyTargets.cmake.
CMAKE_ROOT = '''cmake_minimum_required(VERSION 3.25)
project(LayeringProbe CXX)
set(KY_TESTS OFF)
include(%s/../cmake/KyTargets.cmake)
add_subdirectory(Libraries/Low)
add_subdirectory(Libraries/High)
add_subdirectory(Libraries/Other)
''' % HERE.replace('\\', '/')

PROJECT = {
    'CMakeLists.txt': CMAKE_ROOT,
    'Libraries/Low/CMakeLists.txt': 'ky_library(Low)\n',
    'Libraries/Low/Low.h': '#pragma once\ninline int LowValue() { return 1; }\n',
    'Libraries/Low/impl/LowDetail.h': '#pragma once\ninline int LowDetail() { return 2; }\n',
    'Libraries/Low/Low.cpp': '#include "Low/Low.h"\n#include "Low/impl/LowDetail.h"\n'
                             'int LowSum() { return LowValue() + LowDetail(); }\n',
    'Libraries/Other/CMakeLists.txt': 'ky_library(Other)\n',
    'Libraries/Other/Other.h': '#pragma once\ninline int OtherValue() { return 3; }\nint OtherTwice();\n',
    'Libraries/Other/Other.cpp': '#include "Other/Other.h"\nint OtherTwice() { return 2 * OtherValue(); }\n',
    'Libraries/High/CMakeLists.txt': 'ky_library(High DEPS Low TOOL_DEPS Other)\n',
    'Libraries/High/High.cpp': '#include "Low/Low.h"\nint HighValue() { return LowValue(); }\n',
    # The program links Other, which the library does not.
    'Libraries/High/tool/HighTool.cpp': '#include "Low/Low.h"\n#include "Other/Other.h"\n'
                                        'int main() { return LowValue() + OtherTwice() == 7 ? 0 : 1; }\n',
}


@unittest.skipUnless(shutil.which('cmake') and shutil.which('c++'), 'needs cmake and a C++ compiler')
class IncludeRootsTest(unittest.TestCase):
    def build(self, files):
        root = tempfile.mkdtemp(prefix='layering-build-')
        self.addCleanup(shutil.rmtree, root)
        make_tree(root, files, layers=None)
        build = os.path.join(root, 'out')
        generator = ['-G', 'Ninja'] if shutil.which('ninja') else []
        env = {k: v for k, v in os.environ.items() if k not in ('CC', 'CXX', 'CXXFLAGS', 'LDFLAGS')}
        env['LC_ALL'] = 'C'  # the compiler's messages in English
        subprocess.run(['cmake', '-S', root, '-B', build, *generator], check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        done = subprocess.run(['cmake', '--build', build, '--target', 'High', 'HighTool'], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return done.returncode, done.stdout, check_layering.check(os.path.join(build, 'ky_layers.txt'))

    def test_roots_admit_deps_and_refuse_the_rest(self):
        status, out, (failing, _, _) = self.build(PROJECT)
        self.assertEqual(status, 0, out)
        self.assertEqual(failing, [])
        for include, error, fault in [
                ('"Other/Other.h"', 'Other/Other.h: No such file', 'includes a header of Other'),
                ('"Low/impl/LowDetail.h"', 'Low/impl/LowDetail.h: No such file', 'includes the impl/ folder of Low'),
                ('<SDL2/SDL.h>', 'for the platform layer (Platform/) only', 'only Platform/ may use')]:
            with self.subTest(include):
                status, out, (failing, _, _) = self.build(
                    with_line(PROJECT, 'Libraries/High/High.cpp', include))
                self.assertNotEqual(status, 0, 'the compiler took %s' % include)
                self.assertIn(error, out)
                self.assertEqual([(f[0], f[2]) for f in failing],
                                 [('Libraries/High/High.cpp', include.strip('"<>'))])
                self.assertIn(fault, failing[0][3])

    def test_a_dependency_no_file_uses_builds_but_fails_the_check(self):
        files = dict(PROJECT)
        files['Libraries/High/CMakeLists.txt'] = 'ky_library(High DEPS Low Other TOOL_DEPS Other)\n'
        status, out, (failing, _, _) = self.build(files)
        self.assertEqual(status, 0, out)
        self.assertEqual([f[:3] for f in failing], [('Libraries/High/CMakeLists.txt', 0, 'Other')])
        self.assertIn('DEPS names Other, but no file of High\'s library includes a header of it', failing[0][3])


if __name__ == '__main__':
    unittest.main()
