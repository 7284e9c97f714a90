"""The cells of a tmux pane captured with `capture-pane -e -N`: each a
character with its foreground and background as PC colour numbers."""
import re

# The PC palette (VGA) by PC number, and the terminal's ANSI numbers in PC order.
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def parse_capture(path):
    """Rows of cells (char, fore PC colour, back PC colour) from tmux -e output."""
    rows = []
    fore, back = 7, 0
    for line in open(path, encoding="utf-8").read().split("\n")[:25]:
        cells = []
        for token in re.findall(r"\x1b\[([0-9;]*)m|([^\x1b])", line):
            if token[1]:
                cells.append((token[1], fore, back))
                continue
            codes = [int(c) for c in token[0].split(";") if c] or [0]
            i = 0
            while i < len(codes):
                c = codes[i]
                if c == 0:
                    fore, back = 7, 0
                elif 30 <= c <= 37:
                    fore = ANSI_TO_PC[c - 30]
                elif 90 <= c <= 97:
                    fore = ANSI_TO_PC[c - 90] + 8
                elif 40 <= c <= 47:
                    back = ANSI_TO_PC[c - 40]
                elif 100 <= c <= 107:
                    back = ANSI_TO_PC[c - 100]
                elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                    n = codes[i + 2]
                    pc = ANSI_TO_PC[n % 8] + (8 if n >= 8 else 0)
                    if c == 38:
                        fore = pc
                    else:
                        back = pc & 7
                    i += 2
                elif c == 39:
                    fore = 7
                elif c == 49:
                    back = 0
                i += 1
        rows.append(cells)
    return rows
