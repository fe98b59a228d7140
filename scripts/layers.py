#!/usr/bin/env python3
"""Checks the layers of src/ against the dependencies CMakeLists.txt declares.

Each velq_add_subsystem(NAME DEPS...) line of CMakeLists.txt declares the folder
src/NAME and the VELQ libraries (velq_X) it may use. This script reads those
lines, scans every #include "FOLDER/..." under src/, prints the include graph
between folders and fails (status 1) when
  - a file includes from a folder its own folder does not declare, or
  - folders include each other in a circle (each such circle is named with one
    include of each of its edges).
Includes within a folder and system includes (<...>) are not between folders.
Tools, tests, benchmarks and fuzz targets stand above every layer: not scanned.
"""

import collections
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SUBSYSTEM_LINE = re.compile(r"^velq_add_subsystem\(\s*(\w+)([^)]*)\)", re.MULTILINE)
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/[^"]*"')
SOURCE_SUFFIXES = {".cpp", ".h"}


def read_declared(cmake_file):
    """{folder: set of folders it declares} from the velq_add_subsystem lines."""
    declared = {}
    for match in SUBSYSTEM_LINE.finditer(cmake_file.read_text()):
        name, arguments = match.group(1), match.group(2)
        declared[name] = {word[len("velq_"):] for word in arguments.split() if word.startswith("velq_")}
    return declared


def scan_includes(src):
    """{(from, to): [(file, line), ...]} for every include from one folder of src/ into another."""
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        folder = path.relative_to(src).parts[0]
        text = path.read_text(errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE_LINE.match(line)
            if match and match.group(1) != folder:
                where = (path.relative_to(ROOT).as_posix(), number)
                edges.setdefault((folder, match.group(1)), []).append(where)
    return edges


def strongly_connected(nodes, successors):
    """The strongly connected components of the graph (Tarjan), each a list of nodes."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in successors.get(node, ()):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            components.append(sorted(component))

    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return components


def cycle_through(component, successors):
    """The shortest circle from the component's first folder back to it: [a, b, ..., a]."""
    members, start = set(component), component[0]
    previous, queue = {start: None}, collections.deque([start])
    while queue:
        node = queue.popleft()
        for next_node in sorted(successors[node] & members):
            if next_node == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return path[::-1] + [start]
            if next_node not in previous:
                previous[next_node] = node
                queue.append(next_node)
    raise AssertionError("a strongly connected component of two folders or more has a circle")


def main():
    src = ROOT / "src"
    declared = read_declared(ROOT / "CMakeLists.txt")
    if not declared:
        print("layers: no velq_add_subsystem line found in CMakeLists.txt", file=sys.stderr)
        return 2
    edges = scan_includes(src)
    folders = sorted(set(declared) | {p.name for p in src.iterdir() if p.is_dir()})

    print("include graph between folders of src/ (includes per edge):")
    for folder in folders:
        targets = sorted((to, len(sites)) for (source, to), sites in edges.items() if source == folder)
        shown = ", ".join(f"{to} ({count})" for to, count in targets) or "-"
        print(f"  {folder:<9} -> {shown}")

    problems = 0
    for (source, to), sites in sorted(edges.items()):
        allowed = declared.get(source)
        if allowed is not None and to in allowed:
            continue
        if allowed is None:
            why = "it is not declared in CMakeLists.txt"
        else:
            why = f"{source} depends on {', '.join(sorted(allowed)) or 'nothing'}"
        for file, line in sites:
            print(f"{file}:{line}: src/{source} may not include {to}/... ({why})")
            problems += 1

    successors = {folder: set() for folder in folders}
    for source, to in edges:
        successors.setdefault(source, set()).add(to)
        successors.setdefault(to, set())
    for component in strongly_connected(successors, successors):
        if len(component) < 2:
            continue
        cycle = cycle_through(component, successors)
        print(f"circle between folders: {' -> '.join(cycle)}")
        for source, to in zip(cycle, cycle[1:]):
            file, line = edges[(source, to)][0]
            print(f"  {file}:{line}: {source} includes {to}/...")
        problems += 1

    if problems:
        print(f"layers: {problems} problem(s); the declared dependencies are the velq_add_subsystem lines of "
              "CMakeLists.txt")
        return 1
    print("layers: every include follows the declared dependencies; no circle between folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
