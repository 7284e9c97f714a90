#!/usr/bin/env bash
# `make package`: CPack's Debian package has the right control fields, the
# dependencies of the binary (and libcups, which it loads, as recommended),
# the program, its manual page, the sample book, the copyright file and the
# changelogs; lintian --pedantic finds no error and no warning in it;
# installed into a scratch root it runs, and it removes cleanly.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

out=$PH_WORK/package
cpack -G DEB --config "$PH_BUILD/CPackConfig.cmake" -B "$out" >"$PH_WORK/cpack.log" 2>&1 ||
  ph_fail "cpack failed: $(cat "$PH_WORK/cpack.log")"
version=$("$PH_BIN" --version)
version=${version#pagehaven }
deb=$out/pagehaven_${version}-1_$(dpkg --print-architecture).deb
[[ -f $deb ]] || ph_fail "no package $deb: $(ls "$out")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == pagehaven ]] || ph_fail "Package: $(field Package)"
[[ $(field Version) == "$version-1" ]] || ph_fail "Version: $(field Version)"
[[ $(field Section) == text ]] || ph_fail "Section: $(field Section)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || ph_fail "Maintainer: $(field Maintainer)"
description=$(field Description)
[[ $(head -n 1 <<<"$description") == "full-screen terminal reader for books of plain text files" ]] ||
  ph_fail "summary: $(head -n 1 <<<"$description")"
(($(wc -l <<<"$description") >= 5)) || ph_fail "no long description: $description"
depends=$(field Depends)
mapfile -t depended < <(sed 's/, /\n/g' <<<"$depends" | cut -d' ' -f1)
# ALSA and libarchive are loaded when first needed, so they are named by hand.
for library in libc6 libtinfo6 libasound2 libarchive13; do
  grep -qxF "$library" <<<"$(printf '%s\n' "${depended[@]}")" || ph_fail "Depends lacks $library: $depends"
done
# libcups is loaded at the first print, so dpkg-shlibdeps cannot see it.
[[ $(field Recommends) == libcups2 ]] || ph_fail "Recommends: $(field Recommends)"

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for file in ./usr/bin/pagehaven ./usr/share/man/man1/pagehaven.1.gz ./usr/share/doc/pagehaven/copyright \
  ./usr/share/doc/pagehaven/changelog.Debian.gz ./usr/share/doc/pagehaven/changelog.gz \
  ./usr/share/doc/pagehaven/examples/sample-book/BOOK.CFG ./usr/share/doc/pagehaven/examples/sample-book/NUMBERS.TXT; do
  grep -qxF "$file" <<<"$contents" || ph_fail "the package lacks $file"
done
stray=$(grep -vE '^\./(usr/|$)' <<<"$contents")
[[ -z $stray ]] || ph_fail "files outside /usr: $stray"

# Debian's own checks, the pedantic ones too: errors and warnings fail the
# test; the informational tags left are listed in the README.
command -v lintian >/dev/null || ph_fail "lintian is not installed (scripts/install-deps.sh test)"
lintian --pedantic --tag-display-limit 0 "$deb" >"$PH_WORK/lintian.out" 2>"$PH_WORK/lintian.err"
bad=$(grep -E '^[EW]: ' "$PH_WORK/lintian.out")
[[ -z $bad ]] || ph_fail "lintian: $bad"
grep -v 'running with root privileges' "$PH_WORK/lintian.err" | grep -q . && ph_fail "lintian failed: $(cat "$PH_WORK/lintian.err")"

root=$PH_WORK/root
if [[ $(id -u) == 0 ]]; then
  # Installed and removed by dpkg itself, in a root of its own; the
  # libraries it depends on are those of this machine.
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  dpkg_root() { dpkg --root="$root" --log="$PH_WORK/dpkg.log" "$@" >>"$PH_WORK/dpkg.out" 2>&1; }
  dpkg_root --force-depends -i "$deb" || ph_fail "dpkg -i failed: $(cat "$PH_WORK/dpkg.out")"
  [[ $("$root/usr/bin/pagehaven" --version) == "pagehaven $version" ]] || ph_fail "the installed program does not run"
  mandoc -T lint "$root/usr/share/man/man1/pagehaven.1.gz" >/dev/null 2>&1 || ph_fail "the installed page is broken"
  dpkg_root -r pagehaven || ph_fail "dpkg -r failed: $(cat "$PH_WORK/dpkg.out")"
  [[ -z $(find "$root/usr" -mindepth 1 2>/dev/null) ]] || ph_fail "removal left: $(find "$root/usr")"
else
  dpkg-deb -x "$deb" "$root" || ph_fail "dpkg-deb -x failed"
  [[ $("$root/usr/bin/pagehaven" --version) == "pagehaven $version" ]] || ph_fail "the unpacked program does not run"
  rm -rf "$root"
fi
ph_pass
