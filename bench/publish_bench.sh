#!/usr/bin/env bash
# Publishing a 100 MB book side by side with iconv: --export-html (and, for
# the record, --export-epub) of a book of 40 chapters of code page 437 text,
# against `iconv -f CP437 -t UTF-8` of its chapter files into one file on the
# same disk. The commands run in turn, round by round, and each round's ratio
# is taken from that round's pair. Goal: the site in at most 2 x iconv's time
# (the median of the rounds' ratios). Usage: publish_bench.sh [BUILD_DIR];
# exits 1 on a miss.
set -uo pipefail
build=${1:-build}
bin=$(cd "$build" && pwd)/pagehaven
work=$(mktemp -d "${TMPDIR:-/tmp}/ph-publish-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
rounds=${PH_BENCH_ROUNDS:-7}
book=$work/book

# English-like words, with accents, box lines and a pound sign of code page
# 437 among them; lines of up to 76 characters, CR LF, a blank line now and
# then.
python3 - "$book" <<'PY'
import os, random, sys
book = sys.argv[1]
random.seed(7)
words = ("the of and to in is was that for it with as his on be at by had this not are but from or have an they "
         "which one you were her all she there would their we him been has when who will more no if out so said what "
         "up its about into than them can only other new some could time these two may then do first any my now such "
         "like our over man me even most made after also did many before must through back years where much your way "
         "well down should because each just those people how too little state good very make world still own").split()
extra = ["caf\x82", "na\x8bve", "\xcd\xcd\xcd\xcd", "\xb3 x \xb3", "50\x9c", "\xe1eta", "<b>", "R&D"]
os.makedirs(book)
chapters, size = 40, 100 * 1024 * 1024
names = []
for c in range(chapters):
    lines, n = [], 0
    while n < size // chapters:
        words_in, width = [], 0
        while True:
            w = random.choice(extra) if random.random() < 0.02 else random.choice(words)
            if width + len(w) + 1 > 76:
                break
            words_in.append(w)
            width += len(w) + 1
        line = " ".join(words_in) + "\r\n" + ("\r\n" if random.random() < 0.1 else "")
        lines.append(line)
        n += len(line)
    open(os.path.join(book, "C%02d.TXT" % (c + 1)), "wb").write("".join(lines).encode("latin-1"))
    names.append("Chapter %d" % (c + 1))
config = (["A hundred megabytes", "by the benchmark", "", "no sound", "left"] + names + [""] * (45 - chapters)
          + ["C%02d.TXT" % (c + 1) for c in range(chapters)])
open(os.path.join(book, "BOOK.CFG"), "wb").write(("\r\n".join(config) + "\r\n").encode())
PY
cat "$book"/* >/dev/null  # into the page cache
printf 'A book of %d MiB in %d chapters; %d rounds, each command in turn\n' \
  $(($(du -sb "$book" | cut -f1) >> 20)) "$(ls "$book"/C*.TXT | wc -l)" "$rounds"

now() { date +%s%N; }
# Runs "$@" once and prints its wall seconds; output files are removed
# before each run, outside the time.
timed() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  end=$(now)
  echo "scale=4; ($end - $start) / 1000000000" | bc
}
run_iconv() { iconv -f CP437 -t UTF-8 "$book"/C*.TXT >"$work/iconv.out"; }

declare -a t_iconv t_html t_epub r_html r_epub
for ((i = 0; i < rounds; i++)); do
  rm -rf "$work/site" "$work/book.epub" "$work/iconv.out"
  t_html[i]=$(timed "$bin" --export-html "$work/site" "$book") || exit 1
  t_iconv[i]=$(timed run_iconv) || exit 1
  t_epub[i]=$(timed "$bin" --export-epub "$work/book.epub" "$book") || exit 1
  r_html[i]=$(echo "scale=4; ${t_html[i]} / ${t_iconv[i]}" | bc)
  r_epub[i]=$(echo "scale=4; ${t_epub[i]} / ${t_iconv[i]}" | bc)
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
spread() { printf 'min %s, median %s, max %s' "$(printf '%s\n' "$@" | sort -n | head -1)" "$(median "$@")" \
  "$(printf '%s\n' "$@" | sort -n | tail -1)"; }
printf '%-34s %s s\n' "iconv -f CP437 -t UTF-8 (chapters)" "$(spread "${t_iconv[@]}")"
printf '%-34s %s s\n' "pagehaven --export-html" "$(spread "${t_html[@]}")"
printf '%-34s %s s\n' "pagehaven --export-epub" "$(spread "${t_epub[@]}")"
printf '%-34s %s\n' "ratio site / iconv" "$(spread "${r_html[@]}")"
printf '%-34s %s (no goal)\n' "ratio EPUB / iconv" "$(spread "${r_epub[@]}")"
if (($(echo "$(median "${r_html[@]}") <= 2.0" | bc))); then
  echo "goal: site within 2 x iconv: YES"
else
  echo "goal: site within 2 x iconv: NO"
  exit 1
fi
