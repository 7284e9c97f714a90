#!/usr/bin/env python3
"""The text benchmark: single texts and chapters of ordinary English (made
by english_text.py), the real pagehaven in a pty at 80 x 25 beside its
anchors in the same rounds: less (first screen, `less -n` and G, Page Down,
scrolling), wc -l, `LC_ALL=C grep -c -i`, and the read limit, a program of
our own that only read()s the file into a 512 KiB buffer and counts its
line ends with the widest vectors the processor has: no scan of the file
can be quicker than that by much, so each scan is also shown as a multiple
of it (its own time from open to the last read, without the start of its
process).

Two search words, neither in the text: a rare one, and one whose first
letters are the commonest of English ("thereunto"), which a test of the
first bytes alone lets through in most places.

Every row: the medians of both sides, the median of the per-round ratios
with their least and greatest, the number of rounds, and the goal with
"yes" or "NO".

usage: text_rows.py BUILD_DIR [--huge] [--rounds N] [--baseline BUILD_DIR]
  --huge       1 GiB texts (about 2 GiB of disk in $TMPDIR) instead of 64 MiB
  --baseline   another build timed in the same rounds, for End and search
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
import terminal_bench as tb  # noqa: E402
from english_text import write_english  # noqa: E402

MiB = 1 << 20
MARK = b"ENDMARKQZ"
RARE, COMMON_START = "zygote", "thereunto"

READ_LIMIT = r"""
#include <fcntl.h>
#include <immintrin.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>
static unsigned char buffer[512 * 1024] __attribute__((aligned(64)));
__attribute__((target("avx512bw,popcnt"))) static long Wide(const unsigned char* p, long n, char end) {
  const __m512i e = _mm512_set1_epi8(end);
  long lines = 0, i = 0;
  for (; i + 64 <= n; i += 64) lines += __builtin_popcountll(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + i), e));
  for (; i < n; ++i) lines += p[i] == end;
  return lines;
}
__attribute__((target("avx2,popcnt"))) static long Narrow(const unsigned char* p, long n, char end) {
  const __m256i e = _mm256_set1_epi8(end);
  long lines = 0, i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i v = _mm256_loadu_si256((const __m256i*)(p + i));
    lines += __builtin_popcount((unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, e)));
  }
  for (; i < n; ++i) lines += p[i] == end;
  return lines;
}
static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
int main(int argc, char** argv) {
  const double start = Now();
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  const char end = argc > 2 ? '\r' : '\n';
  const int wide = __builtin_cpu_supports("avx512bw");
  long lines = 0;
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) lines += wide ? Wide(buffer, n, end) : Narrow(buffer, n, end);
  printf("%f %ld\n", Now() - start, lines);
  return 0;
}
"""


class Rows:
    def __init__(self):
        self.rows = []
        self.failed = False

    def add(self, measure, ours, anchor, anchor_name, goal=None, unit="ms"):
        """ours, anchor: one figure per round, taken in the same rounds."""
        ratios = [o / a if a else float("inf") for o, a in zip(ours, anchor)]
        ratio = statistics.median(ratios)
        holds = "" if goal is None else ("yes" if ratio <= goal + 1e-9 else "NO")
        self.failed |= holds == "NO"
        self.rows.append((measure, f"{statistics.median(ours):.4g} {unit}",
                          f"{statistics.median(anchor):.4g} {unit} ({anchor_name})",
                          f"{ratio:.2f}x [{min(ratios):.2f}-{max(ratios):.2f}] n={len(ratios)}",
                          "" if goal is None else f"<= {goal:g}x", holds))

    def print(self):
        header = ("measure", "PageHaven", "anchor", "ratio [min-max] rounds", "goal", "holds")
        widths = [max(len(str(r[i])) for r in self.rows + [header]) for i in range(len(header))]
        for row in [header] + self.rows:
            print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())


def timed(argv, env=None):
    t = time.monotonic()
    subprocess.run(argv, stdout=subprocess.DEVNULL, env=env)
    return (time.monotonic() - t) * 1e3


def read_limit_ms(program, path, carriage=()):
    """The read limit's own time, from its open to its last read: the
    start of a process is no part of a scan."""
    out = subprocess.run([program, path, *carriage], stdout=subprocess.PIPE, text=True, check=True).stdout
    return float(out.split()[0])


class TextBench:
    def __init__(self, build, baseline, rounds, root):
        self.binary = os.path.abspath(os.path.join(build, "pagehaven"))
        self.baseline = os.path.abspath(os.path.join(baseline, "pagehaven")) if baseline else None
        self.rounds = rounds
        self.root = root
        self.rows = Rows()
        self.keys = tb.Bench(build, rounds, root).keys
        self.read_limit = os.path.join(root, "read_limit")
        subprocess.run(["cc", "-O2", "-x", "c", "-", "-o", self.read_limit], input=READ_LIMIT, text=True, check=True)
        self.c_locale = dict(os.environ, LC_ALL="C")

    # ---- the programs, each to its place --------------------------------

    def text(self, path, binary=None):
        p = tb.Pty([binary or self.binary, path], self.root)
        p.settle(b"F1")
        return p

    def chapter(self, book, binary=None):
        p = tb.Pty([binary or self.binary], book)
        p.settle(b"Chapter")
        p.key(b"\r", b"F1")
        return p

    def first_screen(self, binary, path):
        p = tb.Pty([binary, path], self.root)
        p.settle(b"F1")
        ms = (p.last_output - p.started) * 1e3
        p.close()
        return ms

    def less(self, path, *options):
        p = tb.Pty(["less", *options, path], self.root)
        p.settle(os.path.basename(path).encode() if not options else None, quiet=0.1)
        return p

    def search(self, open_program, word):
        p = open_program()
        p.key(b"s", b"looking")
        for c in word.encode():
            p.key(bytes([c]))
        ms = p.key(b"\r", b"Nothing found.")[1] * 1e3
        p.close()
        return ms

    def end(self, open_program):
        p = open_program()
        ms = p.key(self.keys["End"], MARK)[1] * 1e3
        kib = p.peak_kib()
        p.close()
        return ms, kib

    # ---- rows ----------------------------------------------------------

    def single_text_rows(self, path, label):
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL)
        first, less_first, end, wc, less_g, limit, base_end = [], [], [], [], [], [], []
        peak, less_peak, base_first, base_peak = [], [], [], []
        for _ in range(self.rounds):
            first.append(self.first_screen(self.binary, path))
            if self.baseline:
                base_first.append(self.first_screen(self.baseline, path))
            q = tb.Pty(["less", path], self.root)
            q.settle(os.path.basename(path).encode())
            less_first.append((q.last_output - q.started) * 1e3)
            q.close()
            ms, kib = self.end(lambda: self.text(path))
            end.append(ms)
            peak.append(kib)
            if self.baseline:
                ms, kib = self.end(lambda: self.text(path, self.baseline))
                base_end.append(ms)
                base_peak.append(kib)
            wc.append(timed(["wc", "-l", path]))
            q = self.less(path, "-n")
            less_g.append(q.key(b"G", MARK)[1] * 1e3)
            less_peak.append(q.peak_kib())
            q.close()
            limit.append(read_limit_ms(self.read_limit, path))
        r = self.rows
        r.add(f"{label}: first screen", first, less_first, "less", 1.2)
        if base_first:
            r.add(f"{label}: first screen, this build", first, base_first, "the baseline build")
        r.add(f"{label}: End", end, wc, "wc -l", 1.5)
        r.add(f"{label}: End", end, less_g, "less -n, G")
        r.add(f"{label}: End", end, limit, "read limit")
        if base_end:
            r.add(f"{label}: End, this build", end, base_end, "the baseline build")
        r.add(f"{label}: peak memory after End", peak, less_peak, "less -n after G", 2.0, "KiB")
        if base_peak:
            r.add(f"{label}: peak memory, this build", peak, base_peak, "the baseline build", None, "KiB")
        for word in (RARE, COMMON_START):
            self.search_rows(f"{label}: search \"{word}\"", path, lambda b=None: self.text(path, b), word, 1.0,
                             grep_goal=True)

    def search_rows(self, label, path, open_program, word, goal, grep_goal):
        ours, grep, limit, base = [], [], [], []
        carriage = [] if grep_goal else ["cr"]
        for _ in range(self.rounds):
            ours.append(self.search(open_program, word))
            if self.baseline:
                base.append(self.search(lambda: open_program(self.baseline), word))
            grep.append(timed(["grep", "-c", "-i", word, path], self.c_locale))
            limit.append(read_limit_ms(self.read_limit, path, carriage))
        if grep_goal:
            self.rows.add(label, ours, grep, "LC_ALL=C grep -c -i", goal)
            self.rows.add(label, ours, limit, "read limit")
        else:
            self.rows.add(label, ours, limit, "read limit", goal)
            self.rows.add(label, ours, grep, "LC_ALL=C grep -c -i")
        if base:
            self.rows.add(f"{label}, this build", ours, base, "the baseline build")

    def chapter_rows(self, book, label):
        path = tb.chapter(book)
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL)
        end, wc, limit, base = [], [], [], []
        for _ in range(self.rounds):
            end.append(self.end(lambda: self.chapter(book))[0])
            if self.baseline:
                base.append(self.end(lambda: self.chapter(book, self.baseline))[0])
            wc.append(timed(["wc", "-l", path]))
            limit.append(read_limit_ms(self.read_limit, path, ["cr"]))
        self.rows.add(f"{label}: End", end, wc, "wc -l", 1.0)
        self.rows.add(f"{label}: End", end, limit, "read limit")
        if base:
            self.rows.add(f"{label}: End, this build", end, base, "the baseline build")
        for word in (RARE, COMMON_START):
            self.search_rows(f"{label}: search \"{word}\"", path, lambda b=None: self.chapter(book, b), word, 2.0,
                             grep_goal=False)

    def refill_key_rows(self, book):
        """Page Down from the top through 40 pages: the window refills every
        300 lines, so a dozen of these keys read the file. The slowest key
        of each run is the one that refills."""
        ours, theirs, ours_worst, theirs_worst = [], [], [], []
        for _ in range(self.rounds):
            p = self.chapter(book)
            q = self.less(tb.chapter(book))
            mine, less = [], []
            for _ in range(40):
                mine.append(p.key(self.keys["PgDn"])[1] * 1e3)
                less.append(q.key(self.keys["PgDn"])[1] * 1e3)
            p.close()
            q.close()
            ours.append(statistics.median(mine))
            theirs.append(statistics.median(less))
            ours_worst.append(max(mine))
            theirs_worst.append(max(less))
        self.rows.add("40 x PgDn across refills: median key", ours, theirs, "less", 1.0)
        self.rows.add("40 x PgDn across refills: slowest key", ours_worst, theirs_worst, "less")

    def autoscroll_rows(self, book):
        """Autoscroll at speed 9 for a second against less moved down by as
        many lines, a Down key at a time: CPU per line scrolled. Shown
        without a goal: speed 9 waits ten times 2 ms per line, as the
        format's pace has it, and each wait is a wake-up that less, moved
        by keys, never makes (terminal_bench.py holds autoscroll's goal,
        against the lines drawn and the bare cost of those waits)."""
        ours, theirs = [], []
        for _ in range(self.rounds):
            p = self.chapter(book)
            down = p.key(self.keys["Down"])[0]
            cpu0, bytes0 = p.cpu_ns(), len(p.out)
            os.write(p.fd, b"9")
            t0 = time.monotonic()
            while time.monotonic() - t0 < 1.0:
                p.read_some(0.05)
            lines = max(1, round((len(p.out) - bytes0) / max(1, down)))
            cpu = (p.cpu_ns() - cpu0) / 1e3
            os.write(p.fd, b"\x1b")
            p.close()
            q = self.less(tb.chapter(book))
            cpu0 = q.cpu_ns()
            for _ in range(lines):
                q.key(self.keys["Down"], quiet=0.002)
            theirs.append((q.cpu_ns() - cpu0) / 1e3 / lines)
            q.close()
            ours.append(cpu / lines)
        self.rows.add("autoscroll 9: CPU per line", ours, theirs, "less, Down per line", None, "us")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--huge", action="store_true")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--baseline")
    parser.add_argument("--only", default="single,chapter,keys,autoscroll")
    parser.add_argument("--mib", type=int, help="the size of the texts (default 64, or 1024 with --huge)")
    args = parser.parse_args()
    if shutil.which("less") is None:
        print("text benchmark: less is not installed", file=sys.stderr)
        return 1
    only = set(args.only.split(","))
    mib = args.mib or (1024 if args.huge else 64)
    size, label = mib * MiB, (f"{mib // 1024} GiB" if mib % 1024 == 0 else f"{mib} MiB")
    root = tempfile.mkdtemp(prefix="ph-text-bench.")
    try:
        bench = TextBench(args.build, args.baseline, args.rounds, root)
        if "single" in only:
            text = os.path.join(root, "english.txt")
            write_english(text, size, "\n", last_line=MARK + b"\n")
            for word in (RARE, COMMON_START):
                if subprocess.run(["grep", "-q", "-i", word, text]).returncode == 0:
                    raise RuntimeError(f"the text holds {word!r}")
            bench.single_text_rows(text, f"single text, {label}")
            os.remove(text)
        if only & {"chapter", "keys", "autoscroll"}:
            book = tb.make_book(root, "english", lambda p: write_english(p, size, "\r\n", last_line=MARK + b"\r\n"))
            if "chapter" in only:
                bench.chapter_rows(book, f"chapter, {label}")
            if "keys" in only:
                bench.refill_key_rows(book)
            if "autoscroll" in only:
                bench.autoscroll_rows(book)
        bench.rows.print()
        return 1 if bench.rows.failed else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
