#!/usr/bin/env bash
# Runs every benchmark program (one per bench/*.cpp) built in the build
# directory given as $1 (default "build"), then the terminal benchmark (the
# real program in a pty against less, wc and grep; PH_BENCH_HUGE=1 adds the
# 1 GiB cases), the text rows, then the archive rows (books in a zip, a
# tar.gz and a tar.xz against unzip, tar and less), then every benchmark
# script (bench/*.sh, given the build directory); exits non-zero when a goal
# is missed or a program is missing.
set -uo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for source in "$here"/*.cpp; do
  name=$(basename "$source" .cpp)
  echo "== $name"
  if [[ ! -x $build/$name ]]; then
    echo "$build/$name is not built"
    status=1
    continue
  fi
  "$build/$name" || status=1
done
echo "== terminal_bench"
huge=()
[[ ${PH_BENCH_HUGE:-0} == 1 ]] && huge=(--huge)
python3 "$here/terminal_bench.py" "$build" "${huge[@]}" || status=1
# Single texts and chapters of ordinary English, keys across a window
# refill and autoscroll, against less, wc -l, grep and the read limit
# (64 MiB texts; 1 GiB with PH_BENCH_HUGE=1). PH_BENCH_BASELINE=BUILD_DIR
# times another build in the same rounds.
echo "== text_rows"
baseline=()
[[ -n ${PH_BENCH_BASELINE:-} ]] && baseline=(--baseline "$PH_BENCH_BASELINE")
python3 "$here/text_rows.py" "$build" "${huge[@]}" "${baseline[@]}" || status=1
# Books in archives (zip, tar.gz, tar.xz): the menu, a chapter's first page
# (a small one stored before a large one, the large one, a small one after
# it) and a chapter opened again, against tar -tf, unzip -p | less and
# tar -xOf | less.
echo "== archive_bench"
python3 "$here/archive_bench.py" "$build" "${baseline[@]}" || status=1
for script in "$here"/*.sh; do
  [[ -e $script && $script != "$here/run.sh" ]] || continue
  echo "== $(basename "$script" .sh)"
  bash "$script" "$build" || status=1
done
exit $status
