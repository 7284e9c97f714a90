#!/usr/bin/env bash
# A reading history that cannot be used never stops the reader: random
# bytes, a file cut short, a newer format, a directory in its place, no
# permission, a full disk and a read-only one. Each time the book opens and
# reads as usual, exactly one line on standard error tells the problem, and
# where the file was damaged the next run replaces it and resumes there.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/resume_helpers.sh"

book=$PH_WORK/book
ph_silent_book "$book" "Bad State Book" "First:ONE.TXT" "Second:TWO.TXT"
seq 1 60 | sed 's/^/One /; s/$/\r/' >"$book/ONE.TXT"
seq 1 3000 | sed 's/^/Line /; s/$/\r/' >"$book/TWO.TXT"
history=$RP_STATE/pagehaven/history

# Reads chapter 2 to the page whose top line is Line 70 and leaves; the run
# must end well.
read_a_while() {
  rp_run /tmp "$@" "$book"
  rp_choose First Second
  rp_wait_top "Line 1"
  rp_page_down 3 "Line " 1
  rp_leave Second
  rp_wait_end 0
}

# A valid history to cut short.
read_a_while
valid=$(cat "$history")

can_mount() { unshare -rm sh -c "mount -t tmpfs tmpfs '$PH_WORK'" 2>/dev/null; }
as_nobody() {
  # Root passes every permission check: the case runs as another user then.
  if ((EUID == 0)); then
    chmod 755 "$PH_WORK"
    chown -R 65534:65534 "$RP_STATE" "$RP_HOME"
    RP_PREFIX=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
}

# name | what is told | replaced by the next run (yes/no) | set-up
cases=(
  "random bytes|damaged|yes|head -c 600 /dev/urandom >\"\$history\""
  "cut short|damaged|yes|printf '%s' \"\${valid:0:\$((\${#valid} / 2))}\" >\"\$history\""
  "a newer format|newer than this PageHaven|no|printf 'pagehaven-history 7\\nshelf\\t1\\n' >\"\$history\""
  "a directory in its place|Is a directory|no|mkdir \"\$history\""
  "no permission|Permission denied|no|printf '%s' \"\$valid\" >\"\$history\"; chmod 000 \"\$history\"; as_nobody"
  "a full disk|No space left on device|no|RP_PREFIX=(unshare -rm sh -c 'mount -t tmpfs -o size=16k tmpfs \"\$0\" && head -c 1M /dev/zero >\"\$0/fill\" 2>/dev/null; exec \"\$@\"' \"\$RP_STATE\")"
  "a read-only disk|Read-only file system|no|RP_PREFIX=(unshare -rm sh -c 'mount -t tmpfs -o ro tmpfs \"\$0\" && exec \"\$@\"' \"\$RP_STATE\")"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name told replaced setup <<<"$entry"
  if [[ $setup == *unshare* ]] && ! can_mount; then
    echo "note: $name: no mount namespace here; case left out" >&2
    continue
  fi
  rm -rf "$RP_STATE"
  mkdir -p "$RP_STATE/pagehaven"
  RP_PREFIX=()
  eval "$setup"
  read_a_while
  [[ $(wc -l <"$RP_ERR") == 1 ]] || ph_fail "$name: not one line on stderr: $(cat "$RP_ERR")"
  grep -q "^pagehaven: .*$told" "$RP_ERR" || ph_fail "$name: stderr does not say '$told': $(cat "$RP_ERR")"
  RP_PREFIX=()
  if [[ $replaced == yes ]]; then
    # The damaged file was replaced: the next run is quiet and resumes.
    rp_run /tmp -r "$book"
    rp_wait_top "Line 70"
    rp_leave Second
    rp_wait_end 0
    rp_expect_quiet "$name, the run after"
  fi
  chmod -R u+rwX "$RP_STATE" 2>/dev/null
done
ph_pass
