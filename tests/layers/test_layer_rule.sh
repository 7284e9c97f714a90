#!/usr/bin/env bash
# The layer checker passes the tree as it is and fails it once a bad include
# is planted: an upward one with and without its folder, a device's header in
# the core, booktools over the toolkit, a system library outside its device.
set -u
source_dir=${1:?usage: test_layer_rule.sh SOURCE_DIR}
checker=$source_dir/scripts/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir/src" "$source_dir/tests" "$source_dir/bench" "$work/"

failures=0
if ! out=$(bash "$checker" "$work"); then
  echo "the unchanged tree fails:"; echo "$out"; exit 1
fi

while IFS='|' read -r file include expected; do
  cp "$work/$file" "$work/saved"
  printf '%s\n' "$include" >> "$work/$file"
  if out=$(bash "$checker" "$work"); then
    echo "FAIL: $include in $file passed the checker"; failures=$((failures + 1))
  elif [[ $out != *"$expected"* ]]; then
    echo "FAIL: $include in $file: expected \"$expected\", got:"; echo "$out"; failures=$((failures + 1))
  fi
  mv "$work/saved" "$work/$file"
done <<'CASES'
src/core/console.cpp|#include "terminal.h"|without its folder
src/core/console.cpp|#include "devices/terminal/terminal.h"|from core
src/text/text_file.cpp|#include "viewer/viewer.h"|from text
src/toolkit/boxes.cpp|#include "text/text_file.h"|from toolkit
src/booktools/check.cpp|#include "toolkit/toolkit.h"|from booktools
src/viewer/search.cpp|#include "shell/shell.h"|from viewer
src/devices/archive/archive_book.cpp|#include "devices/printer/cups_printer.h"|from devices/archive
tests/core/console_test.cpp|#include "text/text_file.h"|from tests/core
src/viewer/search.cpp|#include <archive.h>|outside src/devices/archive
src/devices/speaker/speaker.cpp|#include <cups/cups.h>|outside src/devices/printer
CASES

((failures == 0)) && echo "every planted include is caught"
exit $((failures > 0))
