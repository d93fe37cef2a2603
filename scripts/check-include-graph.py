#!/usr/bin/env python3
"""Checks that the folders of the tree include one another without a cycle.

The graph has an edge A -> B when a source or header in folder A has a line
`#include "B/..."` with B another folder of the tree. The script fails, naming one
cycle, when the graph has any; with --print it lists which folder includes which.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"', re.M)
SOURCES = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc')
SKIP = {'build', 'out', '.git'}


def folder_graph(root):
    folders = {d for d in os.listdir(root)
               if os.path.isdir(os.path.join(root, d)) and d not in SKIP and not d.startswith('.')}
    graph = {f: {} for f in folders}
    for top in sorted(folders):
        for base, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d not in SKIP]
            for name in files:
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    if target in folders and target != top:
                        graph[top].setdefault(target, os.path.relpath(path, root))
    return graph


def find_cycle(graph):
    state = {}  # 1: on the path, 2: done
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for nxt in sorted(graph[node]):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        path.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main(argv):
    args = [a for a in argv[1:] if not a.startswith('-')]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    if '-h' in argv or '--help' in argv:
        print(__doc__.strip())
        print('\nusage: check-include-graph.py [--print] [ROOT]')
        return 0
    graph = folder_graph(root)
    if '--print' in argv:
        for folder in sorted(graph):
            if graph[folder]:
                print(f'{folder}/ -> ' + ', '.join(f'{t}/' for t in sorted(graph[folder])))
    cycle = find_cycle(graph)
    if cycle:
        steps = []
        for a, b in zip(cycle, cycle[1:]):
            steps.append(f'  {a}/ -> {b}/ (first in {graph[a][b]})')
        print('include cycle between folders: ' + ' -> '.join(f'{c}/' for c in cycle))
        print('\n'.join(steps))
        return 1
    print(f'include graph of {len(graph)} folders has no cycle')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
