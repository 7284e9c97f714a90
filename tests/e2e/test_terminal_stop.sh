#!/usr/bin/env bash
# A stop signal gives the terminal back to the shell as it was (its flags
# and modes), and the program, continued with fg, takes it again: the whole
# screen comes back and the keys work.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

modes='#{mouse_any_flag}#{keypad_flag}#{alternate_on} #{cursor_flag}'
work=$(printf '%q' "$PH_WORK")

# An interactive shell, so that the program runs as a job that can stop.
ph_start -d "$PH_SOURCE/examples/sample-book" -- bash --norc --noprofile -i
ph_wait_for eval '[[ -n $(ph_capture | grep -v "^$") ]]' || ph_fail "shell not started"
# One job: a stopped job ends the shell's own list, not a script's.
ph_text "sh -c 'stty -a > $work/before; $(printf '%q' "$PH_BIN"); echo \"exit \$?\"; stty -a > $work/after'"
ph_keys Enter
ph_wait_text "QUIT" || ph_fail "menu not shown"
pid=$(pgrep -n -x pagehaven -t "$(ph_format "#{pane_tty}" | sed "s|^/dev/||")")
[[ -n $pid ]] || ph_fail "no pagehaven process in the pane"

# The whole job stops, as at a Ctrl-Z: the program first, so that the
# shell's report comes after it has left the alternate screen.
kill -TSTP "$pid"
ph_wait_for eval '[[ $(ps -o stat= -p '"$pid"') == T* ]]' || ph_fail "not stopped: $(ps -o stat= -p "$pid")"
kill -TSTP "$(ps -o ppid= -p "$pid" | tr -d ' ')"
ph_wait_text "Stopped" || ph_fail "the shell did not see the stop"
[[ $(ph_format "$modes") == "000 1" ]] || ph_fail "modes left on while stopped: $(ph_format "$modes")"
ph_text "stty -a > $work/stopped"
ph_keys Enter
ph_wait_for test -s "$PH_WORK/stopped" || ph_fail "no flags read while stopped"
diff "$PH_WORK/before" "$PH_WORK/stopped" >&2 || ph_fail "terminal flags not given back at the stop"

ph_text "fg"
ph_keys Enter
ph_wait_text "QUIT" || ph_fail "menu not shown again after fg"
ph_has_text "A short guide to the reader, written as a book" || ph_fail "title box not repainted"
[[ $(ph_format "$modes") == "111 0" ]] || ph_fail "modes not set again: $(ph_format "$modes")"
ph_keys Enter
ph_wait_text "Press [F1]" || ph_fail "no chapter opened after fg"
ph_keys Escape
ph_wait_text "QUIT" || ph_fail "menu not back after the chapter"
sleep 1  # the menu's cue plays first
ph_keys Escape
ph_wait_text "exit 0" || ph_fail "no exit 0 after Esc"
ph_wait_for test -s "$PH_WORK/after" || ph_fail "no flags read after the end"
diff "$PH_WORK/before" "$PH_WORK/after" >&2 || ph_fail "terminal flags changed"
[[ $(ph_format "$modes") == "000 1" ]] || ph_fail "modes left on: $(ph_format "$modes")"
ph_pass
