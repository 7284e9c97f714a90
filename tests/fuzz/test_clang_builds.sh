#!/usr/bin/env bash
# The fuzz targets are built with clang (libFuzzer is clang's): every source
# file of the program must compile with it, system headers included, as it
# does with g++. Skipped where clang++ is not installed.
#   tests/fuzz/test_clang_builds.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
command -v clang++ >/dev/null || { echo "SKIP: no clang++"; exit 77; }
cd "$source_dir" || exit 1
flags="-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -DPAGEHAVEN_VERSION=\"0\" -Isrc $(pkg-config --cflags tinfo alsa libarchive libxml-2.0 2>/dev/null)"
# shellcheck disable=SC2086 # the flags are words
if ! git ls-files 'src/*.cpp' | xargs -P "$(nproc)" -n 4 clang++ $flags 2>"${TMPDIR:-/tmp}/ph-clang.$$"; then
  cat "${TMPDIR:-/tmp}/ph-clang.$$" >&2
  rm -f "${TMPDIR:-/tmp}/ph-clang.$$"
  echo "FAIL: the sources do not compile with clang++" >&2
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/ph-clang.$$"
echo "PASS: every source compiles with clang++"
