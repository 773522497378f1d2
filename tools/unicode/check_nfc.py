#!/usr/bin/env python3
"""Compares tokens::to_nfc with Node's String.normalize("NFC") (the same
Unicode version as the Rust toolchain) on every scalar value alone, after `a`,
before a combining acute, and on 300,000 generated sequences of starters,
marks, Hangul jamo and composites. Needs node and a C++20 compiler (CXX)."""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from generate import normalize  # noqa: E402


def main():
    scalars = [cp for cp in range(0x110000) if not 0xD800 <= cp <= 0xDFFF]
    texts = [[cp] for cp in scalars] + [[0x61, cp] for cp in scalars] + [[cp, 0x301] for cp in scalars]
    pool = [0x61, 0x65, 0x41, 0x3B1, 0x1100, 0x1161, 0x11A8, 0xAC00, 0xAC01, 0x300, 0x301, 0x316, 0x323,
            0x327, 0x338, 0x345, 0x315, 0x35C, 0x1E9B, 0x212B, 0xE9, 0x1F80, 0x0B47, 0x0B3E, 0x0B57, 0x0DD9,
            0x0DCF, 0x0DCA, 0x1025, 0x102E, 0x3099, 0x304B, 0x11383, 0x113C2, 0x16D67, 0x16D63, 0x1611E,
            0x1611F, 0x0F71, 0x0F72, 0x0F80, 0xFB1D, 0x05B4, 0x2126, 0xF900, 0x0344, 0x0958]
    rng = random.Random(17)
    for _ in range(300_000):
        texts.append([rng.choice(pool) for _ in range(rng.randint(1, 6))])
    answers = normalize([("NFC", t) for t in texts])
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "check")
        r = subprocess.run([os.environ.get("CXX", "g++"), "-std=c++20", "-O2", "-I" + os.path.join(ROOT, "src"),
                            os.path.join(HERE, "check_nfc.cpp"), os.path.join(ROOT, "src", "tokens", "unicode.cpp"),
                            "-o", exe], capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit(r.stderr)
        lines = "".join(".".join("%x" % c for c in t) + " " + ".".join("%x" % c for c in a) + "\n"
                        for t, a in zip(texts, answers))
        r = subprocess.run([exe], input=lines, capture_output=True, text=True)
        print(r.stdout, end="")
        sys.exit(r.returncode)


if __name__ == "__main__":
    main()
