#!/usr/bin/env python3
"""Turns a tmux pane captured with `capture-pane -p -e -N` into an HTML page
that shows it as a terminal with the PC's VGA palette would.

  scripts/ansi-to-html.py TITLE < pane.ansi > pane.html

Only what tmux writes for a pane is understood: SGR sequences (colours 0-15
as 30-37/90-97 and 40-47/100-107 or 38;5;N and 48;5;N, bold, reverse,
blink). The colour state carries across lines, as tmux leaves it.
"""
import html
import re
import sys

# The VGA text palette, in ANSI order (black, red, green, yellow/brown,
# blue, magenta, cyan, white), then the bright ones.
PALETTE = [
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
]
DEFAULT_FORE, DEFAULT_BACK = 7, 0
SGR = re.compile(r"\x1b\[([0-9;]*)m")


class Style:
    def __init__(self):
        self.fore, self.back, self.bold, self.reverse = None, None, False, False

    def apply(self, params):
        codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.__init__()
            elif c == 1:
                self.bold = True
            elif c == 22:
                self.bold = False
            elif c == 7:
                self.reverse = True
            elif c == 27:
                self.reverse = False
            elif 30 <= c <= 37:
                self.fore = c - 30
            elif 90 <= c <= 97:
                self.fore = c - 90 + 8
            elif 40 <= c <= 47:
                self.back = c - 40
            elif 100 <= c <= 107:
                self.back = c - 100 + 8
            elif c == 39:
                self.fore = None
            elif c == 49:
                self.back = None
            elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                colour = codes[i + 2] if codes[i + 2] < 16 else None
                if c == 38:
                    self.fore = colour
                else:
                    self.back = colour
                i += 2
            i += 1

    def css(self):
        fore = DEFAULT_FORE if self.fore is None else self.fore
        back = DEFAULT_BACK if self.back is None else self.back
        if self.bold and fore < 8:
            fore += 8  # a terminal of 8 colours shows bright text as bold
        if self.reverse:
            fore, back = back, fore
        return f"color:{PALETTE[fore]};background:{PALETTE[back]}"


def convert(text):
    style = Style()
    rows = []
    for line in text.split("\n"):
        cells, at = [], 0
        for match in SGR.finditer(line):
            cells.append((style.css(), line[at:match.start()]))
            style.apply(match.group(1))
            at = match.end()
        cells.append((style.css(), line[at:]))
        rows.append("".join(f'<span style="{css}">{html.escape(t)}</span>' for css, t in cells if t))
    while rows and not rows[-1]:
        rows.pop()
    return "\n".join(rows)


def main():
    title = sys.argv[1] if len(sys.argv) > 1 else "PageHaven"
    body = convert(sys.stdin.read())
    sys.stdout.write(f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{html.escape(title)}</title>
<style>
html, body {{ margin: 0; background: #000000; }}
pre {{ margin: 0; padding: 8px; font-family: "DejaVu Sans Mono", monospace; font-size: 16px;
      line-height: 19px; display: inline-block; }}
</style></head>
<body><pre>{body}</pre></body></html>
""")


if __name__ == "__main__":
    main()
