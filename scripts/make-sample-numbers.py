#!/usr/bin/env python3
"""Writes the long chapter of the sample book: the numbers 1 to 5000 with
their hexadecimal and binary forms and their names in English words.

Run from the repository root:  python3 scripts/make-sample-numbers.py
The output, examples/sample-book/NUMBERS.TXT, is committed as well."""

import pathlib

COUNT = 5000
OUT = pathlib.Path(__file__).resolve().parent.parent / "examples" / "sample-book" / "NUMBERS.TXT"

ONES = ["", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
        "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
        "seventeen", "eighteen", "nineteen"]
TENS = ["", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"]


def below_hundred(n):
    if n < 20:
        return ONES[n]
    return TENS[n // 10] + ("-" + ONES[n % 10] if n % 10 else "")


def below_thousand(n):
    hundreds, rest = divmod(n, 100)
    parts = []
    if hundreds:
        parts.append(ONES[hundreds] + " hundred")
    if rest:
        parts.append(below_hundred(rest))
    return " ".join(parts)


def in_words(n):
    thousands, rest = divmod(n, 1000)
    parts = []
    if thousands:
        parts.append(below_thousand(thousands) + " thousand")
    if rest:
        parts.append(below_thousand(rest))
    return " ".join(parts)


def binary(n):
    bits = format(n, "016b")
    return " ".join(bits[i:i + 4] for i in range(0, 16, 4))


HEADER = [
    "",
    "                  APPENDIX: THE NUMBERS FROM 1 TO 5000",
    "",
    "  A long chapter for trying out the sliding window. The number n stands",
    "  on line n + 10 of the file, so it is always easy to tell where you",
    "  are: press End and the last line is 5000; press Home to come back.",
    "  Search for a number's name, such as \"four thousand\", to see a search",
    "  run through the whole file.",
    "",
    "  number  hex   binary               in words",
]


def main():
    lines = list(HEADER)
    for n in range(1, COUNT + 1):
        lines.append(f"  {n:6d}  {n:04X}  {binary(n)}  {in_words(n)}")
    assert len(HEADER) == 10
    assert all(len(line) <= 80 for line in lines)
    OUT.write_bytes("".join(line + "\r\n" for line in lines).encode("ascii"))


if __name__ == "__main__":
    main()
