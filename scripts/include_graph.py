#!/usr/bin/env python3
"""Prints the include graph of the program's source folders and checks it against the order
that docs/ARCHITECTURE.md gives under "Order of folders".

Each arrow "a -> b (n)" says that n includes of folder a name a header of folder b. An arrow
is wrong when b does not stand below a in that order. The CMake targets of each folder may link
only the targets of folders below it, and the folders the document marks "Qt Core only" may
link no Qt library but Qt Core.

The tests are held to the same order: a file in tests/<f>/ (or tests/fuzz/<f>/) may include
the headers of f and of the folders below it, the test support in tests/support/ and the test
headers of tests/<g>/ for g at or below f, and the CMake lists there may link and depend on
only the targets of f and of the folders below it, the test support and outside libraries.
The test support may include only the folders that its own targets link, directly or through
the targets they link. Ends with status 1 when any arrow, cycle or link is wrong.
"""

import re
import sys
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z_]+)/', re.MULTILINE)
TEST_INCLUDE = re.compile(r'^\s*#\s*include\s+"tests/([A-Za-z_]+)/(?:([A-Za-z_]+)/)?', re.MULTILINE)
CMAKE_CALL = re.compile(
    r"\b(add_library|add_executable|ravelo_library|ravelo_test|ravelo_fuzz|target_link_libraries|add_dependencies)"
    r"\s*\(([^)]*)\)")
TARGET_FILE = re.compile(r"\$<TARGET_FILE:([A-Za-z0-9_]+)>")
# The words of ravelo_library, ravelo_test and ravelo_fuzz that end a list of DEPS.
KEYWORDS = {"SOURCES", "DEPS", "QAPP", "XINPUT", "NO_DISPLAY", "ON_DISPLAY", "XINPUT_TESTS", "CORPUS"}
SCOPES = {"PRIVATE", "PUBLIC", "INTERFACE"}
SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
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


