# tests/e2e/lib.sh: drive PageHaven (or a probe program) in a private tmux server.
#
# Source it from a test script; every helper works on one pane of one private
# server, which is killed when the script exits.
#
#   source "$(dirname "$0")/lib.sh"
#   ph_start -d "$book_dir" -- "$PH_BIN"      # 80 x 25, TERM=tmux-256color
#   ph_wait_text "QUIT" || ph_fail "menu not shown"
#   ph_keys Down Enter                         # tmux key names (F1, Up, NPage, BSpace, C-q, M-n ...)
#   ph_text 'hello'                            # literal text / escape sequences
#   ph_mouse_move 10 5; ph_mouse_press left 10 5; ph_mouse_release 10 5
#   ph_mouse_drag 11 5                         # motion with the left button held
#   ph_capture -e > screen.txt                 # pane text; -e keeps colour escapes
#   ph_keys Escape; ph_wait_dead || ph_fail "still running"
#   ph_capture_all | grep -q '^\^C$'              # text printed at the end
#   [[ $(ph_exit_status) == 0 ]] || ph_fail "bad exit status"
#   ph_pass
#   ph_silent_book DIR TITLE NAME:FILE ...     # a BOOK.CFG with the sound off
#
# ph_start options: -d DIR (working directory), -x COLS, -y ROWS (default 80 x 25),
# -t TERM (default tmux-256color), -l LOCALE (LC_ALL for the program; the
# scripts themselves run in C.UTF-8), -s STTY_PREFIX: run the command as
#   sh -c 'stty -a > PREFIX.before; CMD; s=$?; stty -a > PREFIX.after; exit $s'
# so the terminal's flags before and after the program can be compared; the pane's
# exit status stays the program's. `sh` is used, not an interactive shell,
# because an interactive shell repairs the terminal after a job ends.
#
# Environment: PAGEHAVEN_BUILD (the build directory, PH_BIN is its pagehaven),
# PAGEHAVEN_SOURCE (the repository); PH_TIMEOUT (seconds, default 10) bounds
# every wait.

PH_SOURCE=${PAGEHAVEN_SOURCE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
PH_BUILD=${PAGEHAVEN_BUILD:-$PH_SOURCE/build}
PH_BIN=$PH_BUILD/pagehaven
PH_TIMEOUT=${PH_TIMEOUT:-10}
PH_SOCKET_BASE="ph-$(basename "${0%.sh}")-$$-$RANDOM"
PH_SOCKET=$PH_SOCKET_BASE
PH_STARTS=0
PH_TARGET=t
PH_WORK=$(mktemp -d "${TMPDIR:-/tmp}/ph-e2e.XXXXXX")
# Screens are compared as UTF-8 text, whatever the caller's locale.
export LC_ALL=C.UTF-8
unset LANG LANGUAGE

ph_tmux() { tmux -u -L "$PH_SOCKET" "$@"; }

ph_cleanup() {
  ph_stop
  rm -rf "$PH_WORK"
}
trap ph_cleanup EXIT

# A program under $PH_BUILD, e.g. "$(ph_program probe_console)".
ph_program() { printf '%s/%s\n' "$PH_BUILD" "$1"; }

ph_start() {
  local dir=$PWD cols=80 rows=25 term=tmux-256color stty_prefix="" locale=$LC_ALL
  local OPTIND=1 opt
  while getopts "d:x:y:t:l:s:" opt; do
    case $opt in
      d) dir=$OPTARG ;;
      l) locale=$OPTARG ;;
      x) cols=$OPTARG ;;
      y) rows=$OPTARG ;;
      t) term=$OPTARG ;;
      s) stty_prefix=$OPTARG ;;
      *) echo "ph_start: bad option" >&2; return 2 ;;
    esac
  done
  shift $((OPTIND - 1))
  [[ ${1:-} == -- ]] && shift
  local cmd
  cmd=$(printf '%q ' "$@")
  if [[ -n $stty_prefix ]]; then
    local before after
    before=$(printf '%q' "$stty_prefix.before")
    after=$(printf '%q' "$stty_prefix.after")
    cmd="stty -a > $before; $cmd; s=\$?; stty -a > $after; exit \$s"
  fi
  cmd="exec env -u LINES -u COLUMNS TERM=$(printf '%q' "$term") LC_ALL=$(printf '%q' "$locale") sh -c $(printf '%q' "$cmd")"
  ph_stop
  # A fresh server each time: a server being killed may still hold its socket.
  PH_STARTS=$((PH_STARTS + 1))
  PH_SOCKET=$PH_SOCKET_BASE-$PH_STARTS
  # remain-on-exit is set before the pane exists, so even a program that ends
  # at once leaves its pane (and exit status) to be read.
  ph_tmux -f /dev/null set-option -g remain-on-exit on \; \
    new-session -d -s "$PH_TARGET" -x "$cols" -y "$rows" -c "$dir" "$cmd"
}

# Ends the server (and the program in it); ph_start calls it first.
ph_stop() { ph_tmux kill-server >/dev/null 2>&1 || true; }

# tmux key names or several literal words, as send-keys takes them.
ph_keys() { ph_tmux send-keys -t "$PH_TARGET" "$@"; }
# Bytes as they are, no key-name lookup.
ph_text() { ph_tmux send-keys -t "$PH_TARGET" -l "$1"; }

