#!/usr/bin/env python3
"""Checks that every file includes only what its target may see, and that every target declares
only what its files use.

What it reads:
  - the layers file that cmake/KyTargets.cmake writes into the build tree (<build>/ky_layers.txt):
    the source tree, then one line per library, test library and program with its kind, target
    name, folder, the name its headers are included by ("KyBase", "PlatformWindow") and the DEPS,
    TEST_DEPS, TOOL_DEPS, FUZZ_DEPS and BENCH_DEPS its CMakeLists gives to ky_library (or DEPS to
    ky_test_library, ky_program);
  - the #include lines of every header and source file (.h .hpp .inl .inc .def .c .cc .cpp)
    below the folders that hold targets (Platform/, Libraries/, code/, Tools/, SampleData/,
    TestSupport/).

It resolves each include the way the compiler does (beside the including file first, then by the
folder names of the include roots) and fails when
  - a file includes a header of a library outside its own target's reach: a library's sources and
    headers reach the library and its DEPS (transitively, through their DEPS); its tests/ reach
    these, its TEST_DEPS and TestSupport; its fuzz/ and bench/ targets these and TestSupport; its
    tool/ programs the library and its DEPS;
  - a file includes a private part of another library (impl/, tests/, fuzz/, bench/, tool/), or a
    library's own sources include its tests/, fuzz/, bench/ or tool/;
  - a file outside Platform/ includes an SDL, FFmpeg or Asio header, or a header of Platform/
    outside an impl/ folder does;
  - a source file lies in no folder that the build declares as a target;
  - a declared dependency is unused: a library of the project named in a target's DEPS (or
    TEST_DEPS, TOOL_DEPS, FUZZ_DEPS, BENCH_DEPS) whose public headers no file of that part of the
    target (the library's own sources and headers with impl/, or its tests/, tool/, fuzz/, bench/)
    includes directly. What a dependency passes on counts for its own entry only, so an entry
    reached through another one but never included is one too many. Outside libraries (GTest,
    SDL2 ...) are linked, not included, and are not checked;
  - a library's tests link a library above it: one that reaches the library under test through its
    DEPS, found among the tests' TEST_DEPS and everything these reach (ScenLib's tests linking the
    rules, which are built on ScenLib). A test library's own DEPS are the tests' world and exempt
    (the sample data set builds scenarios, so it sits above the scenario model whose tests play on
    them), but not what they reach further.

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


# The lists of dependencies a line of the layers file gives after the spelling, in order, and the
# part of a library's folder each one serves (None: the library itself, with its impl/).
DEPENDENCY_LISTS = (('DEPS', None), ('TEST_DEPS', 'tests'), ('TOOL_DEPS', 'tool'), ('FUZZ_DEPS', 'fuzz'),
                    ('BENCH_DEPS', 'bench'))


class Layer:
    def __init__(self, kind, name, folder, spelling, deps, test_deps=(), tool_deps=(), fuzz_deps=(),
                 bench_deps=()):
        self.kind = kind
        self.name = name
        self.folder = folder
        self.spelling = spelling
        self.deps = list(deps)
        self.test_deps = list(test_deps)
        # Further dependencies by part of the folder: what its tests, programs, fuzz targets and
        # benchmarks link beside the library.
        self.part_deps = {'tests': self.test_deps, 'tool': list(tool_deps), 'fuzz': list(fuzz_deps),
                          'bench': list(bench_deps)}

    def declared(self, part):
        """The list of dependencies that `part` (None for the library itself) declares."""
        return self.deps if part is None else self.part_deps[part]


def read_layers(path):
    source = None
    layers = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            fields = line.rstrip('\n').split('\t')
            if fields[0] == 'source':
                source = fields[1]
                continue
            if len(fields) != 4 + len(DEPENDENCY_LISTS):
                raise ValueError('%s:%d: a target line has %d fields, not %d' % (
                    path, number, len(fields), 4 + len(DEPENDENCY_LISTS)))
            lists = [[d for d in field.split(',') if d] for field in fields[4:]]
            layers.append(Layer(*fields[:4], *lists))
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
        # (target, part) -> the targets whose public headers its files include directly; the part is
        # None for the library itself (with its impl/), else tests, tool, fuzz or bench.
        self.used = {}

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

    @staticmethod
    def dependency_part(role):
        """The part of a folder whose dependency list serves a file in `role`."""
        return None if role == 'impl' else role

    def reach(self, layer, role):
        """The targets whose public headers a file of `layer` in `role` may include."""
        part = self.dependency_part(role)
        if part is None:
            return self.closure(layer.deps)
        support = self.test_support if part in ('tests', 'fuzz', 'bench') else []
        return self.closure(layer.deps + layer.part_deps[part] + support)

    def fault(self, rel, number, spelling, message):
        self.faults.append((rel, number, spelling, message))

    def check_file(self, rel, layer):
        self.files += 1
        role = self.part(layer, rel)
        reach = None
        for number, quote, spelling in self.includes(rel):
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
            self.used.setdefault((layer.name, self.dependency_part(role)), set()).add(other.name)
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

    def source_files(self):
        """Every header and source below the scanned folders, in a fixed order: (path, owner or None)."""
        tops = set(SCANNED_TOP_FOLDERS) | {l.folder.split('/', 1)[0] for l in self.layers.values()}
        for top in sorted(tops):
            for root, dirs, files in os.walk(os.path.join(self.source, top)):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith(SOURCE_EXTENSIONS):
                        rel = os.path.relpath(os.path.join(root, name), self.source)
                        yield rel, self.owner(rel)

    def includes(self, rel):
        """The includes of a file: (line number, quote, spelling)."""
        with open(os.path.join(self.source, rel), encoding='utf-8', errors='replace') as f:
            for number, text in enumerate(f, 1):
                m = INCLUDE_LINE.match(text)
                if m:
                    yield number, m.group(1), m.group(2)

    def run(self):
        for rel, layer in self.source_files():
            if layer is None:
                self.fault(rel, 0, '', 'lies in no folder the build declares '
                           '(ky_library, ky_test_library or ky_program)')
                continue
            self.check_file(rel, layer)
        for layer in self.layers.values():
            self.check_declared(layer)
            self.check_test_floor(layer)
        return self.faults

    @staticmethod
    def lists_file(layer):
        """Where a target's lists of dependencies are written."""
        return layer.folder + '/CMakeLists.txt'

    def check_declared(self, layer):
        """Every library of the project that a dependency list names is included by its part."""
        for list_name, part in DEPENDENCY_LISTS:
            used = self.used.get((layer.name, part), set())
            for name in layer.declared(part):
                if name in self.layers and name not in used:
                    where = 'library' if part is None else part + '/'
                    self.fault(self.lists_file(layer), 0, name,
                               '%s names %s, but no file of %s\'s %s includes a header of it' % (
                                   list_name, name, layer.name, where))

    def check_test_floor(self, layer):
        """The tests of `layer` link no library above it (see the module's comment)."""
        if layer.kind != 'library' or not layer.test_deps:
            return
        # What the tests link through their TEST_DEPS and TestSupport, each with the chain that
        # brings it in, breadth first so that the chain shown is a shortest one.
        chains = {}
        todo = [(n, ['TEST_DEPS ' + n]) for n in layer.test_deps if n in self.layers]
        todo += [(n, [n]) for n in self.test_support]
        while todo:
            name, chain = todo.pop(0)
            if name in chains:
                continue
            chains[name] = chain
            todo.extend((d, chain + [d]) for d in self.layers[name].deps if d in self.layers)
        world = set()
        for name in chains:
            if self.layers[name].kind in ('test-library', 'test-support'):
                world.update(self.layers[name].deps)
        for name, chain in sorted(chains.items()):
            other = self.layers[name]
            if other.kind != 'library' or name == layer.name or name in world:
                continue
            if layer.name in self.closure(other.deps):
                self.fault(self.lists_file(layer), 0, name,
                           'the tests of %s link %s (%s), which sits above %s' % (
                               layer.name, name, ' -> '.join(chain), layer.name))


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
