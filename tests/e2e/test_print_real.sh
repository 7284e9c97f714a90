#!/usr/bin/env bash
# Printing a chapter from the real program in tmux: through a private CUPS
# scheduler the job arrives byte for byte (lines cut to 70 characters, each
# ended with CR LF, nothing added); with no scheduler the failure is told in
# a box within a few seconds and the viewer goes on.
set -uo pipefail

source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/cupsd.sh"
trap 'cupsd_stop; ph_cleanup' EXIT

KEY_HINT="Use arrows & Page keys. Press [F1] for Help & Options. [Esc] to Quit."

book=$PH_WORK/book
ph_silent_book "$book" "Printing test" "The only chapter:chapter.txt"

long=$(printf '%075d' 0 | tr 0 x)
{
  printf 'First line\r\n'
  printf '%s\r\n' "$long"
  printf '\r\n'
  for ((i = 1; i <= 500; i++)); do
    printf 'Line %d of the chapter\r\n' "$i"
    ((i == 250)) && printf 'tab\there, form\ffeed, lone\nline feed\r\n'
  done
  printf 'last line without an end\x1aafter the end of the text\r\n'
} >"$book/chapter.txt"
{
  printf 'First line\r\n'
  printf '%s\r\n' "${long:0:70}"
  printf '\r\n'
  for ((i = 1; i <= 500; i++)); do
    printf 'Line %d of the chapter\r\n' "$i"
    ((i == 250)) && printf 'tab\there, form\ffeed, lone\nline feed\r\n'
  done
  printf 'last line without an end\r\n'
} >"$PH_WORK/expected.bin"

# Opens the chapter and answers the print question with `y`. Leaves the
# viewer running.
open_and_print() {
  ph_wait_text "QUIT" || ph_fail "$1: the chapter menu did not appear"
  ph_keys Enter
  ph_wait_text "$KEY_HINT" || ph_fail "$1: the chapter was not shown"
  ph_wait_text "First line" || ph_fail "$1: the chapter's first page is missing"
  ph_keys p
  ph_wait_text "Do you want a paper copy?" || ph_fail "$1: no print question"
  ph_keys y
}

leave_program() {
  ph_keys Escape
  ph_wait_text "QUIT" || ph_fail "$1: the viewer did not return to the menu"
  ph_keys Escape
  ph_wait_dead || ph_fail "$1: the program did not end"
  [[ $(ph_exit_status) == 0 ]] || ph_fail "$1: exit status $(ph_exit_status)"
}

# 1. A real job through the scheduler.
cupsd_start || ph_fail "the private scheduler did not start"
ph_start -d "$book" -- env -u PRINTER -u LPDEST CUPS_SERVER="$CUPS_SERVER" HOME="$HOME" "$PH_BIN"
open_and_print "printing"
ph_wait_gone "Do you want a paper copy?" || ph_fail "printing: the question box stayed"
ph_wait_text "$KEY_HINT" || ph_fail "printing: no key hint after printing"
cupsd_wait_jobs 1 10 || ph_fail "printing: no job landed"
cmp "$PH_WORK/expected.bin" "$(cupsd_job 1)" || ph_fail "printing: the job's bytes differ"
ph_has_text "First line" || ph_fail "printing: the page is not shown again"
ph_lacks_text "Printing failed" || ph_fail "printing: a failure was told"
leave_program "printing"
landed=$(find "$CUPSD_OUT" -name 'job-*' | wc -l)
((landed == 1)) || ph_fail "printing: $landed jobs landed, not 1"
cupsd_stop
ph_tmux kill-server >/dev/null 2>&1

# 2. No scheduler at all: told in a box, quickly, and the viewer goes on.
ph_start -d "$book" -- env -u PRINTER -u LPDEST CUPS_SERVER="$PH_WORK/missing.sock" HOME="$PH_WORK" "$PH_BIN"
open_and_print "no spooler"
start=$SECONDS
PH_TIMEOUT=5 ph_wait_text "Printing failed: " || ph_fail "no spooler: no failure box within 5 s"
((SECONDS - start <= 5)) || ph_fail "no spooler: the box took $((SECONDS - start)) s"
ph_has_text "Press any key to continue." || ph_fail "no spooler: the box has no closing line"
ph_keys Space
ph_wait_gone "Printing failed: " || ph_fail "no spooler: the box stayed after a key"
ph_wait_text "$KEY_HINT" || ph_fail "no spooler: no key hint after the box"
ph_keys NPage
ph_wait_text "Line 44 of the chapter" || ph_fail "no spooler: the viewer does not page on"
leave_program "no spooler"

ph_pass
