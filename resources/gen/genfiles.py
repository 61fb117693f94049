"""genfiles.py: writing generated files, or checking that they are current.

Each generator makes its files' contents in memory and hands them here as
(path relative to root, bytes) pairs. A file whose contents are already
those is left alone (its date too); with check set nothing is written and
the stale files are named instead.
"""
import os
import sys


def update(root, files, check):
    """Writes (or, with check, compares) the files; 0 when all are current."""
    stale = []
    for rel, data in files:
        path = os.path.join(root, rel)
        old = None
        if os.path.exists(path):
            with open(path, 'rb') as f:
                old = f.read()
        if old == data:
            continue
        if check:
            stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
    if stale:
        print('out of date: ' + ', '.join(stale), file=sys.stderr)
        return 1
    return 0
