#!/usr/bin/env python3
"""Counts the #include lines in src/ that reach from a layer to a higher one.

The layers from the bottom: platform, screen, input, drill, display (which
holds runtime.h, the whole record), program. A line that names a header of a
layer above the file's own is an upward edge; so is a line in screen, input
or drill that names a platform header made for one system, or a system's own
header (GL, X11, CUPS, Windows, Emscripten), which only the platform and the
display may see. Prints each such edge and the count per layer; with
--check, exits 1 when there is any.
"""

import pathlib
import re
import sys

LAYERS = ["platform", "screen", "input", "drill", "display", "program"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SYSTEM_PLATFORM_HEADER = re.compile(r"^platform/(x11|cups|posix|win32|web|x87)_")
SYSTEM_HEADER = re.compile(r"^(GL/|X11/|cups/|emscripten|windows\.h|winspool\.h|wingdi\.h|winuser\.h)", re.IGNORECASE)
PORTABLE_LAYERS = ("screen", "input", "drill")


def layer_of_header(name):
    if name == "runtime.h":
        return "display"
    head = name.split("/", 1)[0]
    return head if head in LAYERS else None


def main(argv):
    source = pathlib.Path(argv[1] if len(argv) > 1 and not argv[1].startswith("-") else "src")
    counts = {layer: 0 for layer in LAYERS}
    for path in sorted(source.rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.parent.parent != source:
            continue
        own = path.parent.name
        if own not in LAYERS:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, header = match.groups()
            target = layer_of_header(header) if quote == '"' else None
            if target is not None and LAYERS.index(target) > LAYERS.index(own):
                reason = target
            elif own in PORTABLE_LAYERS and (
                (quote == '"' and SYSTEM_PLATFORM_HEADER.match(header)) or (quote == "<" and SYSTEM_HEADER.match(header))
            ):
                reason = "made for one system"
            else:
                continue
            counts[own] += 1
            print(f"{path}:{number}: {own} includes {header} ({reason})")
    total = sum(counts.values())
    print("upward include edges: " + ", ".join(f"{layer} {counts[layer]}" for layer in LAYERS) + f"; total {total}")
    return 1 if "--check" in argv and total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
