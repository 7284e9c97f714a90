#!/usr/bin/env bash
# The configuration file's name has one home in the code, the book format's
# header: a second spelling elsewhere in src/ is how the reader, --check and
# --make-book drift apart. Comments may name it.
#   tests/layers/test_book_format_home.sh SOURCE_DIR
set -uo pipefail
cd "$1/src" || exit 1
home=text/book_format.h
strays=$(grep -rniE --include='*.cpp' --include='*.h' '"[^"]*book\.cfg' . | grep -v "^\./$home:" |
  grep -vE '^[^:]+:[0-9]+:\s*//')
if [[ -n $strays ]]; then
  echo "FAIL: the configuration file's name is spelt outside $home; use book_format::kConfigName:" >&2
  echo "$strays" >&2
  exit 1
fi
grep -q 'kConfigName\[\] = "BOOK.CFG"' "$home" || { echo "FAIL: $home does not hold the name" >&2; exit 1; }
echo "PASS: the configuration file's name stands in $home alone"
