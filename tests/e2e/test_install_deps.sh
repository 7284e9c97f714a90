#!/usr/bin/env bash
# Set-up that fits the command: `make run` installs only what building and
# running need, `make test` the rest; and the build configures without the
# test stack, as it finds it on a machine that `make run` set up.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

deps=$PH_SOURCE/scripts/install-deps.sh
mapfile -t build < <("$deps" --list build)
mapfile -t test < <("$deps" --list test)
((${#build[@]} > 0)) || ph_fail "the build group is empty"
# What only the tests use: none of it for `make run`, all of it for `make test`.
for package in xvfb xterm cups-daemon cups-client libgtest-dev tmux lintian clang mandoc; do
  grep -qxF "$package" <<<"$(printf '%s\n' "${build[@]}")" && ph_fail "make run would install $package"
  grep -qxF "$package" <<<"$(printf '%s\n' "${test[@]}")" || ph_fail "make test would not install $package"
done
# The test group holds the build group: `make test` builds the program too.
for package in "${build[@]}"; do
  grep -qxF "$package" <<<"$(printf '%s\n' "${test[@]}")" || ph_fail "make test would not install $package"
done
grep -q 'install-deps.sh $(DEPS_GROUPS)' "$PH_SOURCE/Makefile" || ph_fail "make deps does not install by group"
run_steps=$(make -s -C "$PH_SOURCE" -n run)
test_steps=$(make -s -C "$PH_SOURCE" -n test)
[[ $(grep -c 'install-deps.sh' <<<"$run_steps") == 1 ]] && grep -q 'install-deps.sh build$' <<<"$run_steps" ||
  ph_fail "make run does not install the build group alone: $(grep install-deps <<<"$run_steps")"
grep -q 'install-deps.sh build test$' <<<"$test_steps" || ph_fail "make test does not install the test group"

# Configured as without GoogleTest: the program is built, the tests are not.
cmake -S "$PH_SOURCE" -B "$PH_WORK/no-tests" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$PH_WORK/cmake.log" 2>&1 ||
  ph_fail "configure without GoogleTest failed: $(cat "$PH_WORK/cmake.log")"
targets=$(cmake --build "$PH_WORK/no-tests" --target help 2>/dev/null)
grep -q '\.\.\. pagehaven$' <<<"$targets" || ph_fail "no program target without GoogleTest"
grep -q 'core_tests' <<<"$targets" && ph_fail "test targets without GoogleTest"
ph_pass
