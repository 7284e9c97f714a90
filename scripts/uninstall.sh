#!/usr/bin/env bash
# Removes what scripts/install.sh installed under DESTDIR/PREFIX: the files
# it recorded, the record itself, then the directories it created, where
# they are empty now. The record lives under PREFIX/share/pagehaven (or
# $PAGEHAVEN_INSTALL_RECORD); BUILD/install-record.txt, where older installs
# kept it, is read when that is all there is.
#   scripts/uninstall.sh PREFIX [DESTDIR] [BUILD]
set -euo pipefail
prefix=$1
destdir=${2:-}
build=${3:-}
record=${PAGEHAVEN_INSTALL_RECORD:-$destdir$prefix/share/pagehaven/install-record.txt}
if [[ ! -f $record && -n $build && -z ${PAGEHAVEN_INSTALL_RECORD:-} && -f $build/install-record.txt ]]; then
  record=$build/install-record.txt
fi
if [[ ! -f $record ]]; then
  echo "uninstall: nothing is recorded as installed in $destdir$prefix (no $record)" >&2
  exit 1
fi
mapfile -t entries <"$record"
for entry in "${entries[@]}"; do
  kind=${entry%% *} path=${entry#* }
  if [[ $kind == file ]]; then rm -f -- "$path" && echo "-- Removed: $path"; fi
done
rm -f -- "$record"
# Deepest first; a directory that holds something else stays.
printf '%s\n' "${entries[@]}" | grep '^dir ' | cut -d' ' -f2- | awk '{ print length($0) "\t" $0 }' | sort -rn |
  cut -f2- | while read -r dir; do
    if [[ -d $dir ]]; then rmdir --ignore-fail-on-non-empty -- "$dir"; fi
  done
