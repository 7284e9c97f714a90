#!/usr/bin/env python3
"""Writes a tar.bz2 book whose chapter BIG.TXT lies behind PAD.BIN, a member
of zeros of the given size, so that reaching the chapter takes seconds of
decompression. The zeros are one bzip2 stream of a MiB repeated (bzip2
streams may be joined), so the archive is written in a moment.

usage: make_slow_tar_bz2.py OUT.tar.bz2 PAD_MIB"""
import bz2
import sys
import tarfile

MiB = 1 << 20


def header(name, size):
    info = tarfile.TarInfo(name)
    info.size = size
    return info.tobuf(format=tarfile.USTAR_FORMAT)


def main(out, pad_mib):
    cfg = ("\r\n".join(["Slow book", "", "", "", "", "Big"] + [""] * 44 + ["BIG.TXT"]) + "\r\n").encode()
    big = b"".join(b"line %d of the big chapter\r\n" % i for i in range(80000))
    head = header("BOOK.CFG", len(cfg)) + cfg + bytes(-len(cfg) % 512) + header("PAD.BIN", pad_mib * MiB)
    tail = header("BIG.TXT", len(big)) + big + bytes(-len(big) % 512) + bytes(1024)
    zeros = bz2.compress(bytes(MiB), 9)
    with open(out, "wb") as f:
        f.write(bz2.compress(head, 9))
        for _ in range(pad_mib):
            f.write(zeros)
        f.write(bz2.compress(tail, 9))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
