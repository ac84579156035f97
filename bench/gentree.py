#!/usr/bin/env python3
"""Deterministic test trees for the benchmark (Python 3 standard library only).

  gentree.py small DIR COUNT [--seed N]
      COUNT small files (512 to 8192 bytes) in nested folders: up to 100 files per
      leaf folder, ten folders per level, a few files on the upper levels as well.
  gentree.py large DIR COUNT MIB [--seed N]
      COUNT files of MIB MiB each, directly in DIR.
  gentree.py mixed DIR COUNT FOLDERS [--seed N]
      COUNT files of 0 bytes to 4 MiB in FOLDERS nested folders, as a photo or
      documents library: sizes spread evenly on a log scale (as many of 10-100 bytes
      as of 1-10 KiB or of 0.4-4 MiB; one in fifty empty), up to three levels deep.
  gentree.py spread DIR COUNT FOLDERS [--seed N]
      COUNT small files (512 to 8192 bytes) spread evenly over FOLDERS nested
      folders laid out as for mixed: a share of documents, a few in each folder.
  gentree.py grown DIR COUNT FAN_OUT [--seed N]
      COUNT small files (512 to 8192 bytes) in a tree that grew over time: three
      levels of FAN_OUT subfolders each (FAN_OUT 6: 259 folders, 10: 1,111), all made
      first; then the files are written one by one, each into a folder picked at
      random (the inner ones and the root included), under names that do not follow
      the order they were written in. So neither the order of the inodes nor that of
      the data follows the folders or the names, as in a tree filled over the years.
  gentree.py mixed DIR COUNT FOLDERS --thin K
      As mixed, but the sizes thin out towards the top of the log scale (the density
      of the size's log falls as (top - log)**K): with K = 0.55, 40,000 files come to
      about 3 GiB (a tree that fits in the page cache), each decade of sizes holding
      fewer files than the one below it.
  gentree.py newer DIR COUNT STAMP
      Gives COUNT files of a small tree, spread evenly over it, the modification
      time STAMP (seconds since 1970), as an editor saving them would.

The same arguments always give the same names, sizes, contents and times, so two
trees made alike are identical and a run can be repeated on another machine.
"""

import argparse
import math
import os
import random
import sys

BASE_TIME = 1_600_000_000  # 2020-09-13, whole seconds: every tool agrees on them
FILES_PER_FOLDER = 100
FAN_OUT = 10
BLOCK = 1 << 16


def content_block(seed):
    # One random block; files are slices of it at varying offsets. Cheap to make
    # and not compressible or de-duplicable as a whole.
    return random.Random(seed).randbytes(2 * BLOCK)


