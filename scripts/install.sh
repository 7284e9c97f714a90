#!/usr/bin/env bash
# Installs the built program, its manual page and the sample book under
# DESTDIR/PREFIX, and records every file and every directory it created in
# DESTDIR/PREFIX/share/pagehaven/install-record.txt (or
# $PAGEHAVEN_INSTALL_RECORD), so that scripts/uninstall.sh removes exactly
# that, whatever has become of the build directory since.
#   scripts/install.sh BUILD PREFIX [DESTDIR]
set -euo pipefail
build=$1
prefix=$2
destdir=${3:-}
record=${PAGEHAVEN_INSTALL_RECORD:-$destdir$prefix/share/pagehaven/install-record.txt}

# A trial run into a scratch root names the files before anything is touched.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" >/dev/null
mapfile -t files < <(cd "$scratch" && find . ! -type d | sed 's|^\.||' | sort)

# The directories that do not exist yet, deepest first.
declare -A seen=()
created=()
for file in "${files[@]/#/$destdir}" "$record"; do
  [[ -n $file && $file != "$destdir" ]] || continue
  dir=$(dirname "$file")
  while [[ ! -e $dir && -z ${seen[$dir]:-} ]]; do
    seen[$dir]=1
    created+=("$dir")
    dir=$(dirname "$dir")
  done
done

DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"
mkdir -p "$(dirname "$record")"

# An earlier install into the same place stays recorded as well.
{
  [[ -f $record ]] && cat "$record"
  for file in "${files[@]}"; do [[ -n $file ]] && printf 'file %s\n' "$destdir$file"; done
  for dir in "${created[@]}"; do printf 'dir %s\n' "$dir"; done
} | awk '!seen[$0]++' >"$record.tmp"
mv "$record.tmp" "$record"
