#!/usr/bin/env bash
# The sample book opens on its title and chapter menu; Esc in the menu ends
# the program with exit code 0 and the terminal as it was before. ALSA is
# loaded at the first tone, not linked.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"

ldd "$PH_BIN" | grep -q libasound && ph_fail "pagehaven is linked with ALSA"

ph_run_book "$PH_SOURCE/examples/sample-book" -s "$PH_WORK/stty"
ph_wait_text "A short guide to the reader, written as a book" || ph_fail "title box not shown"
ph_wait_text "QUIT" || ph_fail "menu not shown"
ph_has_text "Appendix: the numbers from 1 to 5000" || ph_fail "chapter names missing"
[[ $(ph_format '#{alternate_on}') == 1 ]] || ph_fail "not on the alternate screen"

ph_keys Escape
ph_wait_exit || ph_fail "still running after Esc"
[[ $PH_STATUS == 0 ]] || ph_fail "exit status $PH_STATUS, not 0"
ph_wait_for test -s "$PH_WORK/stty.after" || ph_fail "terminal modes not read after the end"
[[ $(ph_format '#{alternate_on}') == 0 ]] || ph_fail "alternate screen left on"
[[ $(ph_format '#{mouse_all_flag}') == 0 ]] || ph_fail "mouse tracking left on"
diff "$PH_WORK/stty.before" "$PH_WORK/stty.after" >&2 || ph_fail "terminal modes not restored"
ph_pass