def small_layout(count):
    """Yields (relative folder, file name, index) for `count` files."""
    # Leaf folders hold FILES_PER_FOLDER files; their number decides the depth.
    leaves = max(1, -(-count // FILES_PER_FOLDER))
    depth = 1
    while FAN_OUT ** depth < leaves:
        depth += 1
    index = 0
    for leaf in range(leaves):
        digits = []
        n = leaf
        for _ in range(depth):
            digits.append(n % FAN_OUT)
            n //= FAN_OUT
        parts = [f"d{level}_{d:02d}" for level, d in enumerate(reversed(digits))]
        folder = os.path.join(*parts)
        # Every tenth leaf gives one of its files to its parent folder, so that
        # the upper levels hold files too.
        for k in range(min(FILES_PER_FOLDER, count - index)):
            where = folder
            if leaf % 10 == 0 and k == 0 and len(parts) > 1:
                where = os.path.join(*parts[:-1])
            yield where, f"file_{index:07d}.dat", index
            index += 1


def make_small(root, count, seed):
    rng = random.Random(seed)
    block = content_block(seed)
    made = set()
    for folder, name, index in small_layout(count):
        path = os.path.join(root, folder)
        if path not in made:
            os.makedirs(path, exist_ok=True)
            made.add(path)
        size = rng.randint(512, 8192)
        offset = rng.randrange(0, BLOCK)
        file_path = os.path.join(path, name)
        with open(file_path, "wb") as f:
            f.write(block[offset:offset + size])
        stamp = BASE_TIME + index
        os.utime(file_path, ns=(stamp * 10**9, stamp * 10**9))
    # Folders get fixed times too, so that a tree is the same every time.
    for path in sorted(made, key=len, reverse=True):
        os.utime(path, ns=(BASE_TIME * 10**9, BASE_TIME * 10**9))


def make_large(root, count, mib, seed):
    os.makedirs(root, exist_ok=True)
    block = content_block(seed)
    chunk = bytearray()
    while len(chunk) < (1 << 20):
        chunk += block
    chunk = bytes(chunk[: 1 << 20])
    for i in range(count):
        path = os.path.join(root, f"large_{i:02d}.bin")
        with open(path, "wb") as f:
            for m in range(mib):
                # Each MiB differs from the last, so no file system can share blocks.
                f.write(m.to_bytes(8, "little") + i.to_bytes(8, "little") + chunk[16:])
        stamp = BASE_TIME + i
        os.utime(path, ns=(stamp * 10**9, stamp * 10**9))


MIXED_MAX = 4 << 20


def make_grown(root, count, fan_out, seed):
    rng = random.Random(seed)
    block = content_block(seed)
    folders = [""]
    level = [""]
    for depth in range(3):
        nxt = []
        for parent in level:
            for i in range(fan_out):
                nxt.append(os.path.join(parent, f"g{depth}_{i:02d}"))
        folders += nxt
        level = nxt
    for f in folders:
        os.makedirs(os.path.join(root, f), exist_ok=True)
    # The names are a shuffled numbering: their order is not the order of writing.
    names = list(range(count))
    rng.shuffle(names)
    for index in range(count):
        folder = folders[rng.randrange(len(folders))]
        size = rng.randint(512, 8192)
        offset = rng.randrange(0, BLOCK)
        path = os.path.join(root, folder, f"file_{names[index]:07d}.dat")
        with open(path, "wb") as f:
            f.write(block[offset:offset + size])
        stamp = BASE_TIME + index
        os.utime(path, ns=(stamp * 10**9, stamp * 10**9))
    for f in sorted(folders, key=len, reverse=True):
        os.utime(os.path.join(root, f), ns=(BASE_TIME * 10**9, BASE_TIME * 10**9))


def mixed_folders(folders):
    # Ten on the first level, the rest below them, some a level deeper.
    paths = []
    for i in range(folders):
        if i < 10:
            paths.append(f"f{i:02d}")
        elif i < 100:
            paths.append(os.path.join(paths[i % 10], f"g{i:03d}"))
        else:
            paths.append(os.path.join(paths[10 + i % 90], f"h{i:04d}"))
    return paths


def make_mixed(root, count, folders, seed, thin=0.0):
    rng = random.Random(seed)
    block = content_block(seed)
    big = bytearray()
    while len(big) < MIXED_MAX + BLOCK:
        big += block
    big = bytes(big)
    paths = mixed_folders(folders)
    for p in paths:
        os.makedirs(os.path.join(root, p), exist_ok=True)
    for index in range(count):
        folder = paths[rng.randrange(folders)]
        if rng.random() < 0.02:
            size = 0
        else:
            top = math.log(MIXED_MAX)
            if thin:
                log = (1.0 - rng.random() ** (1.0 / (1.0 + thin))) * top
            else:
                log = rng.uniform(0.0, top)
            size = min(MIXED_MAX, int(math.exp(log)))
        offset = rng.randrange(0, BLOCK)
        path = os.path.join(root, folder, f"item_{index:06d}.bin")
        with open(path, "wb") as f:
            f.write(big[offset:offset + size])
        stamp = BASE_TIME + index
        os.utime(path, ns=(stamp * 10**9, stamp * 10**9))
    for p in sorted(paths, key=len, reverse=True):
        os.utime(os.path.join(root, p), ns=(BASE_TIME * 10**9, BASE_TIME * 10**9))


def make_spread(root, count, folders, seed):
    rng = random.Random(seed)
    block = content_block(seed)
    paths = mixed_folders(folders)
    for p in paths:
        os.makedirs(os.path.join(root, p), exist_ok=True)
    for index in range(count):
        # Round robin: every folder gets its share, none stays empty.
        folder = paths[index % folders]
        size = rng.randint(512, 8192)
        offset = rng.randrange(0, BLOCK)
        path = os.path.join(root, folder, f"doc_{index:06d}.dat")
        with open(path, "wb") as f:
            f.write(block[offset:offset + size])
        stamp = BASE_TIME + index
        os.utime(path, ns=(stamp * 10**9, stamp * 10**9))
    for p in sorted(paths, key=len, reverse=True):
        os.utime(os.path.join(root, p), ns=(BASE_TIME * 10**9, BASE_TIME * 10**9))


def make_newer(root, count, stamp):
    # The tree's own layout tells where its files are; this needs its file count.
    files = []
    for folder, _dirs, names in os.walk(root):
        for name in names:
            files.append(os.path.join(folder, name))
    files.sort()
    if not files:
        sys.exit(f"no files below {root}")
    step = max(1, len(files) // count)
    for path in files[::step][:count]:
        os.utime(path, ns=(stamp * 10**9, stamp * 10**9))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="what", required=True)
    p = sub.add_parser("small")
    p.add_argument("dir")
    p.add_argument("count", type=int)
    p.add_argument("--seed", type=int, default=7)
    p = sub.add_parser("large")
    p.add_argument("dir")
    p.add_argument("count", type=int)
    p.add_argument("mib", type=int)
    p.add_argument("--seed", type=int, default=7)
    p = sub.add_parser("mixed")
    p.add_argument("dir")
    p.add_argument("count", type=int)
    p.add_argument("folders", type=int)
    p.add_argument("--seed", type=int, default=7)
    p.add_argument("--thin", type=float, default=0.0)
    p = sub.add_parser("grown")
    p.add_argument("dir")
    p.add_argument("count", type=int)
    p.add_argument("fan_out", type=int)
    p.add_argument("--seed", type=int, default=7)
    p = sub.add_parser("spread")
    p.add_argument("dir")
    p.add_argument("count", type=int)
    p.add_argument("folders", type=int)
    p.add_argument("--seed", type=int, default=7)
    p = sub.add_parser("newer")
    p.add_argument("dir")
    p.add_argument("count", type=int)
    p.add_argument("stamp", type=int)
    args = parser.parse_args()

    if args.what == "small":
        make_small(args.dir, args.count, args.seed)
    elif args.what == "large":
        make_large(args.dir, args.count, args.mib, args.seed)
    elif args.what == "mixed":
        make_mixed(args.dir, args.count, args.folders, args.seed, args.thin)
    elif args.what == "grown":
        make_grown(args.dir, args.count, args.fan_out, args.seed)
    elif args.what == "spread":
        make_spread(args.dir, args.count, args.folders, args.seed)
    else:
        make_newer(args.dir, args.count, args.stamp)


if __name__ == "__main__":
    main()
