#!/usr/bin/env bash
# The installed manual page names the sample book where that install put it:
# under the prefix of the install, whatever prefix the build was configured for.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

for prefix in /usr /opt/pagehaven-test; do
  root=$PH_WORK/root$RANDOM
  DESTDIR=$root cmake --install "$PH_BUILD" --prefix "$prefix" >"$PH_WORK/install.log" 2>&1 ||
    ph_fail "install under $prefix failed: $(cat "$PH_WORK/install.log")"
  examples=$prefix/share/doc/pagehaven/examples/sample-book
  [[ -f $root$examples/BOOK.CFG ]] || ph_fail "the sample book is not at $examples"
  page=$(mandoc -T ascii "$root$prefix/share/man/man1/pagehaven.1.gz" | sed 's/.\x08//g')
  [[ $(grep -c "$examples" <<<"$page") -ge 2 ]] || ph_fail "FILES and EXAMPLES do not both name $examples"
  other=$(grep -o '/[a-z/]*/share/doc/pagehaven' <<<"$page" | grep -v "^$prefix/share/doc/pagehaven$")
  [[ -z $other ]] || ph_fail "the page under $prefix names $other"
done
ph_pass
