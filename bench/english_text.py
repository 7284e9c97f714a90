"""Ordinary English text for the benchmarks, generated: common words in
their usual proportions and made-up words whose letters follow English
letter frequencies, in lines of 10 to 79 characters, with a long line (to
be wrapped), a tab and a typographic character (UTF-8) now and then. The
search words of the benchmarks never occur in it (checked by the caller
with grep), so a search runs to the end."""

import random

# Frequencies per thousand letters of English text.
LETTERS = "etaoinshrdlcumwfgypbvkjxqz"
LETTER_WEIGHTS = [127, 91, 82, 75, 70, 67, 63, 61, 60, 43, 40, 28, 28, 24, 24, 22, 20, 20, 19, 15, 10, 8, 2, 2, 1, 1]

# The commonest words, most frequent first (weights fall as 1 / rank).
WORDS = ("the of and to a in is that it was for on are as with his they at be this from have or by one had "
         "not but what all were when we there can an your which their said if do will each about how up out "
         "them then she many some so these would other into has more her two like him see time could no make "
         "than first been its who now people my made over did down only way find use may water long little "
         "very after words called just where most know get through back much before go good new write our "
         "used me man too any day same right look think also around another came come work three word must "
         "because does part even place well such here take why things help put years different away again "
         "off went old number great tell men say small every found still between name should home big give "
         "air line set own under read last never us left end along while might next sound below saw "
         "something thought both few those always looked show large often together asked house world going "
         "want school important until form food keep children feet land side without boy once animals life "
         "enough took sometimes four head above kind began almost live page got earth need far hand high year "
         "mother light parts country father let night following picture being study second eyes soon times "
         "story boys since white days ever paper hard near sentence better best across during today others "
         "however sure means knew try told young miles sun ways thing whole hear example heard several change "
         "answer room sea against top turned learn point city play toward five using himself usually").split()
TYPOGRAPHY = ["\u2014", "\u201cquoted\u201d", "caf\u00e9", "na\u00efve", "\u2019s"]


def made_up_word(rng):
    length = rng.choice((2, 3, 4, 4, 5, 5, 6, 7, 8, 9))
    return "".join(rng.choices(LETTERS, LETTER_WEIGHTS, k=length))


def paragraph_block(rng, target_bytes, line_end):
    weights = [1.0 / (rank + 1) for rank in range(len(WORDS))]
    lines = []
    size = 0
    n = 0
    while size < target_bytes:
        n += 1
        if n % 97 == 0:
            length = 150 + rng.randrange(200)  # wrapped into two to four rows
        else:
            length = 10 + rng.randrange(70)
        words = []
        used = 0
        if n % 101 == 0:
            words.append("\t")
        while used < length:
            word = made_up_word(rng) if rng.random() < 0.2 else rng.choices(WORDS, weights)[0]
            if n % 331 == 0 and not words[1:]:
                word = rng.choice(TYPOGRAPHY)
            words.append(word)
            used += len(word) + 1
        text = " ".join(words).replace("\t ", "\t")
        if rng.random() < 0.05:
            text = text.capitalize()
        line = (text + line_end).encode()
        lines.append(line)
        size += len(line)
    return b"".join(lines)


def write_english(path, size, line_end="\n", seed=27, last_line=b""):
    """Writes about `size` bytes (a block of 4 MiB generated once and written
    again and again), then `last_line`."""
    rng = random.Random(seed)
    block = paragraph_block(rng, min(size, 4 << 20), line_end)
    with open(path, "wb") as f:
        written = 0
        while written + len(block) <= size:
            f.write(block)
            written += len(block)
        rest = size - written
        if rest > 0:
            cut = block.rfind(line_end.encode(), 0, rest)
            if cut > 0:
                f.write(block[:cut + len(line_end)])
        f.write(last_line)
