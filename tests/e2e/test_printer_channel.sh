#!/usr/bin/env bash
# The CUPS printer channel against a private scheduler: the bytes of a job
# arrive unchanged, and every failure is reported quickly with a reason.
set -uo pipefail

# shellcheck source=tests/e2e/cupsd.sh
source "$PAGEHAVEN_SOURCE/tests/e2e/cupsd.sh"
PROBE=$PAGEHAVEN_BUILD/probe_print

WORK=$(mktemp -d /tmp/phprint.XXXXXX)
SILENT_PID=""
held_pid=""
cleanup() {
  local pid
  for pid in "$SILENT_PID" "$held_pid"; do
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  cupsd_stop
  rm -rf -- "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the probe on a file; sets OUT (its standard output), ERR (its standard
# error), STATUS and MS (wall-clock milliseconds).
probe() {
  local start end
  start=$(date +%s%N)
  OUT=$(timeout 30 "$PROBE" "$1" 2>"$WORK/stderr")
  STATUS=$?
  end=$(date +%s%N)
  MS=$(((end - start) / 1000000))
  ERR=$(cat "$WORK/stderr")
}

# A failed job: exit 1, a reason naming the failing step, nothing on standard
# error, within `limit_ms`.
expect_failure() {
  local name=$1 step=$2 pattern=$3 limit_ms=$4
  probe "$WORK/short.bin"
  [[ $STATUS -eq 1 ]] || fail "$name: exit status $STATUS, output '$OUT'"
  [[ "$OUT" =~ ^"failed at $step: ".*$pattern ]] || fail "$name: output '$OUT' does not match 'failed at $step: ...$pattern'"
  [[ -z "$ERR" ]] || fail "$name: wrote to standard error: $ERR"
  ((MS <= limit_ms)) || fail "$name: took $MS ms, more than $limit_ms"
}

printf 'tab\there\r\nform\ffeed\r\nctrl-z \x1a nul \x00 esc \x1b end\r\n\r\nno line end' >"$WORK/controls.bin"
for ((i = 1; i <= 1000; i++)); do printf 'Line %d of a long chapter\r\n' "$i"; done >"$WORK/long.bin"
printf 'one line\r\n' >"$WORK/short.bin"

cupsd_start || exit 1

# Jobs arrive byte for byte, in order.
expected=()
for f in controls long; do
  probe "$WORK/$f.bin"
  size=$(stat -c %s "$WORK/$f.bin")
  [[ $STATUS -eq 0 && "$OUT" == "printed $size bytes" ]] || fail "$f: status $STATUS, output '$OUT'"
  [[ -z "$ERR" ]] || fail "$f: wrote to standard error: $ERR"
  expected+=("$f")
done
if cupsd_wait_jobs ${#expected[@]} 10; then
  for i in "${!expected[@]}"; do
    job=$(cupsd_job $((i + 1)))
    cmp "$WORK/${expected[$i]}.bin" "$job" >/dev/null || fail "${expected[$i]}: job $((i + 1)) differs from what was sent"
  done
else
  fail "the jobs did not land"
fi

# A queue that refuses jobs.
cupsreject book
expect_failure "rejecting queue" begin "not accepting jobs" 3000
cupsaccept book

# The default destination named by the environment does not exist.
PRINTER=nosuchqueue expect_failure "missing default" begin "." 3000

# No scheduler behind the socket.
CUPS_SERVER=$WORK/missing.sock expect_failure "no spooler" begin "cannot reach the print spooler" 3000

# A scheduler that takes the connection and never answers.
perl -MIO::Socket::UNIX -e '
  my $s = IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 5) or die "listen: $!";
  my @held; while (my $c = $s->accept) { push @held, $c }' "$WORK/silent.sock" &
SILENT_PID=$!
for ((i = 0; i < 50; i++)); do [[ -S "$WORK/silent.sock" ]] && break; sleep 0.1; done
CUPS_SERVER=$WORK/silent.sock expect_failure "silent spooler" begin "." 8000

# A scheduler that stalls in the middle of a job: the job fails in bounded
# time. The stalled spooler cannot cancel it, and must not print the part it
# got once it wakes up; the same channel cancels it at its next job.
coproc HELD { exec "$PROBE" --hold "$WORK/long.bin" "$WORK/short.bin" 2>"$WORK/stderr"; }
# shellcheck disable=SC2153  # HELD_PID is set by coproc
held_pid=$HELD_PID
if read -r -t 5 line <&"${HELD[0]}" && [[ "$line" == begun ]]; then
  kill -STOP "$CUPSD_PID"
  start=$(date +%s%N)
  echo go >&"${HELD[1]}"
  read -r -t 30 OUT <&"${HELD[0]}"
  MS=$((($(date +%s%N) - start) / 1000000))
  kill -CONT "$CUPSD_PID"
  [[ "$OUT" =~ ^"failed at "(write|end)": the print spooler did not answer" ]] || fail "stalled spooler: output '$OUT'"
  ((MS <= 8000)) || fail "stalled spooler: took $MS ms"
  read -r -t 10 line <&"${HELD[0]}"  # "next"
  sleep 1
  landed=$(find "$CUPSD_OUT" -name 'job-*' | wc -l)
  ((landed == 2)) || fail "stalled spooler: part of the failed job was printed"
  echo go >&"${HELD[1]}"
  read -r -t 10 OUT <&"${HELD[0]}"
  [[ "$OUT" == "printed $(stat -c %s "$WORK/short.bin") bytes" ]] || fail "after the stall: output '$OUT'"
else
  fail "stalled spooler: the job did not begin: '${line-}'"
fi
wait "$held_pid" 2>/dev/null
held_pid=""
[[ ! -s "$WORK/stderr" ]] || fail "stalled spooler: wrote to standard error: $(cat "$WORK/stderr")"
if cupsd_wait_jobs 3 10; then
  cmp "$WORK/short.bin" "$(cupsd_job 3)" >/dev/null || fail "after the stall: the job landed differs"
fi

# Nothing is left behind in the queue by the failures, and nothing else was
# printed.
left=$(lpstat -o book 2>&1)
[[ -z "$left" ]] || fail "jobs left in the queue: $left"
landed=$(find "$CUPSD_OUT" -name 'job-*' | wc -l)
((landed == 3)) || fail "$landed jobs were printed, not 3"

if ((failures > 0)); then
  cupsd_log
  exit 1
fi
echo "printer channel: all checks passed"
