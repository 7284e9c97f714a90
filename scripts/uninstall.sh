#!/usr/bin/env bash
# Removes what scripts/install.sh installed from this build: the files it
# recorded, then the directories it created, where they are empty now.
#   scripts/uninstall.sh BUILD
set -euo pipefail
record=${PAGEHAVEN_INSTALL_RECORD:-$1/install-record.txt}
if [[ ! -f $record ]]; then
  echo "uninstall: nothing is recorded as installed from $1" >&2
  exit 1
fi
while read -r kind path; do
  if [[ $kind == file ]]; then rm -f -- "$path" && echo "-- Removed: $path"; fi
done <"$record"
# Deepest first; a directory that holds something else stays.
grep '^dir ' "$record" | cut -d' ' -f2- | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2- |
  while read -r dir; do
    if [[ -d $dir ]]; then rmdir --ignore-fail-on-non-empty -- "$dir"; fi
  done
rm -f -- "$record"
