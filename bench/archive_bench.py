#!/usr/bin/env python3
"""The archive benchmark: a book in a zip, a tar.gz and a tar.xz, read by
the real pagehaven in a pty at 80 x 25, side by side in the same rounds
with the programs a user would otherwise run:

  menu          start to the chapter menu, against `tar -tf` of the archive
                (bsdtar for the zip, which GNU tar cannot read)
  first page    Enter on a chapter to its first page, against
                `unzip -p ZIP NAME | less` or `tar -xOf TAR NAME | less` from
                their start to their first page
  opened again  Enter on a chapter read before in the same run, to its
                first page

for a small chapter stored before a large one, the large one (64 MiB), and
a small one stored after it. Each row gives the median of the per-round
ratios, their range and the number of rounds, the goal and whether the
median meets it.

usage: archive_bench.py BUILD_DIR [--rounds N] [--baseline BUILD_DIR]
  --baseline   times that build's program in the same rounds as well
Exits 1 when a goal is missed."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_bench import Pty, print_table  # noqa: E402

MiB = 1 << 20
# name, menu entry, bytes; in the order they are stored.
CHAPTERS = [("SMALL.TXT", "Small", 60 * 1024), ("LARGE.TXT", "Large", 64 * MiB), ("LATE.TXT", "Late", 60 * 1024)]
FORMATS = ["zip", "tar.gz", "tar.xz"]
WORDS = ("the of and to in a is that for it as was with be by on not he this are or his from at which but have "
         "an they you were her she there been one all we their has would when if so no will more can said who "
         "what up out about into than them only other time could some these two may then do first any my now "
         "such like our over man me even most made after also did many before must through years where much "
         "your way well down should because each just those people how too little state good very make world "
         "thereunto reader chapter window quietly").split()


def page_marker(name):
    return f"{name[:-4]}-24 ".encode()


def write_chapter(path, name, size):
    """Lines of English words under 80 characters, each starting with the
    chapter's name and its number, ended with CR LF."""
    seed = 12345
    out, total, number = [], 0, 0
    while total < size:
        number += 1
        line = f"{name[:-4]}-{number} "
        while len(line) < 66:
            seed = (seed * 6364136223846793005 + 1442695040888963407) & (2 ** 64 - 1)
            line += WORDS[(seed >> 33) % len(WORDS)] + " "
        line = line.rstrip() + "\r\n"
        out.append(line)
        total += len(line)
        if len(out) >= 20000:
            with open(path, "a") as f:
                f.write("".join(out))
            out = []
    with open(path, "a") as f:
        f.write("".join(out))


def make_archives(root):
    book = os.path.join(root, "book")
    os.makedirs(book)
    entries = [entry for _, entry, _ in CHAPTERS]
    cfg = ["Bench", "", "", "no sound", ""] + entries + [""] * (45 - len(entries)) + [n for n, _, _ in CHAPTERS]
    with open(os.path.join(book, "BOOK.CFG"), "w") as f:
        f.write("\r\n".join(cfg) + "\r\n")
    for name, _, size in CHAPTERS:
        write_chapter(os.path.join(book, name), name, size)
    names = ["BOOK.CFG"] + [n for n, _, _ in CHAPTERS]
    archives = {}
    for fmt in FORMATS:
        path = os.path.join(root, "book." + fmt)
        if fmt == "zip":
            command = ["zip", "-q", path] + names
        else:
            command = ["tar", "-c", "-z" if fmt == "tar.gz" else "-J", "-f", path] + names
        subprocess.run(command, cwd=book, check=True, env=dict(os.environ, XZ_OPT="-1"))
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL)  # into the page cache
        archives[fmt] = path
    return archives


def timed(argv):
    start = time.monotonic()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def wait_for(p, marker, limit=120.0):
    """Seconds from now until `marker` is in what `p` writes from now on."""
    start = time.monotonic()
    begin = len(p.out)
    while marker not in p.out[begin:]:
        if time.monotonic() - start > limit:
            raise RuntimeError(f"{marker!r} never shown")
        p.read_some(0.5)
    return p.last_output - start


def first_page_of_peer(archive, fmt, name, root):
    extract = f"unzip -p '{archive}' {name}" if fmt == "zip" else f"tar -xOf '{archive}' {name}"
    p = Pty(["sh", "-c", extract + " | less"], root)
    try:
        wait_for(p, page_marker(name))
        return p.last_output - p.started
    finally:
        p.close()


