#!/usr/bin/env python3
"""Checks that no circle of includes runs among the files of a target.

A header and the source of the same stem beside it (CNorStack.h and CNorStack.cpp) are one node,
since the source is the header's code. So is a header that defines a member class out of its class
("struct MainWindow::Native {", a class's inside kept apart for the few files that need it) with
the file it includes that defines the class: the member class is part of its class, so calls
between the two are calls within one class. A node points to another when one of its files
includes a file of the other. A circle of nodes is a file that, through others, calls back into
itself: the lower file knows the higher one that is built on it, and neither can be understood or
tested alone. Only the includes between files of one target (a library with its impl/, tests/,
fuzz/, bench/ and tool/ folders, a test library or a program) are followed; across targets the
layering check (check_layering.py) already keeps every include to a target's DEPS, whose order has
no circles.
Includes resolve as the layering check resolves them, from the same layers file
(<build>/ky_layers.txt, written by cmake/KyTargets.cmake).

  check_include_cycles.py <layers file>

Prints one circle for each knot of nodes that reach each other (the shortest one through the knot's
first node, with the include that makes each step) and fails; passes when there is none.
"""

import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_layering  # noqa: E402


# The definition of a member class out of its class: "struct MainWindow::Native {" (group 1: the
# class), not a declaration ending in ';' on its line.
MEMBER_CLASS = re.compile(r'^\s*(?:struct|class)\s+(\w+)::\w+\b[^;]*$', re.M)
HEADER_EXTENSIONS = ('.h', '.hpp')


def node_of(rel):
    """The node of a file by its name: its path without the extension."""
    return os.path.splitext(rel)[0]


def read(checker, rel):
    with open(os.path.join(checker.source, rel), encoding='utf-8', errors='replace') as f:
        return f.read()


def class_home(checker, rel, layer, text):
    """For a header that defines a member class out of its class: the file of the same target that it
    includes and that defines the class; else None."""
    outer = MEMBER_CLASS.search(text)
    if not rel.endswith(HEADER_EXTENSIONS) or outer is None:
        return None
    definition = re.compile(r'^\s*(?:struct|class)\s+%s\b[^;]*$' % re.escape(outer.group(1)), re.M)
    for _, quote, spelling in checker.includes(rel):
        target = checker.resolve(rel, quote, spelling)
        if target is not None and checker.owner(target) is layer and definition.search(read(checker, target)):
            return target
    return None


def include_graph(checker):
    """node -> {node it points to: (including file, line, included file)}, for the files of each
    target; every node of a file appears, also without includes."""
    files = [(rel, layer) for rel, layer in checker.source_files() if layer is not None]
    node = {}
    for rel, layer in files:
        home = class_home(checker, rel, layer, read(checker, rel))
        node[rel] = node_of(home if home else rel)
    graph = {}
    for rel, layer in files:
        edges = graph.setdefault(node[rel], {})
        for number, quote, spelling in checker.includes(rel):
            target = checker.resolve(rel, quote, spelling)
            if target is None or checker.owner(target) is not layer:
                continue
            other = node.get(target, node_of(target))
            if other != node[rel] and other not in edges:
                edges[other] = (rel, number, target)
    return graph


def knots(graph):
    """The groups of two or more nodes that reach each other (Tarjan's strongly connected
    components, without recursion), each sorted, in order of their first node."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, {})))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    found.append(sorted(group))
    return sorted(found)


def shortest_circle(graph, knot):
    """The shortest circle from the knot's first node back to it, as a list of nodes (first = last)."""
    first = knot[0]
    members = set(knot)
    came_from = {}
    todo = [first]
    while todo:
        node = todo.pop(0)
        for child in sorted(graph[node]):
            if child not in members:
                continue
            if child == first:
                path = [node]
                while path[-1] != first:
                    path.append(came_from[path[-1]])
                return path[::-1] + [first]
            if child not in came_from:
                came_from[child] = node
                todo.append(child)
    raise AssertionError('a knot without a circle')


def circles(layers_path):
    """The circles of the tree: a list of (knot, circle), each circle a list of the steps
    (including file, line, included file)."""
    source, layers = check_layering.read_layers(layers_path)
    checker = check_layering.Checker(source, layers)
    graph = include_graph(checker)
    found = []
    for knot in knots(graph):
        nodes = shortest_circle(graph, knot)
        found.append((knot, [graph[a][b] for a, b in zip(nodes, nodes[1:])]))
    return found


def describe(knot, steps):
    lines = ['a circle of includes: ' + ' -> '.join([steps[0][0]] + [s[2] for s in steps])]
    lines += ['  %s:%d includes %s' % step for step in steps]
    if len(knot) > len(steps):
        lines.append('  (%d nodes reach each other: %s)' % (len(knot), ', '.join(knot)))
    return '\n'.join(lines)


def check(layers_path):
    """Runs the check; returns the circles found, each as (knot, steps)."""
    return list(circles(layers_path))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n', 1)[0])
    parser.add_argument('layers', help='the ky_layers.txt of a build tree')
    args = parser.parse_args(argv)
    failing = check(args.layers)
    for knot, steps in failing:
        print(describe(knot, steps))
    if failing:
        return 1
    print('no circle of includes')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
