#!/usr/bin/env python3
"""Shows that a source does not compile, and why: it is compiled the way the build compiles the
sources of a target (the target's compile command from <build>/compile_commands.json, with the
source in place of the target's own), once with a macro that completes it, which must compile,
then without, which must fail with a message that names what is missing.

  check_compile_fail.py <build dir> <target> <source> --complete <macro> --expect <text>...
"""

import argparse
import json
import os
import shlex
import subprocess
import sys


def target_command(build, target):
    """The arguments and folder of the first compile command of `target`'s objects."""
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        entries = json.load(f)
    marker = 'CMakeFiles/%s.dir/' % target
    for entry in entries:
        args = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
        if '-o' in args and marker in args[args.index('-o') + 1]:
            return args, entry['directory'], entry['file']
    raise SystemExit('no compile command of %s in %s' % (target, build))


def source_command(args, own_source, source):
    """The command with `source` for the target's own source, checking syntax only: no object, no
    dependency file."""
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ('-o', '-MF', '-MT', '-MQ'):
            skip = True
            continue
        if a in ('-c', '-MD', '-MMD'):
            continue
        out.append(source if a == own_source or os.path.abspath(a) == own_source else a)
    if source not in out:
        out.append(source)
    return out + ['-fsyntax-only']


def compile_source(command, folder, defines):
    env = dict(os.environ, LC_ALL='C')  # the compiler's messages in English
    done = subprocess.run(command[:1] + ['-D' + d for d in defines] + command[1:], cwd=folder, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n', 1)[0])
    parser.add_argument('build')
    parser.add_argument('target')
    parser.add_argument('source')
    parser.add_argument('--complete', required=True, metavar='MACRO')
    parser.add_argument('--expect', action='append', required=True, metavar='TEXT')
    args = parser.parse_args(argv)
    target_args, folder, own = target_command(args.build, args.target)
    command = source_command(target_args, os.path.abspath(os.path.join(folder, own)), os.path.abspath(args.source))

    status, out = compile_source(command, folder, [args.complete])
    if status != 0:
        print(out)
        print('FAILED: %s does not compile even with %s' % (args.source, args.complete))
        return 1
    status, out = compile_source(command, folder, [])
    if status == 0:
        print('FAILED: %s compiles without %s' % (args.source, args.complete))
        return 1
    missing = [t for t in args.expect if t not in out]
    if missing:
        print(out)
        print('FAILED: the compiler refused %s without naming %s' % (args.source, ', '.join(missing)))
        return 1
    print('%s does not compile without %s, and the compiler names %s' %
          (os.path.basename(args.source), args.complete, ', '.join(args.expect)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
