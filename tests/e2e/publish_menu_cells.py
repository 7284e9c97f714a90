#!/usr/bin/python3
"""Compares the menu screen of an exported index.html, cell by cell, with the
program's menu captured from tmux (`capture-pane -e -N`): every cell's
character, foreground and background, the first entry under the bar.

usage: publish_menu_cells.py INDEX.html MENU.ans
Prints the first cells that differ and exits 1 when any does.
"""
import html.parser
import sys

from tmux_cells import parse_capture

BAR = (0, 7)  # the bar's colours, as the stylesheet shows an entry with class "bar"


class MenuCells(html.parser.HTMLParser):
    """Rows of (char, fore, back) from the <pre> of the menu's <nav>."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.row = [], []
        self.inside = False
        self.colours = []  # the stack of open spans' colours
        self.bar = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "pre":
            self.inside = True
        elif tag == "a":
            self.bar = "bar" in (attrs.get("class") or "").split()
        elif tag == "span" and self.inside:
            classes = (attrs.get("class") or "").split()
            fore = next(int(c[1:]) for c in classes if c.startswith("f"))
            back = next(int(c[1:]) for c in classes if c.startswith("b"))
            self.colours.append(BAR if self.bar else (fore, back))

    def handle_endtag(self, tag):
        if tag == "pre":
            self.inside = False
            if self.row:
                self.rows.append(self.row)
        elif tag == "span" and self.inside:
            self.colours.pop()
        elif tag == "a":
            self.bar = False

    def handle_data(self, data):
        if not self.inside:
            return
        for ch in data:
            if ch == "\n":
                self.rows.append(self.row)
                self.row = []
            else:
                self.row.append((ch,) + self.colours[-1])


def main():
    page = MenuCells()
    page.feed(open(sys.argv[1], encoding="utf-8").read())
    terminal = parse_capture(sys.argv[2])
    wrong = []
    if len(page.rows) != 25:
        wrong.append("the page has %d rows" % len(page.rows))
    for r in range(min(25, len(page.rows))):
        if len(page.rows[r]) != 80:
            wrong.append("row %d has %d cells" % (r + 1, len(page.rows[r])))
            continue
        for c in range(80):
            if page.rows[r][c] != terminal[r][c]:
                wrong.append("row %d column %d: page %r, terminal %r" % (r + 1, c + 1, page.rows[r][c], terminal[r][c]))
    for line in wrong[:8]:
        print(line)
    sys.exit(1 if wrong else 0)


if __name__ == "__main__":
    main()
