#!/usr/bin/env bash
# The sample book read from archives: a zip of the directory, a zip with a
# top folder and lower-case names, and a tar.gz show every chapter's first
# and last page exactly as the directory does, colours included. The
# archives are not changed. Nothing is left in $TMPDIR while it runs, after
# Esc, after SIGTERM or after SIGKILL. libarchive is loaded only when an
# archive is opened, not linked.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"

ldd "$PH_BIN" | grep -q libarchive && ph_fail "pagehaven is linked with libarchive"

book=$PH_SOURCE/examples/sample-book
tmp=$PH_WORK/tmp
mkdir -p "$tmp" "$PH_WORK/lower/Sample Book"
(cd "$book" && zip -q -r "$PH_WORK/root.zip" .)
for f in "$book"/*; do
  cp "$f" "$PH_WORK/lower/Sample Book/$(basename "$f" | tr 'A-Z' 'a-z')"
done
(cd "$PH_WORK/lower" && zip -q -r "$PH_WORK/top-lower.zip" "Sample Book")
bsdtar -c -z -f "$PH_WORK/book.tar.gz" -C "$book" .

entries=("Welcome to PageHaven" "Finding your way" "Searching a chapter" "Colours and sound" "Autoscroll"
  "Printing a chapter" "Making your own book" "The BOOK.CFG format" "Appendix: the numbers")
bar_on() { ph_capture -e | grep -F "$1" | grep -qF $'\e[30m\e[47m'; }
# The screen once it has stopped changing.
settled() {
  local before after
  before=$(ph_capture -e)
  for _ in $(seq 100); do
    sleep 0.1
    after=$(ph_capture -e)
    [[ $after == "$before" ]] && { printf '%s\n' "$after"; return 0; }
    before=$after
  done
  return 1
}

# Every chapter's first page and its End page, with their colours.
read_every_chapter() {
  local name=$1 out=$PH_WORK/$1.screens i
  : >"$out"
  ph_wait_for bar_on "${entries[0]}" || ph_fail "$name: menu not shown"
  for i in "${!entries[@]}"; do
    if ((i > 0)); then
      ph_keys Down
      ph_wait_for bar_on "${entries[i]}" || ph_fail "$name: bar not on ${entries[i]}"
    fi
    ph_keys Enter
    ph_wait_text "Press [F1] for Help & Options." || ph_fail "$name: ${entries[i]} not shown"
    settled >>"$out" || ph_fail "$name: screen never settles"
    ph_keys End
    sleep 0.2
    settled >>"$out" || ph_fail "$name: screen never settles after End"
    ph_keys Escape
    ph_wait_for bar_on "${entries[i]}" || ph_fail "$name: menu not back after ${entries[i]}"
  done
}

run_book() {  # run_book NAME ARG
  rm -f "$PH_STATUS_FILE"
  ph_start -d "$PH_WORK" -- env TMPDIR="$tmp" sh -c '"$1" "$2"; s=$?; echo $s > "$3.tmp"; mv "$3.tmp" "$3"; exit $s' \
    pagehaven "$PH_BIN" "$2" "$PH_STATUS_FILE"
  read_every_chapter "$1"
  ph_keys Escape
  ph_wait_exit || ph_fail "$1: still running after Esc"
  [[ $PH_STATUS == 0 ]] || ph_fail "$1: exit status $PH_STATUS"
  [[ -z $(ls -A "$tmp") ]] || ph_fail "$1: files left in TMPDIR: $(ls -A "$tmp")"
}

sums_before=$(cd "$PH_WORK" && md5sum root.zip top-lower.zip book.tar.gz && stat -c '%n %Y %s' root.zip top-lower.zip book.tar.gz)
run_book directory "$book"
grep -q "5000  1388" "$PH_WORK/directory.screens" || ph_fail "the directory's last page was not read"
for archive in root.zip top-lower.zip book.tar.gz; do
  run_book "$archive" "$PH_WORK/$archive"
  cmp -s "$PH_WORK/directory.screens" "$PH_WORK/$archive.screens" ||
    { diff "$PH_WORK/directory.screens" "$PH_WORK/$archive.screens" | head -20 >&2; ph_fail "$archive reads differently"; }
done

# The pane's process, or its child, that runs the program.
program_pid() {
  local pane candidate
  pane=$(ph_format '#{pane_pid}')
  for candidate in "$pane" $(pgrep -P "$pane"); do
    [[ $(readlink "/proc/$candidate/exe") == "$(readlink -f "$PH_BIN")" ]] && { echo "$candidate"; return 0; }
  done
  return 1
}

sums_after=$(cd "$PH_WORK" && md5sum root.zip top-lower.zip book.tar.gz && stat -c '%n %Y %s' root.zip top-lower.zip book.tar.gz)
[[ $sums_before == "$sums_after" ]] || ph_fail "an archive was changed"

# While a chapter is open its extracted copy has no name; a signal, even
# SIGKILL, leaves nothing behind.
for signal in TERM KILL; do
  ph_start -d "$PH_WORK" -- env TMPDIR="$tmp" "$PH_BIN" "$PH_WORK/root.zip"
  ph_wait_for bar_on "${entries[0]}" || ph_fail "SIG$signal: menu not shown"
  ph_keys Enter
  ph_wait_text "WELCOME TO PAGEHAVEN" || ph_fail "SIG$signal: chapter not shown"
  pid=$(program_pid) || ph_fail "SIG$signal: no program process"
  ls -l "/proc/$pid/fd" | grep -q "$tmp/.*(deleted)" || ph_fail "the chapter is not read from an unnamed file in TMPDIR"
  [[ -z $(ls -A "$tmp") ]] || ph_fail "a named file in TMPDIR while a chapter is open"
  kill -s "$signal" "$pid"
  ph_wait_dead || ph_fail "SIG$signal did not end the program"
  [[ -z $(ls -A "$tmp") ]] || ph_fail "files left in TMPDIR after SIG$signal"
done
ph_pass
