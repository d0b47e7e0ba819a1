"""Writing or checking the files a generator script makes from its tables."""

import argparse
import os
import sys


def write_or_check(description, build_files):
    """The command line of a generator: --root DIR, --check. Writes every file
    of build_files() that differs on disk (beside it, then renamed over), or
    with --check only names them; the exit code of the script."""
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                    help="tree to write into (default: this script's source tree)")
    ap.add_argument("--check", action="store_true",
                    help="only compare the files on disk with what would be written")
    args = ap.parse_args()

    stale = []
    for rel, content in build_files().items():
        path = os.path.normpath(os.path.join(args.root, rel))
        try:
            with open(path, "rb") as f:
                current = f.read()
        except FileNotFoundError:
            current = None
        if current == content:
            continue
        stale.append(rel)
        if not args.check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            tmp = path + ".tmp"
            with open(tmp, "wb") as f:
                f.write(content)
            os.replace(tmp, path)
    if args.check:
        for rel in stale:
            print(f"out of date: {rel}", file=sys.stderr)
        return 1 if stale else 0
    for rel in stale:
        print(f"wrote {rel}")
    return 0
