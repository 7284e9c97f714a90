#!/usr/bin/env bash
# The manual page: mandoc finds nothing to say about it (style included), it
# carries the program's version, and it documents every option that
# --help lists.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

page=$PH_BUILD/pagehaven.1
[[ -f $page ]] || ph_fail "no manual page at $page"
command -v mandoc >/dev/null || ph_fail "mandoc is not installed"

lint=$(mandoc -T lint "$page" 2>&1)
status=$?
[[ $status == 0 && -z $lint ]] || ph_fail "mandoc -T lint (status $status):"$'\n'"$lint"

version=$("$PH_BIN" --version) || ph_fail "--version failed"
head -n 1 "$page" | grep -qF "\"PageHaven ${version#pagehaven }\"" || ph_fail "the page is not of $version"

# The rendered page holds every option of --help, under OPTIONS.
rendered=$(mandoc -T utf8 "$page" | sed 's/.\x08//g')
options=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$rendered")
mapfile -t help_options < <("$PH_BIN" --help | grep -oE '(^|[ ,])--?[A-Za-z][-A-Za-z]*' | tr -d ' ,' | sort -u)
((${#help_options[@]} >= 4)) || ph_fail "--help lists too few options: ${help_options[*]}"
for option in "${help_options[@]}"; do
  grep -qE -- "(^|[^-A-Za-z])$option([^-A-Za-z]|$)" <<<"$options" || ph_fail "$option is missing from OPTIONS"
done
ph_pass
