#!/usr/bin/env bash
# A single text file of 1 GiB in PageHaven and in less, side by side, in a
# private tmux server at 80 x 25: the time from start to the first screen,
# from End (less: G) to the last line on the screen, and of a search for a
# word the text lacks until its "not found" message. The first screen and
# End are the best of three runs, the search (slow in both) is one; the screen is polled every few milliseconds, the same way for
# both. Goal: PageHaven's first screen in at most 2 x less's (plus the
# polling step). Usage: less_screens.sh [BUILD_DIR]; exits 1 on a miss.
set -uo pipefail
build=${1:-build}
bin=$(cd "$build" && pwd)/pagehaven
work=$(mktemp -d "${TMPDIR:-/tmp}/ph-less-bench.XXXXXX")
socket="ph-less-bench-$$"
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C.UTF-8

text=$work/text-1g.txt
seq 1 17300000 | sed 's/$/ of a gigabyte of plain text, written to be read quickly./' >"$text"
last=$(tail -n 1 "$text" | cut -c 1-30)
cat "$text" >/dev/null  # into the page cache
printf 'A single text file of %d MiB, %d lines\n' $(($(stat -c %s "$text") >> 20)) "$(wc -l <"$text")"

now() { date +%s%N; }
has() { tmux -L "$socket" capture-pane -p -t b 2>/dev/null | grep -qF -- "$1"; }
# Polls until the screen shows $1; prints the seconds since $2 (ns).
until_shown() {
  local deadline=$(($(now) + 60000000000))
  until has "$1"; do
    (($(now) < deadline)) || { echo "timeout"; return 1; }
    sleep 0.002
  done
  echo "scale=4; ($(now) - $2) / 1000000000" | bc
}
best() { printf '%s\n' "$@" | sort -n | head -n 1; }

# One run of PROGRAM: start, End and, when asked, the search. Prints the
# seconds of each ("-" for a search not asked for).
run_once() {  # run_once PROGRAM [search]
  local program=$1 end_key not_found
  if [[ $program == less ]]; then
    end_key=G not_found="Pattern not found"
  else
    end_key=End not_found="Nothing found."
  fi
  tmux -L "$socket" kill-server >/dev/null 2>&1
  local start first end i word=quixotic
  start=$(now)
  if [[ $program == less ]]; then
    tmux -L "$socket" -f /dev/null new-session -d -s b -x 80 -y 25 "exec less $text"
  else
    tmux -L "$socket" -f /dev/null new-session -d -s b -x 80 -y 25 "exec $bin $text"
  fi
  first=$(until_shown "1 of a gigabyte" "$start") || return 1
  sleep 0.3
  start=$(now)
  tmux -L "$socket" send-keys -t b "$end_key"
  end=$(until_shown "$last" "$start") || return 1
  local search=-
  if [[ $2 == search ]]; then
    sleep 0.3
    if [[ $program == less ]]; then
      tmux -L "$socket" send-keys -t b g
      sleep 0.3
      tmux -L "$socket" send-keys -t b /quixotic
      sleep 0.3
    else
      tmux -L "$socket" send-keys -t b Home
      sleep 0.3
      tmux -L "$socket" send-keys -t b s
      # The prompt takes one key per wait and drops keys typed before it.
      for ((i = 0; i < 8; i++)); do
        sleep 0.05
        tmux -L "$socket" send-keys -t b -l "${word:i:1}"
      done
      sleep 0.3
    fi
    start=$(now)
    tmux -L "$socket" send-keys -t b Enter
    search=$(until_shown "$not_found" "$start") || return 1
  fi
  echo "$first $end $search"
}

declare -A first end search
for program in less pagehaven; do
  firsts=() ends=() searches=()
  for run in search 2 3; do
    read -r f e s < <(run_once "$program" "$run") || { echo "$program: no screen"; exit 1; }
    firsts+=("$f") ends+=("$e")
    [[ $run == search ]] && searches+=("$s")
  done
  first[$program]=$(best "${firsts[@]}")
  end[$program]=$(best "${ends[@]}")
  search[$program]=$(best "${searches[@]}")
done

verdict=$(echo "${first[pagehaven]} <= 2 * ${first[less]} + 0.01" | bc)
printf '  first screen: less %.3f s   pagehaven %.3f s   (goal: at most 2 x less)   %s\n' \
  "${first[less]}" "${first[pagehaven]}" "$([[ $verdict == 1 ]] && echo PASS || echo FAIL)"
printf '  End: less (G) %.3f s   pagehaven %.3f s   (shown; the goal against wc -l is in plain_text_bench)\n' \
  "${end[less]}" "${end[pagehaven]}"
printf '  search for an absent word: less %.3f s   pagehaven %.3f s   (shown, no goal)\n' \
  "${search[less]}" "${search[pagehaven]}"
[[ $verdict == 1 ]] && echo "all goals met" || { echo "some goals missed"; exit 1; }
