#!/usr/bin/env bash
# The EPUB benchmark (bench/epub_bench.py) on the build directory $1.
exec python3 "$(dirname "$0")/epub_bench.py" "${1:-build}"