def includes(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def include_edges(folders):
    edges = defaultdict(int)
    for folder in folders:
        for path in (ROOT / folder).rglob("*"):
            if path.suffix not in SOURCE_SUFFIXES:
                continue
            for target in includes(path):
                if target != folder and target in folders:
                    edges[(folder, target)] += 1
    return edges


def without_comments(text):
    """CMake text with its comments blanked; a "#" inside quotes stays."""
    lines = []
    for line in text.splitlines():
        quoted = False
        for i, char in enumerate(line):
            if char == '"':
                quoted = not quoted
            elif char == "#" and not quoted:
                line = line[:i]
                break
        lines.append(line)
    return "\n".join(lines)


def deps_words(words):
    """The words after DEPS, up to the next keyword."""
    found, inside = [], False
    for word in words:
        if word in KEYWORDS:
            inside = word == "DEPS"
        elif inside:
            found.append(word)
    return found


class CMakeList:
    """The targets one CMakeLists.txt defines, what each links, and every target it names as a
    link, a dependency or a file."""

    def __init__(self, path):
        text = without_comments(path.read_text(encoding="utf-8"))
        self.defined, self.links, self.uses = [], defaultdict(list), []
        for command, args in CMAKE_CALL.findall(text):
            words = args.split()
            if not words or words[0].startswith("$"):
                continue
            name, rest = words[0], words[1:]
            if command in ("add_library", "add_executable"):
                self.defined.append(name)
            elif command in ("ravelo_library", "ravelo_test", "ravelo_fuzz"):
                target = name + "_tests" if command == "ravelo_test" else name
                self.defined.append(target)
                self.links[target] += deps_words(rest)
                self.uses += deps_words(rest)
            elif command == "target_link_libraries":
                linked = [w for w in rest if w not in SCOPES]
                self.links[name] += linked
                self.uses += linked
            else:
                self.uses += rest
        self.uses += TARGET_FILE.findall(text)


def cmake_lists(root):
    return [CMakeList(path) for path in sorted(root.rglob("CMakeLists.txt"))]


def unique(words):
    return list(dict.fromkeys(words))


def test_location(path, rank):
    """Where a path under tests/ stands: its name, and the folder whose tests it holds (None
    for the test support and the other shared parts, which are held to what they link)."""
    parts = path.relative_to(ROOT / "tests").parts[:-1]
    if len(parts) >= 2 and parts[0] == "fuzz" and parts[1] in rank:
        return f"tests/fuzz/{parts[1]}", parts[1]
    if parts and parts[0] in rank:
        return f"tests/{parts[0]}", parts[0]
    return "/".join(("tests",) + parts[:2]), None


class Targets:
    """Every CMake target of the program and its tests, with the folder it belongs to."""

    def __init__(self, present, rank):
        self.rank = rank
        self.folder, self.links, self.support, self.tests = {}, defaultdict(list), [], []
        self.programs = {folder: cmake_lists(ROOT / folder) for folder in present}
        for folder, cmakes in self.programs.items():
            for cmake in cmakes:
                self.add(cmake, folder)
        for path in sorted((ROOT / "tests").rglob("CMakeLists.txt")):
            cmake = CMakeList(path)
            name, folder = test_location(path, rank)
            self.tests.append((name, folder, cmake))
            self.add(cmake, folder)
            if folder is None:
                self.support += cmake.defined

    def add(self, cmake, folder):
        for target in cmake.defined:
            self.folder[target] = folder
        for target, words in cmake.links.items():
            self.links[target] += words

    def reached_folders(self, target):
        """The folders whose targets target links, directly or through the targets it links."""
        seen, stack, folders = {target}, [target], set()
        while stack:
            for word in self.links[stack.pop()]:
                if word in self.folder and word not in seen:
                    seen.add(word)
                    stack.append(word)
                    if self.folder[word]:
                        folders.add(self.folder[word])
        return folders

    def level(self, target):
        """The rank of the highest folder that target belongs to or reaches; -1 for none."""
        folders = self.reached_folders(target)
        if self.folder.get(target):
            folders.add(self.folder[target])
        return max((self.rank[f] for f in folders), default=-1)

    def support_folders(self):
        return set().union(*(self.reached_folders(t) for t in self.support))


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


def program_links(targets, present, rank, core_only):
    """Prints the links of the program's folders and returns the faults among them."""
    faults = []
    print("CMake links by folder:")
    for folder in present:
        cmakes = targets.programs[folder]
        own = {t for cmake in cmakes for t in cmake.defined}
        uses = unique(w for cmake in cmakes for w in cmake.uses if w not in own)
        print(f"  {folder}: {' '.join(uses) or '(nothing)'}")
        for word in uses:
            home = targets.folder.get(word)
            if home in rank and rank[home] >= rank[folder]:
                faults.append(f"{folder} links {word}, which does not stand below it")
        if folder in core_only:
            links = [w for cmake in cmakes for words in cmake.links.values() for w in words]
            for qt in QT_TARGET.findall(" ".join(links)):
                if qt != "Core":
                    faults.append(f"{folder} links Qt6::{qt}, but may use Qt Core only")
            for link in unique(links):
                home = targets.folder.get(link)
                if home in rank and home not in core_only:
                    faults.append(f"{folder} links {link}, which is not Qt Core only")
    return faults


def test_include_edges(rank):
    """(location, header folder) -> count over the files under tests/, and each location's folder.
    A header folder is a folder of the program or "tests/<g>" (or "tests/fuzz/<g>")."""
    edges, folder_of = defaultdict(int), {}
    for path in sorted((ROOT / "tests").rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES:
            continue
        name, folder = test_location(path, rank)
        folder_of[name] = folder
        text = path.read_text(encoding="utf-8", errors="replace")
        for target in INCLUDE.findall(text):
            if target in rank:
                edges[(name, target)] += 1
        for first, second in TEST_INCLUDE.findall(text):
            target = f"tests/fuzz/{second}" if first == "fuzz" and second else f"tests/{first}"
            if target != name:
                edges[(name, target)] += 1
    return edges, folder_of


def header_folder(target, rank):
    """The folder of the program that a header folder stands at: its own, or for "tests/<g>"
    and "tests/fuzz/<g>" the folder g; None for the other parts of tests/."""
    folder = target.rsplit("/", 1)[-1]
    return folder if folder in rank else None


def tests_faults(targets, order, rank):
    """Prints the include graph and the links of the tests and returns their faults."""
    faults = []
    edges, folder_of = test_include_edges(rank)
    support_folders = targets.support_folders()
    locations = sorted(folder_of, key=lambda n: (folder_of[n] is None, rank.get(folder_of[n], 0), n))

    def where(target):
        return rank.get(header_folder(target, rank), -1)

    print("Include graph of the tests by folder:")
    for name in locations:
        arrows = sorted(((b, n) for (a, b), n in edges.items() if a == name),
                        key=lambda arrow: (arrow[0].startswith("tests/"), where(arrow[0]), arrow[0]))
        print(f"  {name} -> {', '.join(f'{b} ({n})' for b, n in arrows) or '(nothing)'}")
        folder = folder_of[name]
        for target, n in arrows:
            if folder is None:
                if target != "tests/support" and target not in support_folders:
                    faults.append(f"{name} includes {target} ({n}), which its targets do not link")
                continue
            home = header_folder(target, rank)
            if target != "tests/support" and (home is None or rank[home] > rank[folder]):
                faults.append(f"{name} includes {target} ({n}), which stands above {folder}")

    print("CMake links of the tests by folder:")
    for name, folder, cmake in targets.tests:
        uses = unique(cmake.uses)
        if not uses:
            continue
        print(f"  {name}: {' '.join(uses)}")
        if folder is None:
            continue
        for word in uses:
            if word in targets.folder and targets.level(word) > rank[folder]:
                top = order[targets.level(word)]
                what = word if word == top else f"{word} ({top})"
                faults.append(f"{name} links {what}, which stands above {folder}")
    return faults


def main():
    order, core_only = documented_order()
    rank = {folder: i for i, folder in enumerate(order)}
    present = [f for f in order if (ROOT / f).is_dir()]
    edges = include_edges(present)
    targets = Targets(present, rank)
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

    faults += program_links(targets, present, rank, core_only)
    faults += tests_faults(targets, order, rank)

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
    print("No arrow against the order, no cycle, no link upwards, in the program and in its tests.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
