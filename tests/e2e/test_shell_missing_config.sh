#!/usr/bin/env bash
# Without BOOK.CFG the program reports it in a box, waits for a key, gives
# the terminal back and then says so on standard error, with exit code 1; a
# BOOK.CFG that cannot be read stops it with the runtime error report and the
# error number as exit code. One that is there but cannot be opened gets
# the reason on its line.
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

# A BOOK.CFG that is there but cannot be opened for what it is: the box,
# then its own reason after the end.
looping=$PH_WORK/looping
mkdir -p "$looping"
ln -s loop "$looping/BOOK.CFG"
ln -s BOOK.CFG "$looping/loop"
ph_run_book "$looping" -s "$PH_WORK/loop"
ph_wait_text "Cannot find BOOK.CFG, an essential file." || ph_fail "a looping link: no report"
ph_keys x
ph_wait_exit || ph_fail "a looping link: still running after a key"
[[ $PH_STATUS == 1 ]] || ph_fail "a looping link: exit status $PH_STATUS, not 1"
ph_wait_for test -s "$PH_WORK/loop.after" || ph_fail "a looping link: terminal modes not read after the end"
ph_capture_all -J | grep -qxF "pagehaven: cannot open BOOK.CFG in $(cd "$looping" && pwd -P): Too many levels of symbolic links" ||
  ph_fail "a looping link: no line of its own"

# A BOOK.CFG that is no regular file stops the program with the runtime
# error report: 021 for a directory, 022 for a socket as for a FIFO.
for row in "directory 21" "socket 22"; do
  read -r kind code <<<"$row"
  unreadable=$PH_WORK/unreadable-$kind
  mkdir -p "$unreadable"
  case $kind in
    directory) mkdir "$unreadable/BOOK.CFG" ;;
    socket) python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$unreadable/BOOK.CFG" ;;
  esac
  ph_run_book "$unreadable" -s "$PH_WORK/stty-$kind"
  ph_wait_exit || ph_fail "a $kind BOOK.CFG did not stop the program"
  [[ $PH_STATUS == "$code" ]] || ph_fail "a $kind BOOK.CFG: exit status $PH_STATUS, not $code"
  ph_wait_for test -s "$PH_WORK/stty-$kind.after" || ph_fail "terminal modes not read after the end"
  ph_capture_all | grep -qx "Runtime error 0$code at 0000:0000\." || ph_fail "a $kind BOOK.CFG: no runtime error report"
  diff "$PH_WORK/stty-$kind.before" "$PH_WORK/stty-$kind.after" >&2 || ph_fail "terminal modes not restored"
done
ph_pass
