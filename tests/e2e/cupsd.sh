# A private CUPS scheduler for tests, with one raw queue that captures jobs.
#
# Source this file from a bash test script, then:
#
#   cupsd_start              Starts cupsd in a fresh short temporary directory
#                            and makes a raw queue "book" the default
#                            destination. Exports CUPS_SERVER (the scheduler's
#                            socket), CUPS_SERVERROOT and HOME (both inside the
#                            directory) and unsets PRINTER and LPDEST, so that
#                            programs started afterwards print to the queue
#                            and to nothing else. Sets CUPSD_DIR, CUPSD_PID and
#                            CUPSD_OUT. Returns non-zero (with cupsd's log on
#                            standard error) when the scheduler does not come up.
#   cupsd_stop               Stops the scheduler by its PID and removes the
#                            directory. Safe to call twice, or without a start:
#                            meant for an EXIT trap.
#   cupsd_wait_jobs N [S]    Waits up to S seconds (default 10) until N jobs
#                            have landed in CUPSD_OUT; non-zero (with the log
#                            on standard error) otherwise.
#   cupsd_job N              Prints the path of the Nth finished job's file
#                            (jobs are numbered from 1 in the order cupsd
#                            gave them ids).
#   cupsd_log                Prints cupsd's error_log to standard error.
#
# Each finished job lands in CUPSD_OUT as job-ID, written under a temporary
# name and renamed when complete, so a file that exists holds the whole job.
# Needs cupsd and the CUPS command-line clients (lpadmin, lpstat), run as
# root: the capture backend must belong to root for cupsd to run it.

CUPSD_DIR=""
CUPSD_PID=""
CUPSD_OUT=""

_cupsd_write_config() {
  local d=$1
  cat >"$d/etc/cupsd.conf" <<EOF
LogLevel info
Listen $d/cups.sock
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow localhost
</Location>
EOF
  cat >"$d/etc/cups-files.conf" <<EOF
ServerRoot $d/etc
ServerBin $d/bin
RequestRoot $d/spool
TempDir $d/tmp
CacheDir $d/cache
StateDir $d/state
Printcap $d/printcap
AccessLog $d/log/access_log
ErrorLog $d/log/error_log
PageLog $d/log/page_log
EOF
}

# The backend "capture": with no arguments it describes itself; otherwise it
# copies the job (its 6th argument, or standard input) into the directory
# named by its device URI, capture:DIR.
_cupsd_write_backend() {
  local file=$1/bin/backend/capture
  cat >"$file" <<'EOF'
#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct capture "Unknown" "Capture jobs to files"'
  exit 0
fi
dir=${DEVICE_URI#capture:}
tmp="$dir/.job-$1.part"
if [ -n "$6" ]; then cat -- "$6" >"$tmp" || exit 1; else cat >"$tmp" || exit 1; fi
mv -- "$tmp" "$dir/job-$1" || exit 1
EOF
  chmod 0700 "$file"
}

_cupsd_running() {
  lpstat -r 2>/dev/null | grep -q "is running"
}

cupsd_log() {
  if [[ -n "$CUPSD_DIR" && -f "$CUPSD_DIR/log/error_log" ]]; then
    echo "---- cupsd error_log ----" >&2
    cat "$CUPSD_DIR/log/error_log" >&2
  fi
  if [[ -n "$CUPSD_DIR" && -s "$CUPSD_DIR/log/cupsd.out" ]]; then
    echo "---- cupsd output ----" >&2
    cat "$CUPSD_DIR/log/cupsd.out" >&2
  fi
}

cupsd_start() {
  local d
  if [[ $(id -u) -ne 0 ]]; then  # ctest counts exit code 77 as skipped
    echo "SKIP: a private cupsd with a capture backend needs root"
    exit 77
  fi
  d=$(mktemp -d /tmp/phcups.XXXXXX) || return 1
  CUPSD_DIR=$d
  CUPSD_OUT=$d/out
  mkdir -p "$d"/{etc/ppd,etc/ssl,bin/backend,spool,tmp,cache,state,log,home,out}
  ln -s /usr/lib/cups/daemon "$d/bin/daemon"
  _cupsd_write_config "$d"
  _cupsd_write_backend "$d"

  export CUPS_SERVER=$d/cups.sock CUPS_SERVERROOT=$d/etc HOME=$d/home
  unset PRINTER LPDEST

  cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" >"$d/log/cupsd.out" 2>&1 &
  CUPSD_PID=$!

  local tries=0
  until _cupsd_running; do
    if ! kill -0 "$CUPSD_PID" 2>/dev/null || ((++tries > 100)); then
      echo "cupsd_start: the scheduler did not come up" >&2
      cupsd_log
      return 1
    fi
    sleep 0.1
  done
  if ! lpadmin -p book -E -v "capture:$CUPSD_OUT" >>"$d/log/cupsd.out" 2>&1 ||
     ! lpadmin -d book >>"$d/log/cupsd.out" 2>&1; then
    echo "cupsd_start: could not set up the queue" >&2
    cupsd_log
    return 1
  fi
}

cupsd_stop() {
  if [[ -n "$CUPSD_PID" ]]; then
    kill -TERM "$CUPSD_PID" 2>/dev/null
    kill -CONT "$CUPSD_PID" 2>/dev/null  # in case a test stopped it
    local tries=0
    while kill -0 "$CUPSD_PID" 2>/dev/null && ((++tries <= 50)); do sleep 0.1; done
    kill -KILL "$CUPSD_PID" 2>/dev/null
    wait "$CUPSD_PID" 2>/dev/null
    CUPSD_PID=""
  fi
  if [[ -n "$CUPSD_DIR" ]]; then
    rm -rf -- "$CUPSD_DIR"
    CUPSD_DIR=""
    CUPSD_OUT=""
  fi
  return 0
}

_cupsd_jobs_landed() {
  find "$CUPSD_OUT" -maxdepth 1 -name 'job-*' | wc -l
}

cupsd_wait_jobs() {
  local want=$1 seconds=${2:-10}
  local tries=0
  while (($(_cupsd_jobs_landed) < want)); do
    if ((++tries > seconds * 10)); then
      echo "cupsd_wait_jobs: $(_cupsd_jobs_landed) of $want jobs landed in ${seconds}s" >&2
      cupsd_log
      return 1
    fi
    sleep 0.1
  done
}

cupsd_job() {
  find "$CUPSD_OUT" -maxdepth 1 -name 'job-*' -printf '%f\n' | sort -t- -k2 -n | sed -n "${1}p" |
    sed "s|^|$CUPSD_OUT/|"
}
