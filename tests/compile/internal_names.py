#!/usr/bin/env python3
"""Checks that the libraries and programs under src/ can be compiled as unity builds.

The dev build compiles several .cpp files of one target as one file (CMake's unity build). The
compiler refuses most of what that could break (two definitions of one name), but not this: a
function with internal linkage in one file (in an anonymous namespace or static) whose name a
later file of the same target calls or defines in the same or an enclosing namespace. There the
later file's call can silently bind to the other file's function instead of its own. A macro
defined or a namespace used at file scope in a .cpp file leaks into the files after it as well.

This reads the objects of a build with one object per file (every build but dev): for each target
under src/, every function that one file defines with internal linkage is compared with every
function another file of the target defines or calls. It also looks for #define and file-scope
"using namespace" in the target's files. Usage: internal_names.py SOURCE_DIR BUILD_DIR

internal_names.py --fixture CXX compiles two files with CXX whose internal names clash as above, and
one pair that is fine, and checks that this script names the first pair and passes the second.
"""
import pathlib
import re
import subprocess
import sys
import tempfile


def without_bracketed_end(text, opening, closing):
    """`text` without the bracketed part it ends with: 'f<a<b>>' -> 'f' for '<', '>'."""
    depth = 0
    for i in range(len(text) - 1, -1, -1):
        depth += {closing: 1, opening: -1}.get(text[i], 0)
        if depth == 0:
            return text[:i]
    return text


def split_name(demangled):
    """'ns::(anonymous namespace)::Foo<int>(char) const' -> (['ns'], 'Foo', True); None if no function."""
    text = demangled.strip()
    if '{' in text or 'operator' in text or not text.endswith((')', 'const', '&')):
        return None
    text = re.sub(r'\s*(const|volatile|&&|&)\s*$', '', text)
    text = re.sub(r'\s*(const|volatile|&&|&)\s*$', '', text)
    if not text.endswith(')'):
        return None
    head = without_bracketed_end(text, '(', ')')  # the parameters
    if head.endswith('>'):
        head = without_bracketed_end(head, '<', '>')  # a template's arguments
    depth = 0
    for i in range(len(head) - 1, -1, -1):  # a template's return type: 'void ns::f<int>(int)'
        depth += {'>': 1, '<': -1, ')': 1, '(': -1}.get(head[i], 0)
        if depth == 0 and head[i] == ' ' and head[i - 1:i + 1] != ', ':
            head = head[i + 1:]
            break
    parts, depth, start = [], 0, 0
    for i, c in enumerate(head):
        if c in '<(':
            depth += 1
        elif c in '>)':
            depth -= 1
        elif c == ':' and depth == 0 and head[i:i + 2] == '::':
            parts.append(head[start:i])
            start = i + 2
    parts.append(head[start:])
    parts = [p for p in parts if p]
    internal = '(anonymous namespace)' in parts
    parts = [p for p in parts if p != '(anonymous namespace)']
    if not parts or not re.fullmatch(r'[A-Za-z_]\w*', parts[-1]):
        return None
    return parts[:-1], parts[-1], internal


