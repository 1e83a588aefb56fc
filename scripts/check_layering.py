#!/usr/bin/env python3
"""Checks that every file includes only what its target may see.

What it reads:
  - the layers file that cmake/KyTargets.cmake writes into the build tree (<build>/ky_layers.txt):
    the source tree, then one line per library, test library and program with its kind, target
    name, folder, the name its headers are included by ("KyBase", "PlatformWindow") and the DEPS,
    TEST_DEPS and FUZZ_DEPS its CMakeLists gives to ky_library (or ky_test_library, ky_program);
  - the #include lines of every header and source file (.h .hpp .inl .inc .def .c .cc .cpp)
    below the folders that hold targets (Platform/, Libraries/, code/, Tools/, SampleData/,
    TestSupport/).

It resolves each include the way the compiler does (beside the including file first, then by the
folder names of the include roots) and fails when
  - a file includes a header of a library outside its own target's reach: a library's sources and
    headers reach the library and its DEPS (transitively, through their DEPS); its tests/ reach
    these, its TEST_DEPS and TestSupport; its fuzz/ targets these, its FUZZ_DEPS and TestSupport;
    its bench/ targets these and TestSupport; its tool/ programs the library and its DEPS;
  - a file includes a private part of another library (impl/, tests/, fuzz/, bench/, tool/), or a
    library's own sources include its tests/, fuzz/, bench/ or tool/;
  - a file outside Platform/ includes an SDL, FFmpeg or Asio header, or a header of Platform/
    outside an impl/ folder does;
  - a source file lies in no folder that the build declares as a target.

  check_layering.py <layers file> [--pending <file glob>=<include glob>]...

A --pending entry lists the matching faults without failing (an include that a change in flight
removes); an entry that matches nothing fails.
"""

import argparse
import fnmatch
import os
import re
import sys

SOURCE_EXTENSIONS = ('.h', '.hpp', '.inl', '.inc', '.def', '.c', '.cc', '.cpp')
PRIVATE_PARTS = ('impl', 'tests', 'fuzz', 'bench', 'tool')
SCANNED_TOP_FOLDERS = ('Platform', 'Libraries', 'code', 'Tools', 'SampleData', 'TestSupport')
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
# Outside libraries that only the platform layer may include.
PLATFORM_ONLY = re.compile(r'^(SDL2?/|SDL[_.]|libav|libsw|libpostproc/|asio(/|\.hpp$))')


class Layer:
    def __init__(self, kind, name, folder, spelling, deps, test_deps, fuzz_deps):
        self.kind = kind
        self.name = name
        self.folder = folder
        self.spelling = spelling
        self.deps = deps
        self.test_deps = test_deps
        self.fuzz_deps = fuzz_deps


def read_layers(path):
    source = None
    layers = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            fields = line.rstrip('\n').split('\t')
            if fields[0] == 'source':
                source = fields[1]
                continue
            if len(fields) != 7:
                continue
            kind, name, folder, spelling, deps, test_deps, fuzz_deps = fields
            layers.append(Layer(kind, name, folder, spelling, *([d for d in names.split(',') if d]
                                                                  for names in (deps, test_deps, fuzz_deps))))
    if source is None:
        raise ValueError(path + ': no "source" line')
    return source, layers


