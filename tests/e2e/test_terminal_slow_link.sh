#!/usr/bin/env bash
# Over a slow link a key's sequence can reach the program in two pieces:
# within the escape delay (100 ms, or ESCDELAY) they are still the one key.
# On a terminal that cannot hide its cursor (vt100), the cursor is parked
# where the screen shows nothing after every update.
set -uo pipefail
shopt -s extglob
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/two_chapter_helpers.sh"

book=$PH_WORK/book
two_chapter_book "$book" "Slow link test"

# Esc now, the rest of the sequence after MS milliseconds, in one tmux
# command so that only the sleep comes between them.
split_key() {  # MS REST
  ph_tmux send-keys -t "$PH_TARGET" -l $'\e' \; run-shell "sleep $(printf '0.%03d' "$1")" \; \
    send-keys -t "$PH_TARGET" -l "$2"
}

# In a chapter: Esc, 40 ms, "OB" is Down.
open_first_chapter "$book"
split_key 40 OB
ph_wait_for row1_is "Line 002" || ph_fail "a split Down did not move the page down one line"
sleep 0.3
row1_is "Line 002" && ph_lacks_text "QUIT" || ph_fail "a split Down did more than move down one line"

# In the menu it is Down as well: the bar goes to the second chapter, and
# the program does not end.
ph_start -d "$book" -- "$PH_BIN"
ph_wait_text "QUIT" || ph_fail "the chapter menu did not appear"
split_key 40 OB
sleep 0.3
ph_dead && ph_fail "a split Down in the menu ended the program"
ph_keys Enter
ph_wait_text "This is the second chapter" || ph_fail "a split Down in the menu did not move the bar down"

# ESCDELAY=10: the same split is Esc and two letters, so the chapter is left.
open_first_chapter "$book" env ESCDELAY=10 "$PH_BIN"
split_key 40 OB
ph_wait_text "QUIT" || ph_fail "with ESCDELAY=10 a 40 ms split did not read as Esc"

# vt100 cannot hide its cursor: after every update it stands at the
# bottom-right corner (80 x 25 and 80 x 24), or below the screen on a taller terminal,
# and never on text.
cursor_is() { [[ $(ph_format '#{cursor_x},#{cursor_y}') == "$1" ]]; }
cell() {  # COLUMN ROW, 0-based: a blank past the row's end
  local line
  line=$(ph_row $(($2 + 1)))
  printf '%s\n' "${line:$1:1}"
}
check_parked() {  # WHERE X Y
  ph_wait_for cursor_is "$2,$3" || ph_fail "vt100 $1: cursor at $(ph_format '#{cursor_x},#{cursor_y}'), not $2,$3"
  [[ $(cell "$2" "$3") == ?(" ") ]] || ph_fail "vt100 $1: the parked cursor stands on '$(cell "$2" "$3")'"
}
for size in "30 0 25" "25 79 24" "24 79 23"; do
  read -r rows x y <<<"$size"
  ph_start -d "$book" -t vt100 -y "$rows" -- "$PH_BIN"
  ph_wait_text "QUIT" || ph_fail "vt100: the chapter menu did not appear"
  check_parked "menu ($rows rows)" "$x" "$y"
  ph_keys Down
  sleep 0.2
  check_parked "menu after Down ($rows rows)" "$x" "$y"
  ph_keys Up
  sleep 0.2
  ph_keys Enter
  ph_wait_for row1_is "Line 001" || ph_fail "vt100: the first chapter did not open"
  check_parked "chapter ($rows rows)" "$x" "$y"
  for key in Down Up NPage; do
    ph_keys "$key"
    sleep 0.2
    check_parked "after $key ($rows rows)" "$x" "$y"
  done
done

ph_pass
