#!/usr/bin/env bash
# A chapter whose file is missing is reported with its name; a key brings the
# menu back and the program goes on.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"

book=$PH_WORK/book
mkdir -p "$book"
{
  printf 'A broken book\r\n\r\n\r\n\r\n\r\n'
  printf 'Present\r\nAbsent\r\n'
  for _ in $(seq 43); do printf '\r\n'; done
  printf 'here.txt\r\nGONE1234.TXT\r\n'
} > "$book/BOOK.CFG"
printf 'This chapter is here.\r\n' > "$book/HERE.TXT"

ph_run_book "$book"
ph_wait_text "QUIT" || ph_fail "menu not shown"
ph_keys Down
sleep 0.3
ph_keys Enter
ph_wait_text "CANNOT READ FILE: GONE1234.TXT" || ph_fail "no report for the missing chapter"
ph_has_text "Perhaps it is missing or misplaced." || ph_fail "report incomplete"
ph_has_text "A broken book" && ph_fail "title box still shown under the report"
ph_keys Escape
ph_wait_text "A broken book" || ph_fail "menu not back after the report"
ph_wait_gone "CANNOT READ FILE" || ph_fail "report still shown"
[[ -e $PH_STATUS_FILE ]] && ph_fail "program ended"

sleep 0.3
ph_keys Up
sleep 0.3
ph_keys Enter
ph_wait_text "This chapter is here." || ph_fail "the other chapter does not open"
ph_keys Escape
ph_wait_text "QUIT" || ph_fail "menu not back after the chapter"
sleep 0.3
ph_keys Escape
ph_wait_exit || ph_fail "still running"
[[ $PH_STATUS == 0 ]] || ph_fail "exit status $PH_STATUS, not 0"
ph_pass
