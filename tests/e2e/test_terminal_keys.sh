# Keys and mouse reports as the terminal backend decodes them, read back from
# the probe's log.
source "$(dirname "$0")/lib.sh"

events=0
# Sends one key (tmux key name, or -l TEXT for literal text) and checks the
# probe's next log line. One key at a time: Esc and a following key sent
# together would read as an Alt key.
expect() {
  local want=$1
  shift
  if [[ $1 == -l ]]; then ph_text "$2"; else ph_keys "$1"; fi
  events=$((events + 1))
  local got
  got=$(ph_probe_event "$events") || ph_fail "no log line $events after ${*}"
  [[ $got == "$want" ]] || ph_fail "${*}: got '$got', want '$want'"
}

start_probe() {
  events=0
  ph_start -t "$1" -- "$PH_PROBE" "${@:2}"
  ph_wait_text "probe pid" || ph_fail "probe did not start under $1"
}

# tmux key -> what the program reads: extended keys as "0 scan code".
key_table=(
  "F1|key 0 59"      "F10|key 0 68"     "F11|key 0 133"    "F12|key 0 134"
  "Home|key 0 71"    "Up|key 0 72"      "PPage|key 0 73"   "Left|key 0 75"
  "Right|key 0 77"   "End|key 0 79"     "Down|key 0 80"    "NPage|key 0 81"
  "IC|key 0 82"      "DC|key 0 83"
  "BSpace|key 8"     "C-h|key 8"        "Enter|key 13"     "Tab|key 9"
  "Escape|key 27"    "C-a|key 1"        "C-c|key 3"        "C-s|key 19"
  "C-q|key 17"       "C-z|key 26"       'C-\|key 28'       "A|key 65"
  "M-q|key 0 16"     "M-p|key 0 25"     "M-a|key 0 30"     "M-l|key 0 38"
  "M-z|key 0 44"     "M-n|key 0 49"     "M-m|key 0 50"     "M-N|key 0 49"
  "M-1|key 0 120"    "M-9|key 0 128"    "M-0|key 0 129"
  "KP0|key 48"       "KP5|key 53"       "KP9|key 57"       "KP.|key 46"
)

start_probe tmux-256color
for entry in "${key_table[@]}"; do expect "${entry#*|}" "${entry%%|*}"; done
# Typed non-ASCII characters become their code page 437 bytes.
expect "key 130" -l "é"
expect "key 156" -l "£"
expect "key 225" -l "ß"
# Ctrl-Space reads as 0 on a terminal; it is dropped, so the next key is next.
ph_keys C-Space
expect "key 122" z

# Mouse (X10 reports under tmux-256color): the first report only fixes the
# place, each later one moves the pointer 8 units per cell from the last.
ph_mouse_move 10 5
expect "mouse 336 108 0 0" -l $'\e[MC,&'   # motion to column 12, row 6
ph_mouse_press left 12 6
events=$((events + 1)); [[ $(ph_probe_event $events) == "mouse 336 108 1 0" ]] || ph_fail "left press"
ph_mouse_drag 13 6
events=$((events + 1)); [[ $(ph_probe_event $events) == "mouse 344 108 1 0" ]] || ph_fail "drag"
ph_mouse_release 13 6
events=$((events + 1)); [[ $(ph_probe_event $events) == "mouse 344 108 0 0" ]] || ph_fail "left release"
sleep 0.35  # tmux drops a press of another button within 300 ms of the last
ph_mouse_press right 13 6
events=$((events + 1)); [[ $(ph_probe_event $events) == "mouse 344 108 0 1" ]] || ph_fail "right press"
ph_mouse_release 13 6
events=$((events + 1)); [[ $(ph_probe_event $events) == "mouse 344 108 0 0" ]] || ph_fail "right release"
# The wheel is not part of the PC mouse: nothing is logged for it.
ph_x10 64 13 6
expect "key 121" y

# A blocking key read takes in mouse reports while it waits.
start_probe tmux-256color --blocking
ph_mouse_move 10 5
ph_mouse_move 11 5
ph_mouse_press left 11 5
expect "mouse 328 100 1 0" k
events=$((events + 1)); [[ $(ph_probe_event $events) == "key 107" ]] || ph_fail "key after mouse reports"

# Under TERM=xterm-256color tmux sends Home and End as ESC [ 1 ~ and ESC [ 4 ~
# and mouse reports in the SGR form.
start_probe xterm-256color
expect "key 0 71" Home
expect "key 0 79" End
expect "key 0 59" F1
ph_text $'\e[<35;10;5M'
expect "mouse 336 100 0 0" -l $'\e[<35;12;5M'
expect "mouse 336 100 1 0" -l $'\e[<0;12;5M'
expect "mouse 336 100 0 0" -l $'\e[<0;12;5m'

ph_pass
