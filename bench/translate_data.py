#!/usr/bin/env python3
"""Benchmark data for bench/translate.sh, from a fixed seed: the inputs (text with CR LF line
ends, tabs, the word OLD and bytes 0x1A; random bytes; the adversarial inputs) and the tables,
each written as a definition file (NAME.DEF, a PARSE section) and as a pairs file (NAME.PRS,
one pair a line in hex) for the benchmark driver."""

import argparse
import os
import random

MIB = 1 << 20


def vocabulary(rng, count):
    letters = "etaoinshrdlucmfwypvbgkjqxz"
    weights = [12, 9, 8, 8, 7, 7, 6, 6, 6, 4, 4, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1]
    words = set()
    while len(words) < count:
        length = rng.choice([2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8, 9, 10])
        words.add("".join(rng.choices(letters, weights, k=length)))
    return sorted(words)


def text_chunk(rng, words, cum_weights, size):
    out = []
    used = 0
    picks = rng.choices(words, cum_weights=cum_weights, k=size // 3)
    at = 0
    while used < size:
        line_words = rng.randint(4, 14)
        parts = []
        for k in range(line_words):
            roll = rng.random()
            if roll < 0.01:
                word = "OLD"
            else:
                word = picks[at % len(picks)]
                at += 1
                if k == 0 or roll < 0.04:
                    word = word.capitalize()
            parts.append(word)
            parts.append("\t" if rng.random() < 0.06 else " ")
        parts[-1] = "\x1a" if rng.random() < 0.01 else ""
        line = "".join(parts) + "\r\n"
        out.append(line)
        used += len(line)
    return "".join(out).encode("latin-1")


def items(seq):
    """A byte sequence as PARSE items: quoted text where it survives upper-casing, hex otherwise."""
    out, run = [], []
    for b in seq:
        if 0x20 <= b < 0x7F and b != 0x22 and not (0x61 <= b <= 0x7A):
            run.append(chr(b))
            continue
        if run:
            out.append('/"%s"' % "".join(run))
            run = []
        out.append("/H%02X" % b)
    if run:
        out.append('/"%s"' % "".join(run))
    return "".join(out) if out else '/""'


def write_table(directory, name, pairs):
    with open(os.path.join(directory, name + ".DEF"), "wb") as f:
        f.write(b"PARSE\r\n")
        for frm, to in pairs:
            f.write(("%s , %s\r\n" % (items(frm), items(to))).encode("latin-1"))
        f.write(b"END\r\n")
    with open(os.path.join(directory, name + ".PRS"), "w") as f:
        for frm, to in pairs:
            f.write("%s %s\n" % (frm.hex(), to.hex()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--size-mb", type=int, default=256)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    size = args.size_mb * MIB
    small = max(size // 4, MIB)

    words = vocabulary(rng, 3000)
    rng.shuffle(words)
    cum, total = [], 0.0
    for rank in range(len(words)):
        total += 1.0 / (rank + 10)
        cum.append(total)
    chunks = [text_chunk(rng, words, cum, MIB) for _ in range(16)]
    with open(os.path.join(args.out, "TEXT.DAT"), "wb") as f:
        written = 0
        while written < size:
            chunk = chunks[rng.randrange(len(chunks))]
            f.write(chunk)
            written += len(chunk)
    # The same text in code page 037 (EBCDIC), for the code-page table CP037.
    cp037 = bytes(range(256)).decode("cp037").encode("latin-1")  # cp037[b]: Latin-1 of EBCDIC b
    to_ebcdic = bytes.maketrans(cp037, bytes(range(256)))
    with open(os.path.join(args.out, "TEXT.DAT"), "rb") as src, open(os.path.join(args.out, "EBCDIC.DAT"), "wb") as f:
        while True:
            block = src.read(8 * MIB)
            if not block:
                break
            f.write(block.translate(to_ebcdic))
    with open(os.path.join(args.out, "RAND.DAT"), "wb") as f:
        for _ in range(size // MIB):
            f.write(rng.randbytes(MIB))
    with open(os.path.join(args.out, "AAAA.DAT"), "wb") as f:
        f.write(b"A" * small)
    with open(os.path.join(args.out, "XY.DAT"), "wb") as f:
        f.write(b"XY" * (small // 2))

    write_table(args.out, "T0EMPTY", [])
    write_table(args.out, "T0ABSENT", [(b"\x80\x81", b""), (b"\xfe", b"x"), (b"\xff\x00\xff", b"yy")])
    t1 = [(b"\x09", b"\x20"), (b"\x0d\x0a", b"<BR>\r\n"), (b"\x1a", b""), (b"OLD", b"NEW")]
    write_table(args.out, "T1", t1)
    t3_words = [w for w in words if 3 <= len(w) <= 8][:512]
    write_table(args.out, "T3", [(w.encode(), w.upper().encode()) for w in t3_words])
    # One, four and sixteen frequent start bytes (the commonest letters of the text), each pair
    # a letter and a byte that never follows it: a decision at every such letter, no match.
    for count in (1, 4, 16):
        write_table(args.out, "D%d" % count, [(c.encode() + b"\x00", b"#") for c in "etaoinshrdlucmfw"[:count]])
    # A code page: every byte to its Latin-1 character (256 one-byte pairs).
    write_table(args.out, "CP037", [(bytes([b]), bytes([cp037[b]])) for b in range(256)])
    # One-byte pairs whose to-sequences are of any length: tabs widened, CR dropped, 0x1A
    # deleted, a few letters doubled (a tr-like table that tr cannot do).
    write_table(args.out, "B1", [(b"\x09", b"    "), (b"\x0d", b""), (b"\x1a", b""), (b"e", b"ee"), (b"t", b"T")])
    # Wide tables: 128 words of the text beginning with one of four or sixteen frequent letters,
    # each to its capitals: many pairs and many matches behind few start bytes.
    for count in (4, 16):
        letters = "etaoinshrdlucmfw"[:count]
        chosen = [w for w in words if w[0] in letters and 2 <= len(w) <= 8][:128]
        write_table(args.out, "W%d" % count, [(w.encode(), w.upper().encode()) for w in chosen])
    write_table(args.out, "A1", [(b"A" * 255 + b"B", b"X"), (b"C", b"D")])
    write_table(args.out, "A2", [(b"XY" * 127 + b"Z", b"!"), (b"Y", b"y")])
    big = []
    for _ in range(512):
        big.append((rng.randbytes(256), rng.randbytes(rng.randrange(257))))
    write_table(args.out, "T4", big)


if __name__ == "__main__":
    main()