# The pane's text; pass -e to keep colour escapes, -N for trailing blanks.
ph_capture() { ph_tmux capture-pane -p -t "$PH_TARGET" "$@"; }
# Everything the pane showed, its scrolled-off history included. Once the
# program has ended tmux moves the screen into the history, so read what a
# program printed at its end with this.
ph_capture_all() { ph_tmux capture-pane -p -S - -t "$PH_TARGET" "$@"; }

ph_format() { ph_tmux display-message -p -t "$PH_TARGET" "$1"; }
# The pane closes its terminal a moment before tmux learns the exit status,
# so a pane counts as dead once the status (or the killing signal) is known.
ph_dead() {
  local state
  state=$(ph_format '#{pane_dead}:#{pane_dead_status}#{pane_dead_signal}' 2>/dev/null)
  [[ $state == 1:?* ]] && return 0
  # tmux 3.3a now and then misses the end of a pane's process and leaves it
  # unreaped until some other child of the server ends: give it one.
  [[ $state == 1: ]] && ph_tmux run-shell true >/dev/null 2>&1
  return 1
}
# The exit status; a process killed by signal N reads as 128 + N, as in sh.
ph_exit_status() {
  local status
  status=$(ph_format '#{pane_dead_status}:#{pane_dead_signal}')
  if [[ $status == :?* ]]; then echo $((128 + ${status#:})); else echo "${status%%:*}"; fi
}

# Polls `CMD...` until it succeeds or PH_TIMEOUT seconds pass.
ph_wait_for() {
  local deadline=$((SECONDS + PH_TIMEOUT))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
ph_has_text() { ph_capture 2>/dev/null | grep -qF -- "$1"; }
ph_lacks_text() { ! ph_has_text "$1"; }
ph_wait_text() { ph_wait_for ph_has_text "$1"; }
ph_wait_gone() { ph_wait_for ph_lacks_text "$1"; }
ph_wait_dead() { ph_wait_for ph_dead; }

# True when the typing line of the prompt box that asks QUESTION holds TEXT.
ph_prompt_holds() { ph_capture | grep -A1 -F -- "$1" | sed -n 2p | grep -qF -- "║ $2 "; }
# Types TEXT into the prompt that asks QUESTION a character at a time, each
# once the one before is shown: a key that comes while the program is still
# busy with the last one counts as typed ahead and is dropped.
ph_type_into_prompt() {
  local question=$1 text=$2 i
  for ((i = 0; i < ${#text}; i++)); do
    ph_text "${text:i:1}"
    ph_wait_for ph_prompt_holds "$question" "${text:0:i+1}" || return 1
  done
}

# Row N (1-based) of the pane.
ph_row() { ph_capture | sed -n "${1}p"; }

ph_resize() { ph_tmux resize-window -t "$PH_TARGET" -x "$1" -y "$2"; }

# Mouse reports in the X10 encoding (ESC [ M b x y, each byte 32 + value,
# 1-based cell), the encoding the program asks for under TERM=tmux-256color. Columns and
# rows up to 95 only.
ph_x10_byte() { printf "\\x$(printf %x $((32 + $1)))"; }
ph_x10() { ph_text $'\e[M'"$(ph_x10_byte "$1")$(ph_x10_byte "$2")$(ph_x10_byte "$3")"; }
ph_mouse_move() { ph_x10 35 "$1" "$2"; }
# Motion with the left button held.
ph_mouse_drag() { ph_x10 32 "$1" "$2"; }
ph_mouse_press() {
  case $1 in
    left) ph_x10 0 "$2" "$3" ;;
    right) ph_x10 2 "$2" "$3" ;;
    *) echo "ph_mouse_press: left or right" >&2; return 2 ;;
  esac
}
ph_mouse_release() { ph_x10 3 "$1" "$2"; }

# The probe program (probe_console) of the terminal tests shows its process
# id on row 1 and logs what it reads as numbered lines "#N what".
PH_PROBE=$PH_BUILD/probe_console
ph_probe_pid() { ph_row 1 | sed -n 's/^probe pid \([0-9]*\).*/\1/p'; }
# Waits for log line N and prints what it says.
ph_probe_event() {
  ph_wait_for ph_has_text "#$1 " || return 1
  ph_capture | sed -n "s/^#$1 //p" | tail -n 1
}

# Ends the test: a failure shows the pane and the reason.
ph_fail() {
  echo "FAIL: $*" >&2
  if ph_tmux has-session 2>/dev/null; then
    echo "--- pane ---" >&2
    ph_capture >&2 || true
    echo "------------" >&2
  fi
  exit 1
}
ph_pass() {
  echo "PASS: $(basename "$0")"
  exit 0
}

# A BOOK.CFG in DIR with the title line TITLE, the sound off (the cues take
# time) and one chapter per NAME:FILE.
ph_silent_book() {
  local dir=$1 title=$2 entry i
  shift 2
  mkdir -p "$dir"
  local names=() files=()
  for entry in "$@"; do
    names+=("${entry%%:*}")
    files+=("${entry#*:}")
  done
  {
    printf '%s\r\n\r\n\r\nno sound\r\n\r\n' "$title"
    for ((i = 0; i < 45; i++)); do printf '%s\r\n' "${names[i]:-}"; done
    for entry in "${files[@]}"; do printf '%s\r\n' "$entry"; done
  } >"$dir/BOOK.CFG"
}
