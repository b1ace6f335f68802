#!/usr/bin/env python3
"""Prints the include graph of the program's source folders and checks it against the order
that docs/ARCHITECTURE.md gives under "Order of folders".

Each arrow "a -> b (n)" says that n includes of folder a name a header of folder b. An arrow
is wrong when b does not stand below a in that order. The CMake target of each folder may link
only the targets of folders below it, and the folders the document marks "Qt Core only" may
link no Qt library but Qt Core. Ends with status 1 when any arrow, cycle or link is wrong.
"""

import re
import sys
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z_]+)/', re.MULTILINE)
ORDER_ITEM = re.compile(r"^\d+\.\s+`([a-z]+)/`(.*)$")
QT_TARGET = re.compile(r"Qt6::(\w+)")


def documented_order():
    """The folders bottom first, and those that may use Qt Core only."""
    text = (ROOT / "docs" / "ARCHITECTURE.md").read_text(encoding="utf-8")
    section = text.split("## Order of folders", 1)
    if len(section) < 2:
        sys.exit('docs/ARCHITECTURE.md has no "## Order of folders" section')
    order, core_only = [], set()
    for line in section[1].split("\n## ", 1)[0].splitlines():
        match = ORDER_ITEM.match(line.strip())
        if match:
            order.append(match.group(1))
            if "Qt Core only" in match.group(2):
                core_only.add(match.group(1))
    return order, core_only


def include_edges(folders):
    edges = defaultdict(int)
    for folder in folders:
        for path in (ROOT / folder).rglob("*"):
            if path.suffix not in (".h", ".cpp", ".inc"):
                continue
            for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                if target != folder and target in folders:
                    edges[(folder, target)] += 1
    return edges


def cmake_links(folder):
    """The words after DEPS in the folder's CMakeLists.txt (targets and libraries)."""
    path = ROOT / folder / "CMakeLists.txt"
    if not path.exists():
        return []
    words = []
    for block in re.findall(r"\bDEPS\b([^)]*)\)", path.read_text(encoding="utf-8")):
        block = re.sub(r"#[^\n]*", "", block)
        words += block.split()
    return words


def cycles(folders, edges):
    graph = defaultdict(set)
    for a, b in edges:
        graph[a].add(b)
    found, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph[node]):
            if state.get(nxt) == "open":
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for folder in folders:
        if folder not in state:
            visit(folder)
    return found


def main():
    order, core_only = documented_order()
    rank = {folder: i for i, folder in enumerate(order)}
    present = [f for f in order if (ROOT / f).is_dir()]
    edges = include_edges(present)
    faults = []

    print("Include graph by folder (bottom first):")
    for folder in present:
        arrows = sorted((b, n) for (a, b), n in edges.items() if a == folder)
        line = ", ".join(f"{b} ({n})" for b, n in sorted(arrows, key=lambda x: rank[x[0]]))
        print(f"  {folder} -> {line or '(nothing)'}")
        for target, n in arrows:
            if rank[target] > rank[folder]:
                faults.append(f"{folder} includes {target} ({n}), which stands above it")

    for cycle in cycles(present, edges):
        faults.append("cycle: " + " -> ".join(cycle))

    print("CMake links by folder:")
    for folder in present:
        links = cmake_links(folder)
        print(f"  {folder}: {' '.join(links) or '(nothing)'}")
        for link in links:
            if link in rank and rank[link] >= rank[folder]:
                faults.append(f"{folder} links {link}, which does not stand below it")
        if folder in core_only:
            for qt in QT_TARGET.findall(" ".join(links)):
                if qt != "Core":
                    faults.append(f"{folder} links Qt6::{qt}, but may use Qt Core only")
            for link in links:
                if link in rank and link not in core_only:
                    faults.append(f"{folder} links {link}, which is not Qt Core only")

    undocumented = sorted(
        p.name for p in ROOT.iterdir()
        if (p / "CMakeLists.txt").exists() and p.name not in rank
        and p.name not in ("tests", "bench", "data", "cmake", "build") and not p.name.startswith("build"))
    for folder in undocumented:
        faults.append(f"{folder}/ is not in the documented order")

    if faults:
        print(f"{len(faults)} faults:")
        for fault in faults:
            print("  " + fault)
        return 1
    print("No arrow against the order, no cycle, no link upwards.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
