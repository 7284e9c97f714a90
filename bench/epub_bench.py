#!/usr/bin/env python3
"""The EPUB benchmark: the real pagehaven on EPUBs in a pty at 80 x 25, side
by side in the same run with what a reader without it would use:

  - the menu of a 5 MB, 300-chapter EPUB, and the first page of its first
    and last chapters, against `unzip -p BOOK.epub CHAPTER.xhtml | less`
    showing that chapter's first screen (goal: 2 x);
  - End in a 20 MB chapter against `xmllint --html --noout` on the
    chapter's file, the parse alone (goal: 1.5 x);
  - --make-book of the 5 MB EPUB against `pandoc -t plain` on it (goal: a
    tenth of its time);
  - the program's peak memory after End in the 20 MB chapter against its
    peak after End in a 200 KB one (goal: 2 x).

Every row is a ratio of medians over several rounds.

usage: epub_bench.py BUILD_DIR [--rounds N]
Exits 1 when a goal is missed."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_bench import Bench, Pty  # noqa: E402

LAST = "LASTPARAGRAPHQZ"


def chapter_xhtml(number, size):
    words = "with words enough to fill a line of a book and a little more here"
    parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">'
             f"<head><title>ch{number:03d}</title></head><body>\n"
             f'<section id="c{number}"><h1>Chapter {number}</h1>\n']
    total, paragraph = 0, 1
    while total < size:
        line = f"<p>Chapter {number} paragraph {paragraph} {words} <em>and</em> more.</p>\n"
        parts.append(line)
        total += len(line)
        paragraph += 1
    parts.append(f"<p>{LAST} of chapter {number}.</p></section></body></html>\n")
    return "".join(parts)


def make_epub(path, chapters, size):
    """An EPUB 3 of `chapters` documents of about `size` bytes each."""
    items = "".join(f'<item id="c{i}" href="text/ch{i:03d}.xhtml" media-type="application/xhtml+xml"/>'
                    for i in range(1, chapters + 1))
    spine = "".join(f'<itemref idref="c{i}"/>' for i in range(1, chapters + 1))
    nav_items = "".join(f'<li><a href="text/ch{i:03d}.xhtml">Chapter {i}</a></li>' for i in range(1, chapters + 1))
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("mimetype", "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        z.writestr("META-INF/container.xml",
                   '<container xmlns="urn:oasis:names:tc:opendocument:xmlns:container" version="1.0">'
                   '<rootfiles><rootfile full-path="EPUB/content.opf" media-type="application/oebps-package+xml"/>'
                   '</rootfiles></container>', compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("EPUB/content.opf",
                   '<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">'
                   '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Bench Book</dc:title>'
                   '<dc:identifier id="id">bench</dc:identifier><dc:language>en</dc:language></metadata>'
                   f'<manifest><item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>'
                   f'{items}</manifest><spine>{spine}</spine></package>', compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("EPUB/nav.xhtml",
                   '<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><body>'
                   f'<nav epub:type="toc"><ol>{nav_items}</ol></nav></body></html>', compress_type=zipfile.ZIP_DEFLATED)
        for i in range(1, chapters + 1):
            z.writestr(f"EPUB/text/ch{i:03d}.xhtml", chapter_xhtml(i, size), compress_type=zipfile.ZIP_DEFLATED)


class EpubBench(Bench):
    def unzip_less(self, root, epub, number):
        """Seconds until less shows the chapter's first screen."""
        p = Pty(["sh", "-c", f"unzip -p '{epub}' EPUB/text/ch{number:03d}.xhtml | less"], root)
        p.settle(f"<title>ch{number:03d}</title>".encode())
        p.close()
        return p.last_output - p.started

    def menu_and_pages(self, root, epub):
        menu, first, last, anchor_first, anchor_last = [], [], [], [], []
        for _ in range(self.rounds):
            p = Pty([self.binary, epub], root)
            p.settle(b"QUIT")
            menu.append(p.last_output - p.started)
            first.append(p.key(b"\r", b"Chapter 1 paragraph 1 ")[1])
            p.close()
            p = Pty([self.binary, epub], root)
            p.settle(b"QUIT")
            # In three columns of 16 the bar wraps from the first entry to
            # the two blank slots after QUIT, then QUIT, then the last entry.
            for _ in range(4):
                p.key(self.keys["Up"])
            last.append(p.key(b"\r", b"Chapter 294 paragraph 1 ")[1])  # 300 entries in 45 groups
            p.close()
            anchor_first.append(self.unzip_less(root, epub, 1))
            anchor_last.append(self.unzip_less(root, epub, 294))
        ms = lambda xs: statistics.median(xs) * 1e3  # noqa: E731
        self.report("EPUB menu, 300 chapters, 5 MB", ms(menu), ms(anchor_first), 2.0, "ms", "unzip -p | less")
        self.report("EPUB first page, chapter 1", ms(first), ms(anchor_first), 2.0, "ms", "unzip -p | less")
        self.report("EPUB first page, last chapter", ms(last), ms(anchor_last), 2.0, "ms", "unzip -p | less")

    def end_in_chapter(self, root, epub):
        """(seconds End took, peak KiB after it)."""
        p = Pty([self.binary, epub], root)
        p.settle(b"QUIT")
        p.key(b"\r", b"paragraph 1 ")
        seconds = p.key(self.keys["End"], LAST.encode())[1]
        peak = p.peak_kib()
        p.close()
        return seconds, peak

    def end_rows(self, root, huge, small, huge_file):
        ours, theirs, peaks, small_peaks = [], [], [], []
        for _ in range(self.rounds):
            seconds, peak = self.end_in_chapter(root, huge)
            ours.append(seconds)
            peaks.append(peak)
            small_peaks.append(self.end_in_chapter(root, small)[1])
            t = time.monotonic()
            subprocess.run(["xmllint", "--html", "--noout", huge_file], stderr=subprocess.DEVNULL)
            theirs.append(time.monotonic() - t)
        self.report("EPUB End, 20 MB chapter", statistics.median(ours) * 1e3, statistics.median(theirs) * 1e3,
                    1.5, "ms", "xmllint --html --noout")
        self.report("EPUB peak memory, 20 MB chapter", statistics.median(peaks) / 1024,
                    statistics.median(small_peaks) / 1024, 2.0, "MiB", "its peak on 200 KB")

    def make_book_row(self, root, epub):
        ours, theirs = [], []
        out = os.path.join(root, "made")
        for _ in range(2):  # pandoc takes half a minute a run
            shutil.rmtree(out, ignore_errors=True)
            ours.append(self.timed([self.binary, "--make-book", out, epub]))
            theirs.append(self.timed(["pandoc", "-t", "plain", epub, "-o", os.devnull]))
        self.report("EPUB --make-book, 5 MB", statistics.median(ours) * 1e3, statistics.median(theirs) * 1e3,
                    0.1, "ms", "pandoc -t plain")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    for tool in ("less", "unzip", "xmllint", "pandoc"):
        if shutil.which(tool) is None:
            print(f"EPUB benchmark: {tool} is not installed", file=sys.stderr)
            return 1
    root = tempfile.mkdtemp(prefix="ph-epub-bench.")
    try:
        bench = EpubBench(args.build, args.rounds, root)
        many = os.path.join(root, "many.epub")
        make_epub(many, 300, 17 * 1024)
        huge = os.path.join(root, "huge.epub")
        make_epub(huge, 1, 20 * 1024 * 1024)
        small = os.path.join(root, "small.epub")
        make_epub(small, 1, 200 * 1024)
        huge_file = os.path.join(root, "ch001.xhtml")
        with zipfile.ZipFile(huge) as z, open(huge_file, "wb") as f:
            f.write(z.read("EPUB/text/ch001.xhtml"))
        bench.menu_and_pages(root, many)
        bench.end_rows(root, huge, small, huge_file)
        bench.make_book_row(root, many)
        bench.print_rows()
        return 1 if bench.failed else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
