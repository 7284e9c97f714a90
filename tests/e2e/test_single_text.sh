#!/usr/bin/env bash
# `pagehaven notes.txt` as a new user types it: UTF-8, LF, a tab and a
# 200-character line show converted in the viewer at once; Esc ends the
# program with exit code 0 and the terminal as it was. A FIFO or a device is
# refused before the terminal is touched.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"

notes=$PH_WORK/notes.txt
long=""
for i in $(seq 0 40); do long+="word$i "; done
long=${long:0:200}
printf 'Café au lait\n\tTabbed line\n┌──────┐\n│ box  │\n└──────┘\n%s\nthe end\n' "$long" >"$notes"

rm -f "$PH_STATUS_FILE"
ph_start -d "$PH_WORK" -s "$PH_WORK/stty" -- sh -c '"$1" "$2"; s=$?; echo $s > "$3.tmp"; mv "$3.tmp" "$3"; exit $s' \
  pagehaven "$PH_BIN" "$notes" "$PH_STATUS_FILE"
ph_wait_text "Press [F1] for Help & Options." || ph_fail "the text is not shown in the viewer"
row() { ph_row "$1" | sed 's/ *$//'; }
[[ $(row 1) == "Café au lait" ]] || ph_fail "row 1: '$(row 1)'"
[[ $(row 2) == "        Tabbed line" ]] || ph_fail "the tab is not 8 spaces: '$(row 2)'"
[[ $(row 3) == "┌──────┐" && $(row 5) == "└──────┘" ]] || ph_fail "box drawing: '$(row 3)' '$(row 5)'"
# The 200-character line wraps at the last space that fits in 80 columns.
first=$(row 6) second=$(row 7) third=$(row 8)
((${#first} <= 80 && ${#second} <= 80)) || ph_fail "the long line is not wrapped: '$first'"
[[ "$first $second $third" == "${long% }" ]] || ph_fail "the wrapped rows do not hold the line: '$first' '$second' '$third'"
[[ $(row 9) == "the end" ]] || ph_fail "row 9: '$(row 9)'"
ph_has_text "QUIT" && ph_fail "a menu is shown"

ph_keys Escape
ph_wait_exit || ph_fail "Esc does not end the program"
[[ $PH_STATUS == 0 ]] || ph_fail "exit status $PH_STATUS, not 0"
ph_wait_for test -s "$PH_WORK/stty.after" || ph_fail "terminal modes not read after the end"
diff "$PH_WORK/stty.before" "$PH_WORK/stty.after" >&2 || ph_fail "terminal modes not restored"

# A text that begins like an archive's header but holds none is a text.
printf '070707 was how an old archive began;\nthis file is only a note about it.\n' >"$PH_WORK/magic.txt"
ph_start -d "$PH_WORK" -- "$PH_BIN" "$PH_WORK/magic.txt"
ph_wait_text "Press [F1] for Help & Options." || ph_fail "magic.txt: not shown as a text"
[[ $(row 1) == "070707 was how an old archive began;" ]] || ph_fail "magic.txt: row 1: '$(row 1)'"
ph_keys Escape
ph_wait_exit || ph_fail "magic.txt: Esc does not end the program"

# Refused without a terminal: a FIFO (never opened for reading, so nothing
# waits for a writer) and a device.
mkfifo "$PH_WORK/fifo"
for target in "$PH_WORK/fifo" /dev/null; do
  timeout 5 "$PH_BIN" "$target" </dev/null >"$PH_WORK/out" 2>"$PH_WORK/err"
  status=$?
  [[ $status == 2 ]] || ph_fail "$target: exit status $status, not 2"
  [[ $(cat "$PH_WORK/err") == "pagehaven: $target: not a book directory, an archive or a text file" ]] ||
    ph_fail "$target: message '$(cat "$PH_WORK/err")'"
  [[ ! -s $PH_WORK/out ]] || ph_fail "$target: the terminal was written to"
done
ph_pass
