# The command line: --help and --version answer without a terminal, any
# other option is refused with the usage line, and DIR opens the book in DIR.
source "$(dirname "$0")/lib.sh"

[[ -x $PH_BIN ]] || ph_fail "no program at $PH_BIN"
usage="usage: pagehaven [DIR | ARCHIVE | FILE] | --help | --version"

# Runs the program without a terminal; sets out, err and status.
run_plain() {
  "$PH_BIN" "$@" </dev/null >"$PH_WORK/out" 2>"$PH_WORK/err"
  status=$?
  out=$(cat "$PH_WORK/out")
  err=$(cat "$PH_WORK/err")
}

run_plain --help
[[ $status == 0 && -z $err ]] || ph_fail "--help: status $status, stderr '$err'"
grep -qxF "$usage" <<<"$out" || ph_fail "--help does not show the usage: $out"
run_plain --version
[[ $status == 0 && -z $err ]] || ph_fail "--version: status $status, stderr '$err'"
[[ $out =~ ^pagehaven\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || ph_fail "--version: '$out'"

bad_arguments=("-x" "--bogus" "-" "")
for argument in "${bad_arguments[@]}"; do
  run_plain "$argument"
  [[ $status == 2 && $err == "$usage" && -z $out ]] || ph_fail "'$argument': status $status, stderr '$err'"
done
run_plain one two
[[ $status == 2 && $err == "$usage" && -z $out ]] || ph_fail "two arguments: status $status, stderr '$err'"
run_plain "$PH_WORK/no-such-book"
[[ $status == 1 && $err == "pagehaven: $PH_WORK/no-such-book: No such file or directory" ]] ||
  ph_fail "missing DIR: status $status, stderr '$err'"

# A small book in a directory of its own, opened from elsewhere.
book=$PH_WORK/book
mkdir -p "$book"
{
  printf '%s\r\n' "Command Line Book" "opened by its directory" "" "no sound" ""
  printf '%s\r\n' "The only chapter"
  for _ in $(seq 44); do printf '\r\n'; done
  printf '%s\r\n' "ONLY.TXT"
} >"$book/BOOK.CFG"
printf 'The text of the only chapter.\r\n' >"$book/ONLY.TXT"

ph_start -d / -s "$PH_WORK/tty" -- "$PH_BIN" "$book"
ph_wait_text "Command Line Book" || ph_fail "book in DIR not opened"
ph_wait_text "QUIT" || ph_fail "no chapter menu"
ph_keys Enter
ph_wait_text "The text of the only chapter." || ph_fail "chapter not opened from DIR"
ph_keys Escape
ph_wait_text "QUIT" || ph_fail "not back in the menu"
ph_keys Escape
ph_wait_dead || ph_fail "the program did not end"
[[ $(ph_exit_status) == 0 ]] || ph_fail "exit status $(ph_exit_status)"
diff "$PH_WORK/tty.before" "$PH_WORK/tty.after" >&2 || ph_fail "terminal flags changed"

ph_pass
