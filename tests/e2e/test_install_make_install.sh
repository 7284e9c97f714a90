#!/usr/bin/env bash
# `make install` with PREFIX and DESTDIR puts the program, its manual page and
# the sample book in place, the installed program runs and its page reads;
# `make uninstall` then removes exactly that, and what was there before stays.
# The record of the install is kept beside it, not in the build directory,
# so that an uninstall after `make clean` still finds it.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

root=$PH_WORK/root
unset PAGEHAVEN_INSTALL_RECORD
record=$root/usr/share/pagehaven/install-record.txt
# Something of someone else's where the program goes: it must survive.
mkdir -p "$root/usr/bin"
echo other >"$root/usr/bin/other-program"

"$PH_SOURCE/scripts/install.sh" "$PH_BUILD" /usr "$root" >"$PH_WORK/install.log" 2>&1 ||
  ph_fail "install failed: $(cat "$PH_WORK/install.log")"
expected=(
  usr/bin/pagehaven
  usr/share/man/man1/pagehaven.1.gz
  usr/share/doc/pagehaven/examples/sample-book/BOOK.CFG
)
for file in "${expected[@]}"; do [[ -f $root/$file ]] || ph_fail "not installed: $file"; done
diff <(cd "$PH_SOURCE/examples/sample-book" && ls) <(cd "$root/usr/share/doc/pagehaven/examples/sample-book" && ls) >&2 ||
  ph_fail "the sample book is not installed whole"
cmp -s "$PH_SOURCE/examples/sample-book/BOOK.CFG" "$root/usr/share/doc/pagehaven/examples/sample-book/BOOK.CFG" ||
  ph_fail "the sample book's bytes changed"
[[ $("$root/usr/bin/pagehaven" --version) == "$("$PH_BIN" --version)" ]] || ph_fail "the installed program does not run"
page=$(mandoc -T ascii "$root/usr/share/man/man1/pagehaven.1.gz" | sed 's/.\x08//g')
grep -q "^NAME" <<<"$page" || ph_fail "the installed page does not read"

# A second install over the first changes nothing in what uninstall removes.
"$PH_SOURCE/scripts/install.sh" "$PH_BUILD" /usr "$root" >/dev/null 2>&1 || ph_fail "second install failed"

[[ -f $record ]] || ph_fail "no record at $record"
[[ ! -e $PH_BUILD/install-record.txt ]] || ph_fail "the record is kept in the build directory"

# Uninstalled without the build directory, as after `make clean`.
"$PH_SOURCE/scripts/uninstall.sh" /usr "$root" >"$PH_WORK/uninstall.log" 2>&1 ||
  ph_fail "uninstall failed: $(cat "$PH_WORK/uninstall.log")"
left=$(cd "$root" && find . -mindepth 1 | sort)
[[ $left == $'./usr\n./usr/bin\n./usr/bin/other-program' ]] || ph_fail "uninstall left or took: $left"
"$PH_SOURCE/scripts/uninstall.sh" /usr "$root" 2>/dev/null && ph_fail "a second uninstall claims success"

# Into a home directory's prefix, with no DESTDIR: nothing is left after.
home=$PH_WORK/home
mkdir -p "$home"
"$PH_SOURCE/scripts/install.sh" "$PH_BUILD" "$home/.local" >/dev/null 2>&1 || ph_fail "install into ~/.local failed"
[[ -x $home/.local/bin/pagehaven && -f $home/.local/share/pagehaven/install-record.txt ]] ||
  ph_fail "not installed into ~/.local: $(cd "$home" && find . | sort)"
"$PH_SOURCE/scripts/uninstall.sh" "$home/.local" >/dev/null 2>&1 || ph_fail "uninstall from ~/.local failed"
left=$(cd "$home" && find . -mindepth 1)
[[ -z $left ]] || ph_fail "uninstall from ~/.local left: $left"
ph_pass
