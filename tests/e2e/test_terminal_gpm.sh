#!/usr/bin/env bash
# The Linux console's mouse through gpm: the program loads libgpm and
# connects (here to a stand-in server on a private socket, through a
# preloaded redirection of libgpm's fixed socket path); gpm's moves move the
# menu bar as a terminal's mouse reports do, and its click opens a chapter.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/two_chapter_helpers.sh"

[[ -e /usr/lib/x86_64-linux-gnu/libgpm.so.2 || -n $(ldconfig -p | grep -F libgpm.so.2) ]] || {
  echo "SKIP: no libgpm.so.2"
  exit 77
}
shim=$PH_BUILD/gpm_socket_shim.so
[[ -f $shim ]] || ph_fail "no $shim"

book=$PH_WORK/book
two_chapter_book "$book" "Gpm test"

# Starts a stand-in server and the program on the Linux console's
# description, connected to it; gpm ARGS... then sends one event.
serve_and_start() {
  local n=$1
  socket=$PH_WORK/gpm$n.sock
  commands=$PH_WORK/gpm$n.commands
  log=$PH_WORK/gpm$n.log
  mkfifo "$commands"
  python3 "$PAGEHAVEN_SOURCE/tests/e2e/gpm_standin.py" "$socket" "$commands" "$log" &
  servers+=($!)
  ph_wait_for test -S "$socket" || ph_fail "the stand-in gpm server did not start"
  ph_start -d "$book" -t linux -- env LD_PRELOAD="$shim" PH_GPM_SOCKET="$socket" "$PH_BIN"
  ph_wait_text "QUIT" || ph_fail "the chapter menu did not appear"
  ph_wait_for grep -qx connected "$log" || ph_fail "the program did not connect to gpm"
  exec 3>"$commands"
}
servers=()
trap 'exec 3>&-; kill "${servers[@]}" 2>/dev/null; ph_cleanup' EXIT
gpm() { echo "$*" >&3; }

# The first event fixes the reference cell; three cells down is Down, and
# the left button is Enter.
serve_and_start 1
gpm move 40 12
gpm move 40 15
sleep 0.3
gpm down 40 15 left
gpm up 40 15 left
ph_wait_text "This is the second chapter" || ph_fail "gpm's move and click did not open the second chapter"
grep -q "sent up 40 15 left" "$log" || ph_fail "the stand-in did not send the release"

# In a chapter a notch of the wheel scrolls 3 lines; in the menu the right
# button is Esc, which ends the program.
second_to_first_chapter
gpm wheel 40 12 down
ph_wait_for row1_is "Line 004" || ph_fail "a notch of gpm's wheel did not scroll 3 lines"
ph_keys Escape
ph_wait_text "QUIT" || ph_fail "Esc did not go back to the menu"
sleep 0.4
gpm down 40 12 right
gpm up 40 12 right
ph_wait_dead || ph_fail "gpm's right click in the menu did not end the program"
[[ $(ph_exit_status) == 0 ]] || ph_fail "exit status $(ph_exit_status) after the right click"

ph_pass
