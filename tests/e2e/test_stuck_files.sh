#!/usr/bin/env bash
# Files that could freeze the reader: a BOOK.CFG that is /dev/zero or a FIFO
# nobody writes to, a 40 GiB chapter without a line end, a chapter replaced
# by a FIFO or by /dev/zero while it is shown, a chapter cut while it is
# shown. Each case is run twice through the real binary: once to check what
# it shows and that SIGTERM in the middle of it ends the program within 1 s
# with "^C" and exit status 255 and the terminal's flags as before, once to
# check that closing its pane leaves no process behind.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/stuck_helpers.sh"

WRITER=""  # a FIFO's writer that never writes, held by this script
hold_writer() { exec {WRITER}<>"$1"; }
drop_writer() {
  [[ -n $WRITER ]] && exec {WRITER}>&-
  WRITER=""
}

expect_runtime_error() {
  local name=$1 number=$2
  ph_wait_exit || ph_fail "$name: still running"
  [[ $PH_STATUS == $((10#$number)) ]] || ph_fail "$name: exit status $PH_STATUS, not $((10#$number))"
  ph_wait_for eval 'ph_capture_all | grep -qx "Runtime error $number at 0000:0000\."' ||
    ph_fail "$name: no 'Runtime error $number' report"
}

# ---- the cases: make_NAME DIR writes the book, enter_NAME DIR reaches the
# state and checks the screen; "live" cases are still running then.

make_config_zero() {
  mkdir -p "$1"
  ln -s /dev/zero "$1/BOOK.CFG"
}
enter_config_zero() {
  expect_runtime_error config_zero 022
  [[ -z ${1:-} ]] || stuck_terminal_restored config_zero
}

make_config_fifo() {
  mkdir -p "$1"
  mkfifo "$1/BOOK.CFG"
  hold_writer "$1/BOOK.CFG"
}
enter_config_fifo() {
  expect_runtime_error config_fifo 022
  [[ -z ${1:-} ]] || stuck_terminal_restored config_fifo
}

make_huge_line() {
  stuck_book "$1" "Forty gigabytes:huge.txt"
  truncate -s 40G "$1/huge.txt"
}
enter_huge_line() {
  stuck_open_first_chapter "Loading file, please wait one moment"
  ph_wait_for eval '[[ $(ps -o stat= -p "$(stuck_pid)") == R* ]]' || ph_fail "huge_line: not reading"
}

short_chapter() {
  stuck_book "$1" "Short:short.txt"
  seq -f 'short line %g' 30 | sed 's/$/\r/' >"$1/short.txt"
}
# Home reads the chapter again from its start: it is no file any more, so its
# text ends there and the page is blank, the key hint back.
home_on_replaced_chapter() {
  local name=$1 dir=$2
  ph_keys Home
  ph_wait_gone "short line" || ph_fail "$name: the old text is still shown"
  ph_wait_text "Press [F1] for Help & Options." || ph_fail "$name: no key hint after Home"
}

make_chapter_fifo() { short_chapter "$1"; }
enter_chapter_fifo() {
  local dir=$PH_WORK/chapter_fifo
  stuck_open_first_chapter "short line 1"
  rm "$dir/short.txt"
  mkfifo "$dir/short.txt"
  hold_writer "$dir/short.txt"
  home_on_replaced_chapter chapter_fifo "$dir"
}

make_chapter_zero() { short_chapter "$1"; }
enter_chapter_zero() {
  local dir=$PH_WORK/chapter_zero
  stuck_open_first_chapter "short line 1"
  rm "$dir/short.txt"
  ln -s /dev/zero "$dir/short.txt"
  home_on_replaced_chapter chapter_zero "$dir"
}

CUT_LINE='line %04g of the chapter that is cut'
make_chapter_cut() {
  stuck_book "$1" "Cut:cut.txt"
  seq -f "$CUT_LINE" 3000 | sed 's/$/\r/' >"$1/cut.txt"
}
enter_chapter_cut() {
  local dir=$PH_WORK/chapter_cut k
  stuck_open_first_chapter "line 0001"
  # A refill drops keys typed while it reads: each page waits for the last.
  for k in $(seq 17); do
    ph_keys NPage
    ph_wait_for eval 'ph_row 24 | grep -q "^line $(printf %04d $((24 + 23 * k))) "' ||
      ph_fail "chapter_cut: Page Down $k: wrong page"
  done
  truncate -s 20000 "$dir/cut.txt"
  local length=$(($(printf "$CUT_LINE" 1 | wc -c) + 2))
  local whole=$((20000 / length))
  ph_keys End
  ph_wait_for eval 'ph_row 23 | grep -q "^line $(printf %04d $whole) "' ||
    ph_fail "chapter_cut: End does not show the last whole line, $whole"
  ph_row 24 | grep -q "^line $(printf %04d $((whole + 1)))" || ph_fail "chapter_cut: the cut last line is not at the bottom"
  local row
  for row in $(seq 24); do
    [[ -n $(ph_row "$row" | tr -d ' ') ]] || ph_fail "chapter_cut: row $row is blank"
  done
}

# Printing to a spooler that takes the connection and never answers: the
# wait on it (up to about 4 s) answers a break too.
SILENT_PID=""
start_silent_spooler() {
  [[ -n $SILENT_PID ]] && return
  perl -MIO::Socket::UNIX -e '
    my $s = IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 5) or die "listen: $!";
    my @held; while (my $c = $s->accept) { push @held, $c }' "$PH_WORK/silent.sock" &
  SILENT_PID=$!
  ph_wait_for test -S "$PH_WORK/silent.sock" || ph_fail "the silent spooler did not start"
  export CUPS_SERVER=$PH_WORK/silent.sock HOME=$PH_WORK
  unset PRINTER LPDEST
}
stop_silent_spooler() { [[ -n $SILENT_PID ]] && kill "$SILENT_PID" 2>/dev/null && wait "$SILENT_PID" 2>/dev/null; }
trap 'stop_silent_spooler; ph_cleanup' EXIT

make_print_silent() {
  short_chapter "$1"
  start_silent_spooler
}
enter_print_silent() {
  stuck_open_first_chapter "short line 1"
  ph_keys p
  ph_wait_text "Do you want a paper copy?" || ph_fail "print_silent: no print question"
  ph_keys y
  sleep 0.5  # well inside the wait on the spooler; the screen is not redrawn meanwhile
  ph_lacks_text "Printing failed" || ph_fail "print_silent: the spooler wait ended early"
}

# name | live (still running once in its state)
cases=(
  "config_zero|"
  "config_fifo|"
  "huge_line|live"
  "chapter_fifo|live"
  "chapter_zero|live"
  "chapter_cut|live"
  "print_silent|live"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name live <<<"$entry"
  dir=$PH_WORK/$name

  rm -rf "$dir" "$PH_WORK"/stty.*
  "make_$name" "$dir"
  ph_run_book "$dir" -s "$PH_WORK/stty"
  "enter_$name" check_terminal
  [[ -n $live ]] && stuck_sigterm_ends "$name"
  drop_writer

  rm -rf "$dir"
  "make_$name" "$dir"
  ph_run_book "$dir"
  [[ -n $live ]] && "enter_$name"
  stuck_pane_close_ends "$name"
  drop_writer
done
ph_pass
