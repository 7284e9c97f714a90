#!/usr/bin/env bash
# A long random-key soak of the real binary, built with AddressSanitizer and
# UndefinedBehaviorSanitizer, in a private tmux at 80 x 25, over a book whose
# chapters have 0, 1, 399, 400, 401 and 5000 lines (the window's edges).
# Keys, mouse reports and pauses are drawn from a seeded generator; the
# program is started again whenever it ends. Every few seconds the pane is
# looked at: a screen that stays the same while the program burns the CPU
# is a hang. Reports keys sent, runs, hangs and sanitizer findings, and
# exits non-zero on any hang or finding.
#
#   scripts/soak.sh [-m MINUTES] [-s SEED] [-b ASAN_BUILD_DIR]
set -uo pipefail

minutes=10
seed=$(date +%s)
build=build-asan
while getopts "m:s:b:" opt; do
  case $opt in
    m) minutes=$OPTARG ;;
    s) seed=$OPTARG ;;
    b) build=$OPTARG ;;
    *) echo "usage: $0 [-m MINUTES] [-s SEED] [-b ASAN_BUILD_DIR]" >&2; exit 2 ;;
  esac
done
bin=$(cd "$build" && pwd)/pagehaven
[[ -x $bin ]] || { echo "soak: no $bin (make soak builds it)" >&2; exit 2; }

work=$(mktemp -d /tmp/ph-soak.XXXXXX)
socket=ph-soak-$$
tmuxc() { tmux -u -L "$socket" "$@"; }
cleanup() {
  tmuxc kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# ---- the book
book=$work/book
mkdir -p "$book"
chapters=("Empty:c0.txt:0" "One line:c1.txt:1" "399 lines:c399.txt:399" "400 lines:c400.txt:400"
  "401 lines:c401.txt:401" "5000 lines:c5000.txt:5000")
{
  printf 'Soak test\r\nrandom keys\r\n\r\n\r\ncenter\r\n'
  for ((i = 0; i < 45; i++)); do
    entry=${chapters[i]:-}
    printf '%s\r\n' "${entry%%:*}"
  done
  for entry in "${chapters[@]}"; do
    rest=${entry#*:}
    printf '%s\r\n' "${rest%%:*}"
  done
} >"$book/BOOK.CFG"
for entry in "${chapters[@]}"; do
  rest=${entry#*:}
  file=${rest%%:*}
  lines=${rest#*:}
  : >"$book/$file"
  ((lines > 0)) && seq -f "line %g of the chapter, with some words to search for" "$lines" |
    sed 's/$/\r/' >"$book/$file"
done

# ---- the program
logs=$work/logs
mkdir -p "$logs"
export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1"
export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1"
export CUPS_SERVER=$work/no-spooler.sock HOME=$work
unset PRINTER LPDEST LINES COLUMNS

runs=0
start_program() {
  tmuxc kill-server >/dev/null 2>&1
  tmuxc -f /dev/null new-session -d -s soak -x 80 -y 25 -c "$book" \
    "exec env TERM=tmux-256color LC_ALL=C.UTF-8 $(printf '%q' "$bin")"
  runs=$((runs + 1))
}
pane_pid() { tmuxc display-message -p -t soak '#{pane_pid}' 2>/dev/null; }
alive() { local pid; pid=$(pane_pid) && [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# ---- the input
RANDOM=$seed
tmux_keys=(Up Down Left Right NPage PPage Home End Enter Escape BSpace Space Tab IC DC
  F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 C-e C-x C-r C-c C-k C-q C-f M-n M-q)
letters=(a b c g h i j o p q r s t u v w x y z 1 2 3 5 9 '~' '.' ',')
x10() { printf '\e[M%b%b%b' "\\x$(printf %x $((32 + $1)))" "\\x$(printf %x $((32 + $2)))" "\\x$(printf %x $((32 + $3)))"; }
keys_sent=0
send_random_input() {
  local pick=$((RANDOM % 100)) col=$((1 + RANDOM % 80)) row=$((1 + RANDOM % 25))
  if ((pick < 55)); then
    tmuxc send-keys -t soak "${tmux_keys[RANDOM % ${#tmux_keys[@]}]}" 2>/dev/null
  elif ((pick < 85)); then
    tmuxc send-keys -t soak -l "${letters[RANDOM % ${#letters[@]}]}" 2>/dev/null
  elif ((pick < 95)); then
    tmuxc send-keys -t soak -l "$(x10 35 "$col" "$row")" 2>/dev/null      # motion
  elif ((pick < 98)); then
    tmuxc send-keys -t soak -l "$(x10 $((RANDOM % 2 * 2)) "$col" "$row")" 2>/dev/null  # press
  else
    tmuxc send-keys -t soak -l "$(x10 3 "$col" "$row")" 2>/dev/null       # release
  fi
  keys_sent=$((keys_sent + 1))
}

# ---- the watch
hangs=0
last_screen=""
same_since=$SECONDS
last_ticks=0
last_check=$SECONDS
hz=$(getconf CLK_TCK)
check_hang() {
  local pid screen ticks busy
  pid=$(pane_pid) || return
  screen=$(tmuxc capture-pane -p -t soak 2>/dev/null | md5sum)
  [[ $screen != "$last_screen" ]] && same_since=$SECONDS
  last_screen=$screen
  ticks=$(cpu_ticks "$pid")
  # CPU share since the last check, in percent.
  busy=$(((ticks - last_ticks) * 100 / hz / (SECONDS - last_check > 0 ? SECONDS - last_check : 1)))
  last_ticks=$ticks
  last_check=$SECONDS
  if ((SECONDS - same_since >= 5 && busy >= 80)); then
    hangs=$((hangs + 1))
    echo "soak: hang at key $keys_sent (seed $seed): screen unchanged for $((SECONDS - same_since)) s at ${busy}% CPU" >&2
    tmuxc capture-pane -p -t soak >&2
    kill -KILL "$pid" 2>/dev/null
    start_program
    same_since=$SECONDS
  fi
}

echo "soak: $minutes min, seed $seed, binary $bin"
start_program
deadline=$((SECONDS + minutes * 60))
while ((SECONDS < deadline)); do
  if ! alive; then
    start_program
    last_ticks=0
    sleep 0.3
  fi
  for ((burst = 1 + RANDOM % 5; burst > 0; burst--)); do send_random_input; done
  sleep "0.0$((RANDOM % 6))"
  ((SECONDS - last_check >= 2)) && check_hang
done
# The pane closed: the program must end by itself (its leak check runs then).
last_pid=$(pane_pid)
tmuxc kill-server >/dev/null 2>&1
for ((i = 0; i < 30; i++)); do
  [[ -z $last_pid ]] || ! kill -0 "$last_pid" 2>/dev/null && break
  sleep 0.1
done
if [[ -n $last_pid ]] && kill -0 "$last_pid" 2>/dev/null; then
  hangs=$((hangs + 1))
  echo "soak: the program outlived its closed pane" >&2
  kill -KILL "$last_pid" 2>/dev/null
fi
sleep 1

findings=$(cat "$logs"/asan.* "$logs"/ubsan.* 2>/dev/null | grep -c "ERROR: \|runtime error:")
echo "soak: keys sent $keys_sent, runs $runs, hangs $hangs, sanitizer findings $findings (seed $seed)"
if ((findings > 0)); then
  cat "$logs"/asan.* "$logs"/ubsan.* 2>/dev/null | head -n 80 >&2
fi
((hangs == 0 && findings == 0))
