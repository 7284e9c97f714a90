# The command line: --help and --version (and -h, -V) answer without a
# terminal; an unknown option is named and refused with the usage line, as is
# a second book; and DIR opens the book in DIR.
source "$(dirname "$0")/lib.sh"

[[ -x $PH_BIN ]] || ph_fail "no program at $PH_BIN"
usage="usage: pagehaven [-r] [--no-history] [DIR | ARCHIVE | BOOK.epub | FILE...] | --history | --make-book DIR [OPTION]... FILE... | --check [DIR] | --export-html OUT [BOOK] | --export-epub OUT.epub [BOOK] | --help | --version"

# Runs the program without a terminal; sets out, err and status.
run_plain() {
  "$PH_BIN" "$@" </dev/null >"$PH_WORK/out" 2>"$PH_WORK/err"
  status=$?
  out=$(cat "$PH_WORK/out")
  err=$(cat "$PH_WORK/err")
}

for option in --help -h; do
  run_plain "$option"
  [[ $status == 0 && -z $err ]] || ph_fail "$option: status $status, stderr '$err'"
  grep -qxF "$usage" <<<"$out" || ph_fail "$option does not show the usage: $out"
done
for option in --version -V; do
  run_plain "$option"
  [[ $status == 0 && -z $err ]] || ph_fail "$option: status $status, stderr '$err'"
  [[ $out =~ ^pagehaven\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || ph_fail "$option: '$out'"
done
run_plain "$PH_WORK" --help
[[ $status == 0 && $out == *"$usage"* ]] || ph_fail "--help after DIR: status $status"

# Each refusal: the arguments, then the first line on standard error; the
# usage line follows it, nothing goes to standard output, and the exit code
# is 2. The terminal is never touched.
refusals=(
  "--bogus|pagehaven: unknown option '--bogus'"
  "-x|pagehaven: unknown option '-x'"
  "-hV|pagehaven: unknown option '-hV'"
  "--help=me|pagehaven: unknown option '--help=me'"
  "-|pagehaven: unknown option '-'"
  "|pagehaven: an empty argument names no book"
  "$PH_WORK --bogus|pagehaven: unknown option '--bogus'"
  "$(printf 'x %.0s' $(seq 46))|pagehaven: 46 files given, but a book holds at most 45 chapters"
)
for refusal in "${refusals[@]}"; do
  IFS=' ' read -r -a arguments <<<"${refusal%%|*}"
  ((${#arguments[@]})) || arguments=("")
  run_plain "${arguments[@]}"
  [[ $status == 2 && $err == "${refusal#*|}"$'\n'"$usage" && -z $out ]] ||
    ph_fail "'${refusal%%|*}': status $status, stdout '$out', stderr '$err'"
done
# Several FILEs are one book: each must be there.
run_plain "$PH_WORK/one" "$PH_WORK/two"
[[ $status == 1 && $err == "pagehaven: $PH_WORK/one: No such file or directory" ]] ||
  ph_fail "missing FILEs: status $status, stderr '$err'"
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
