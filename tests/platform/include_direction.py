"""The platform layer's includes point one way: no file of src/platform includes a header
whose own files depend on it again, directly or through others. A header and its source are
one piece (platform/RunLoop.h and platform/RunLoop.cpp); so are a run loop and its timers,
which reach into each other's bookkeeping (RunLoop and Timer).

Usage: include_direction.py <src directory>"""

import os
import re
import sys

# Pieces that are one though their files are two.
ONE_PIECE = {"platform/Timer": "platform/RunLoop"}


def piece(path):
    return ONE_PIECE.get(path, path)


def includes(src):
    """Each piece of src/platform and the pieces of src/platform it includes."""
    graph = {}
    for directory, _, files in os.walk(os.path.join(src, "platform")):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            own = piece(os.path.splitext(os.path.relpath(path, src))[0])
            with open(path, encoding="utf-8") as f:
                text = f.read()
            found = {piece(m) for m in re.findall(r'#include "(platform/[^"]+)\.h"', text)}
            graph.setdefault(own, set()).update(found - {own})
    return graph


def reaches(graph, start, goal):
    seen, todo = set(), [start]
    while todo:
        for next_piece in graph.get(todo.pop(), ()):
            if next_piece == goal:
                return True
            if next_piece not in seen:
                seen.add(next_piece)
                todo.append(next_piece)
    return False


def main(src):
    graph = includes(src)
    if not graph:
        print("FAILED: no file found under %s/platform" % src)
        return 1
    wrong = [(a, b) for a in sorted(graph) for b in sorted(graph[a]) if reaches(graph, b, a)]
    for a, b in wrong:
        print("%s includes %s, which depends on it" % (a, b))
    if wrong:
        print("FAILED: %d includes point back" % len(wrong))
        return 1
    print("ok: the includes of %d pieces of src/platform point one way" % len(graph))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