class Checker:
    def __init__(self, source, layers):
        self.source = os.path.normpath(source)
        self.layers = {l.name: l for l in layers}
        # Longest folder first, so that a folder inside another one's belongs to its own target.
        self.by_folder = sorted(layers, key=lambda l: len(l.folder), reverse=True)
        self.by_spelling = sorted(layers, key=lambda l: len(l.spelling), reverse=True)
        self.test_support = [l.name for l in layers if l.kind == 'test-support']
        self.faults = []  # (file, line, include, message)
        self.files = 0

    def closure(self, names):
        seen = []
        todo = [n for n in names if n in self.layers]
        while todo:
            n = todo.pop()
            if n in seen:
                continue
            seen.append(n)
            todo.extend(d for d in self.layers[n].deps if d in self.layers)
        return seen

    def owner(self, rel):
        for l in self.by_folder:
            if rel == l.folder or rel.startswith(l.folder + '/'):
                return l
        return None

    @staticmethod
    def part(layer, rel):
        """The private part (impl, tests ...) of `layer` that `rel` lies in, else None."""
        inner = rel[len(layer.folder) + 1:]
        first = inner.split('/', 1)[0] if '/' in inner else None
        return first if first in PRIVATE_PARTS else None

    def resolve(self, including_rel, quote, spelling):
        """The file an include names, relative to the source tree, or None (a system header)."""
        if quote == '"':
            here = os.path.normpath(os.path.join(os.path.dirname(including_rel), spelling))
            if not here.startswith('..') and os.path.isfile(os.path.join(self.source, here)):
                return here
        for l in self.by_spelling:
            if spelling.startswith(l.spelling + '/'):
                candidate = os.path.normpath(l.folder + spelling[len(l.spelling):])
                if os.path.isfile(os.path.join(self.source, candidate)):
                    return candidate
        return None

    def reach(self, layer, role):
        """The targets whose public headers a file of `layer` in `role` may include."""
        if role == 'tests':
            return self.closure(layer.deps + layer.test_deps + self.test_support)
        if role == 'fuzz':
            return self.closure(layer.deps + layer.fuzz_deps + self.test_support)
        if role == 'bench':
            return self.closure(layer.deps + self.test_support)
        return self.closure(layer.deps)

    def fault(self, rel, number, spelling, message):
        self.faults.append((rel, number, spelling, message))

    def check_file(self, rel, layer):
        self.files += 1
        role = self.part(layer, rel)
        path = os.path.join(self.source, rel)
        with open(path, encoding='utf-8', errors='replace') as f:
            lines = f.readlines()
        reach = None
        for number, text in enumerate(lines, 1):
            m = INCLUDE_LINE.match(text)
            if not m:
                continue
            quote, spelling = m.group(1), m.group(2)
            target = self.resolve(rel, quote, spelling)
            if target is None:
                self.check_outside(rel, number, spelling)
                continue
            other = self.owner(target)
            if other is None:
                self.fault(rel, number, spelling, 'includes a file outside every library')
                continue
            other_part = self.part(other, target)
            if other is layer:
                if other_part not in (None, 'impl') and other_part != role:
                    self.fault(rel, number, spelling,
                               '%s code includes its library\'s %s/ folder' % (role or 'library', other_part))
                continue
            if other_part:
                self.fault(rel, number, spelling,
                           'includes the %s/ folder of %s, which is private to it' % (other_part, other.name))
                continue
            if reach is None:
                reach = self.reach(layer, role)
            if other.name not in reach:
                self.fault(rel, number, spelling, 'includes a header of %s, which %s%s does not reach (%s)' % (
                    other.name, layer.name, ' ' + role if role else '', ', '.join(sorted(reach)) or 'nothing'))

    def check_outside(self, rel, number, spelling):
        if not PLATFORM_ONLY.match(spelling):
            return
        if not rel.startswith('Platform/'):
            self.fault(rel, number, spelling, 'includes an outside library that only Platform/ may use')
        elif not rel.endswith(('.c', '.cc', '.cpp')) and '/impl/' not in rel:
            self.fault(rel, number, spelling,
                       'a header outside impl/ includes an outside library; move it to its service\'s impl/')

    def run(self):
        tops = set(SCANNED_TOP_FOLDERS) | {l.folder.split('/', 1)[0] for l in self.layers.values()}
        for top in sorted(tops):
            for root, dirs, files in os.walk(os.path.join(self.source, top)):
                dirs.sort()
                for name in sorted(files):
                    if not name.endswith(SOURCE_EXTENSIONS):
                        continue
                    rel = os.path.relpath(os.path.join(root, name), self.source)
                    layer = self.owner(rel)
                    if layer is None:
                        self.fault(rel, 0, '', 'lies in no folder the build declares '
                                   '(ky_library, ky_test_library or ky_program)')
                        continue
                    self.check_file(rel, layer)
        return self.faults


def check(layers_path, pending=()):
    """Runs the check; returns (faults that fail, faults listed as pending, unused pending entries)."""
    source, layers = read_layers(layers_path)
    faults = Checker(source, layers).run()
    entries = []
    for p in pending:
        if '=' not in p:
            raise ValueError('a pending entry is "<file glob>=<include glob>": ' + p)
        entries.append(tuple(p.split('=', 1)))
    used = set()
    failing, listed = [], []
    for f in faults:
        match = [e for e in entries if fnmatch.fnmatchcase(f[0], e[0]) and fnmatch.fnmatchcase(f[2], e[1])]
        if match:
            used.update(match)
            listed.append(f)
        else:
            failing.append(f)
    unused = ['='.join(e) for e in entries if e not in used]
    return failing, listed, unused


def describe(fault):
    rel, number, spelling, message = fault
    where = '%s:%d' % (rel, number) if number else rel
    return '%s: %s%s' % (where, '"%s" ' % spelling if spelling else '', message)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n', 1)[0])
    parser.add_argument('layers', help='the ky_layers.txt of a build tree')
    parser.add_argument('--pending', action='append', default=[], metavar='FILE=INCLUDE')
    args = parser.parse_args(argv)
    failing, listed, unused = check(args.layers, args.pending)
    for f in listed:
        print('pending: ' + describe(f))
    for f in failing:
        print(describe(f))
    for e in unused:
        print('pending entry %s matches nothing: remove it' % e)
    if failing or unused:
        return 1
    print('layering holds')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
