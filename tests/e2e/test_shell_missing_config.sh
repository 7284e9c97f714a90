#!/usr/bin/env bash
# Without BOOK.CFG the program reports it in a box, waits for a key, gives
# the terminal back and then says so on standard error, with exit code 1; a
# BOOK.CFG that cannot be read stops it with the runtime error report and the
# error number as exit code.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"

empty=$PH_WORK/empty
mkdir -p "$empty"
ph_run_book "$empty" -s "$PH_WORK/missing"
ph_wait_text "Cannot find BOOK.CFG, an essential file." || ph_fail "no report"
ph_has_text "Press any key to return to DOS..." || ph_fail "report incomplete"
ph_lacks_text "pagehaven: no BOOK.CFG" || ph_fail "the error came before the key"
ph_keys x
ph_wait_exit || ph_fail "still running after a key"
[[ $PH_STATUS == 1 ]] || ph_fail "exit status $PH_STATUS, not 1"
ph_wait_for test -s "$PH_WORK/missing.after" || ph_fail "terminal modes not read after the end"
diff "$PH_WORK/missing.before" "$PH_WORK/missing.after" >&2 || ph_fail "terminal modes not restored"
# Printed on the normal screen once the program's own screen is gone: the
# box is not in what is left, the line is.
ph_capture_all | grep -qxF "pagehaven: no BOOK.CFG in $(cd "$empty" && pwd -P)" ||
  ph_fail "no error line after the end"
ph_capture_all | grep -qF "Cannot find BOOK.CFG" && ph_fail "the box was left on the terminal"

unreadable=$PH_WORK/unreadable
mkdir -p "$unreadable/BOOK.CFG"
ph_run_book "$unreadable" -s "$PH_WORK/stty"
ph_wait_exit || ph_fail "a directory BOOK.CFG did not stop the program"
[[ $PH_STATUS == 21 ]] || ph_fail "exit status $PH_STATUS, not 21"
ph_wait_for test -s "$PH_WORK/stty.after" || ph_fail "terminal modes not read after the end"
ph_capture_all | grep -qx "Runtime error 021 at 0000:0000\." || ph_fail "no runtime error report"
diff "$PH_WORK/stty.before" "$PH_WORK/stty.after" >&2 || ph_fail "terminal modes not restored"
ph_pass