def ours(binary, archive, root):
    """One run of the program: the menu, then each chapter's first page,
    then the large one again. Answers seconds by measure."""
    times = {}
    p = Pty([binary, archive], root)
    try:
        wait_for(p, b"QUIT")
        times["menu"] = p.last_output - p.started
        p.settle()
        for i, (name, entry, _) in enumerate(CHAPTERS):
            if i > 0:
                p.key(b"\x1b[B")
            sent = time.monotonic()
            os.write(p.fd, b"\r")
            wait_for(p, page_marker(name))
            times[name] = p.last_output - sent
            p.settle()
            p.key(b"\x1b", b"QUIT")
        p.key(b"\x1b[A")
        sent = time.monotonic()
        os.write(p.fd, b"\r")
        wait_for(p, page_marker("LARGE.TXT"))
        times["again"] = p.last_output - sent
        p.settle()
    finally:
        p.close()
    return times


class Rows:
    def __init__(self):
        self.rows = []
        self.failed = False

    def ratio_row(self, measure, ours_s, anchors_s, goal, anchor_name):
        ratios = [o / a for o, a in zip(ours_s, anchors_s)]
        median = statistics.median(ratios)
        holds = median <= goal
        self.failed |= not holds
        self.rows.append((measure, f"{statistics.median(ours_s) * 1e3:.4g} ms",
                          f"{statistics.median(anchors_s) * 1e3:.4g} ms ({anchor_name})", f"{median:.2f}x",
                          f"{min(ratios):.2f}-{max(ratios):.2f}", str(len(ratios)), f"<= {goal:g}x",
                          "YES" if holds else "NO"))

    def absolute_row(self, measure, ours_s, goal_ms=None):
        """Without a goal, a row for comparison only."""
        ms = [s * 1e3 for s in ours_s]
        holds = goal_ms is None or statistics.median(ms) <= goal_ms
        self.failed |= not holds
        self.rows.append((measure, f"{statistics.median(ms):.3g} ms", "", "", f"{min(ms):.3g}-{max(ms):.3g} ms",
                          str(len(ms)), "" if goal_ms is None else f"<= {goal_ms:g} ms",
                          "" if goal_ms is None else "YES" if holds else "NO"))

    def note_row(self, measure, ours_s, anchors_s):
        ratios = [o / a for o, a in zip(ours_s, anchors_s)]
        self.rows.append((measure, f"{statistics.median(ours_s) * 1e3:.4g} ms", "", f"{statistics.median(ratios):.2f}x",
                          f"{min(ratios):.2f}-{max(ratios):.2f}", str(len(ratios)), "", ""))

    def print(self):
        print_table(("measure", "PageHaven", "anchor", "ratio", "range", "rounds", "goal", "holds"), self.rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--baseline")
    args = parser.parse_args()
    for tool in ("less", "zip", "unzip", "tar", "bsdtar", "xz"):
        if shutil.which(tool) is None:
            print(f"archive benchmark: {tool} is not installed", file=sys.stderr)
            return 1
    binary = os.path.abspath(os.path.join(args.build, "pagehaven"))
    baseline = os.path.abspath(os.path.join(args.baseline, "pagehaven")) if args.baseline else None
    root = tempfile.mkdtemp(prefix="ph-archive-bench.")
    try:
        archives = make_archives(root)
        rows = Rows()
        for fmt in FORMATS:
            archive = archives[fmt]
            runs, base_runs, lists, peers = [], [], [], {name: [] for name, _, _ in CHAPTERS}
            for _ in range(args.rounds):
                runs.append(ours(binary, archive, root))
                if baseline:
                    base_runs.append(ours(baseline, archive, root))
                lists.append(timed(["bsdtar" if fmt == "zip" else "tar", "-tf", archive]))
                for name, _, _ in CHAPTERS:
                    peers[name].append(first_page_of_peer(archive, fmt, name, root))
            lister = "bsdtar -tf" if fmt == "zip" else "tar -tf"
            extract = "unzip -p | less" if fmt == "zip" else "tar -xOf | less"
            rows.ratio_row(f"{fmt}: menu", [r["menu"] for r in runs], lists, 2.0, lister)
            if base_runs:
                rows.note_row("  (the baseline build)", [r["menu"] for r in base_runs], lists)
            for name, _, size in CHAPTERS:
                label = f"{fmt}: first page of {name} ({size / MiB:.3g} MiB)"
                rows.ratio_row(label, [r[name] for r in runs], peers[name], 2.0, extract)
                if base_runs:
                    rows.note_row("  (the baseline build)", [r[name] for r in base_runs], peers[name])
            rows.absolute_row(f"{fmt}: LARGE.TXT opened again", [r["again"] for r in runs], 2.0)
            if base_runs:
                rows.absolute_row("  (the baseline build)", [r["again"] for r in base_runs])
        rows.print()
        return 1 if rows.failed else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