def symbols(obj):
    out = subprocess.run(['nm', '-C', str(obj)], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        fields = line.split(maxsplit=2) if line[:1] != ' ' else ['', *line.split(maxsplit=1)]
        if len(fields) < 3:
            continue
        kind, name = fields[1], fields[2]
        split = split_name(name)
        if split is None:
            continue
        qualifier, base, anonymous = split
        # Local symbols of the standard library's and Qt's inline code are no names of ours.
        ours = not qualifier and not base.startswith('_') or qualifier[:1] == ['tovelmark']
        yield qualifier, base, anonymous or (kind == 't' and ours)


def source_of(obj, target_dir, source_dir):
    relative = obj.relative_to(target_dir).as_posix()
    return source_dir / 'src' / relative[:-len('.o')]


def check(source_dir, build_dir):
    """The problems found in BUILD_DIR's objects of the files under SOURCE_DIR/src."""
    problems = []
    targets = sorted((build_dir / 'src' / 'CMakeFiles').glob('*.dir'))
    if not targets:
        sys.exit(f'{build_dir}: no targets built under src/')
    for target_dir in targets:
        # The objects of the target's own files (no generated ones, none left from a file since removed).
        objects = sorted(o for o in target_dir.rglob('*.cpp.o') if source_of(o, target_dir, source_dir).is_file())
        if len(objects) < 2:
            continue
        target = target_dir.name[:-len('.dir')]
        per_file = {o: list(symbols(o)) for o in objects}
        for obj, syms in per_file.items():
            for qualifier, base, internal in syms:
                if not internal:
                    continue
                for other, other_syms in per_file.items():
                    if other == obj:
                        continue
                    for other_qualifier, other_base, _ in other_syms:
                        if other_base == base and qualifier[:len(other_qualifier)] == other_qualifier:
                            problems.append(f'{target}: {source_of(obj, target_dir, source_dir).name} has its own '
                                            f'{"::".join(qualifier + [base])}, and '
                                            f'{source_of(other, target_dir, source_dir).name} uses or defines '
                                            f'{"::".join(other_qualifier + [other_base])}')
                            break
        for obj in objects:
            source = source_of(obj, target_dir, source_dir)
            for number, line in enumerate(source.read_text(encoding='utf-8').splitlines(), 1):
                if re.match(r'\s*#\s*define\b', line) or line.startswith('using namespace'):
                    problems.append(f'{target}: {source.name}:{number}: "{line.strip()}" would reach the '
                                    'files compiled after it')
    return sorted(set(problems)), len(targets)


# Two files of one target: the first's own Scale(int) would be a better match for the second's
# call Scale(2) than the second's Scale(double) in a unity build, and the second defines a macro;
# a pair that shares no name.
FIXTURE = {
    'clash/first.cpp': 'namespace demo { namespace { int Scale(int x) { return 3 * x; } }\n'
                       'int First() { return Scale(1); } }\n',
    'clash/second.cpp': 'namespace demo { double Scale(double x); double Second() { return Scale(2); } }\n'
                        '#define SECOND_SEEN 1\n',
    'fine/first.cpp': 'namespace demo { namespace { int Triple(int x) { return 3 * x; } }\n'
                      'int First() { return Triple(1); } }\n',
    'fine/second.cpp': 'namespace demo { double Half(double x); double Second() { return Half(2); } }\n',
}


def fixture(compiler):
    found = {}
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in FIXTURE.items():
            pair, file = name.split('/')
            source = root / pair / 'src' / file
            source.parent.mkdir(parents=True, exist_ok=True)
            source.write_text(text)
            obj = root / pair / 'build' / 'src' / 'CMakeFiles' / 'demo.dir' / (file + '.o')
            obj.parent.mkdir(parents=True, exist_ok=True)
            subprocess.run([compiler, '-std=c++20', '-O0', '-c', str(source), '-o', str(obj)], check=True)
        for pair in ('clash', 'fine'):
            found[pair], _ = check(root / pair, root / pair / 'build')
    expected = {'clash': ['demo: first.cpp has its own demo::Scale, and second.cpp uses or defines demo::Scale',
                          'demo: second.cpp:2: "#define SECOND_SEEN 1" would reach the files compiled after it'],
                'fine': []}
    if found != expected:
        sys.exit(f'the check found {found}, expected {expected}')
    print('the clashing pair was named, the other passed')


def main():
    if sys.argv[1] == '--fixture':
        fixture(sys.argv[2])
        return
    problems, targets = check(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]))
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} name(s) would change meaning in a unity build; rename one of each pair')
        sys.exit(1)
    print(f'{targets} targets: no internal name is shared between two files of a target')


if __name__ == '__main__':
    main()
