# Every way out of the program gives the terminal back as it was: the line
# discipline's flags (read with stty from a plain sh, which repairs nothing)
# and the terminal's modes (mouse tracking, keypad, alternate screen,
# cursor). Terminals that cannot be used are refused with one line.
source "$(dirname "$0")/lib.sh"

flags_of_modes='#{mouse_any_flag}#{mouse_standard_flag}#{keypad_flag}#{keypad_cursor_flag}#{alternate_on} #{cursor_flag}'

# Runs the probe between two stty snapshots, then shows on a line "left:"
# whatever input the program left unread at the terminal; the shell then
# stays alive, so the pane's modes can be read after the program has gone.
run_probe() {
  local probe before after
  probe=$(printf '%q ' "$PH_PROBE" "$@")
  before=$(printf '%q' "$PH_WORK/before")
  after=$(printf '%q' "$PH_WORK/after")
  local leftover='stty -icanon min 0 time 3; echo "left:$(dd bs=64 count=1 2>/dev/null)"'
  ph_start -- sh -c "stty -a > $before; $probe; echo \"exit \$?\"; stty -a > $after; $leftover; echo ended; exec sleep 60"
  ph_wait_text "probe pid" || ph_fail "probe did not start"
}

# How the program is made to end | extra probe argument | exit status | last text
ways_out=(
  "key q||3|probe done"
  "signal TERM||255|^C"
  "signal HUP||255|^C"
  "signal QUIT||255|^C"
  "signal INT||255|^C"
  "signal TERM|--blocking|255|^C"
  "loop TERM||255|^C"
  "signal USR1||138|"
  "signal USR2||140|"
  "signal ALRM||142|"
  "signal XCPU||152|"
  "signal VTALRM||154|"
  "signal PROF||155|"
  "signal RTMIN||162|"
  "key s||139|"
  "key x||134|what():  probe exception"
)
for way in "${ways_out[@]}"; do
  IFS='|' read -r how argument status text <<<"$way"
  run_probe $argument
  pid=$(ph_probe_pid)
  case $how in
    key*) ph_keys "${how#key }" ;;
    signal*) kill -"${how#signal }" "$pid" ;;
    loop*)
      ph_keys l  # busy writing to the screen, never reading a key
      ph_wait_for eval '[[ $(ps -o stat= -p '"$pid"') == R* ]]' || ph_fail "probe not looping"
      ph_text "typed"  # waits at the terminal: the break empties the keyboard buffer
      sleep 0.2
      kill -"${how#loop }" "$pid" ;;
  esac
  ph_wait_text "ended" || ph_fail "$way: the program did not end"
  output=$(ph_capture_all | grep -v '^$')
  grep -qx "exit $status" <<<"$output" || ph_fail "$way: wrong exit status"
  if [[ -n $text ]]; then
    grep -qF -- "$text" <<<"$output" || ph_fail "$way: no '$text'"
  fi
  # "^C" stands on a line of its own on the normal screen.
  [[ $text != "^C" ]] || grep -qx '\^C' <<<"$output" || ph_fail "$way: ^C not on its own line"
  grep -qx "left:" <<<"$output" || ph_fail "$way: input left for the next program: $(grep '^left:' <<<"$output")"
  diff "$PH_WORK/before" "$PH_WORK/after" >&2 || ph_fail "$way: terminal flags changed"
  [[ $(ph_format "$flags_of_modes") == "00000 1" ]] || ph_fail "$way: modes left on: $(ph_format "$flags_of_modes")"
done

# The checks above can fail: a program killed outright restores nothing
# and leaves what was typed while it was busy.
run_probe
pid=$(ph_probe_pid)
ph_keys l
ph_wait_for eval '[[ $(ps -o stat= -p '"$pid"') == R* ]]' || ph_fail "SIGKILL: probe not looping"
ph_text "typed"
sleep 0.2
kill -KILL "$pid"
ph_wait_text "ended" || ph_fail "SIGKILL: the program did not end"
ph_capture_all | grep -qF "left:typed" || ph_fail "SIGKILL: the typed input is not seen"
! diff -q "$PH_WORK/before" "$PH_WORK/after" >/dev/null || ph_fail "SIGKILL: flags unchanged, the check sees nothing"
[[ $(ph_format '#{mouse_any_flag}#{keypad_flag}#{alternate_on}') == 111 ]] ||
  ph_fail "SIGKILL: modes $(ph_format "$flags_of_modes")"

# Terminals that cannot be used: one line on standard error, exit status 1,
# the terminal untouched.
refusals=(
  "dumb|pagehaven: terminal type \"dumb\" cannot position the cursor"
  "no-such-terminal|pagehaven: unknown terminal type \"no-such-terminal\""
)
for refusal in "${refusals[@]}"; do
  term=${refusal%%|*}
  ph_start -t "$term" -s "$PH_WORK/tty" -- "$PH_PROBE"
  ph_wait_dead || ph_fail "$term: still running"
  [[ $(ph_exit_status) == 1 ]] || ph_fail "$term: exit status $(ph_exit_status)"
  [[ $(ph_capture_all | grep -v '^$' | grep -v '^Pane is dead') == "${refusal#*|}" ]] ||
    ph_fail "$term: $(ph_capture_all | grep -v '^$')"
  diff "$PH_WORK/tty.before" "$PH_WORK/tty.after" >&2 || ph_fail "$term: terminal flags changed"
done
"$PH_PROBE" </dev/null >"$PH_WORK/out" 2>"$PH_WORK/err"
status=$?
[[ $status == 1 ]] || ph_fail "without a terminal: exit status $status"
[[ $(cat "$PH_WORK/err") == "pagehaven: standard input and output must be a terminal" ]] ||
  ph_fail "without a terminal: $(cat "$PH_WORK/err")"
[[ ! -s $PH_WORK/out ]] || ph_fail "without a terminal: wrote to standard output"

ph_pass
