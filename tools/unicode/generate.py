#!/usr/bin/env python3
"""Writes src/tokens/unicode_tables.inc from what the installed Rust toolchain
itself does, so the C++ tables agree with the compiler they serve:

- identifier characters: a probe macro (probe_macro.rs) is handed one
  candidate character per line, as `a<c>` and as `<c>b`, and reports which
  lines the compiler's lexer read as one identifier;
- lowercase mapping, the case properties of the final-sigma rule and the
  characters `char::escape_debug` writes as `\\u{..}`: dump_props.rs;
- canonical decompositions, compositions and combining classes for the NFC
  form the compiler gives identifiers: Node's `String.normalize` (its ICU
  follows the same Unicode version as Rust), through normalize.js. Node does
  not expose combining classes; they come from Python's database and, for the
  characters newer than it, from how Node reorders them against marks of
  known class.

Python's own Unicode database only picks the candidates to probe (anything
that is, or may since have become, a letter, mark, digit or connector), so its
older version costs nothing in accuracy.

Usage: tools/unicode/generate.py   (needs rustc and node on PATH; ~half a minute)
"""
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "src", "tokens", "unicode_tables.inc")

# Identifier characters by Unicode's own lists that are neither letters, marks,
# digits nor connectors (Other_ID_Start, Other_ID_Continue).
EXTRA_CANDIDATES = [0xB7, 0x387, *range(0x1369, 0x1372), 0x19DA, 0x200C, 0x200D, 0x30FB, 0xFF65,
                    0x2118, 0x212E, 0x309B, 0x309C, 0x1885, 0x1886]


def run(cmd, **kw):
    return subprocess.run(cmd, check=False, capture_output=True, text=True, **kw)


def candidates():
    out = []
    planes = list(range(0x80, 0x40000)) + list(range(0xE0000, 0xE1000))
    for cp in planes:
        if 0xD800 <= cp <= 0xDFFF:
            continue
        cat = unicodedata.category(chr(cp))
        if cat[0] in "LMN" or cat in ("Pc", "Cn"):
            out.append(cp)
    out = sorted(set(out) | set(EXTRA_CANDIDATES))
    return out


def probe_identifiers(tmp):
    lib = os.path.join(tmp, "libprobe_macro.so")
    r = run(["rustc", "--edition", "2021", "--crate-type", "proc-macro", "-O",
             os.path.join(HERE, "probe_macro.rs"), "-o", lib])
    if r.returncode != 0:
        sys.exit("building the probe macro failed:\n" + r.stderr)
    cands = candidates()
    # The compiler is slow on one huge file of errors: many small files, in
    # parallel.
    chunk = 2000
    jobs = []
    for n, at in enumerate(range(0, len(cands), chunk)):
        part = cands[at:at + chunk]
        lines = ["extern crate probe_macro;", "probe_macro::idents!{"]
        first_cont = len(lines) + 1  # 1-based line of the first `a<c>` probe
        lines += ["a" + chr(cp) for cp in part]
        lines += ["}", "probe_macro::idents!{"]
        first_start = len(lines) + 1
        lines += [chr(cp) + "b" for cp in part]
        lines += ["}", "fn main() {}", ""]
        src = os.path.join(tmp, f"probe{n}.rs")
        with open(src, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        log = open(os.path.join(tmp, f"probe{n}.log"), "w+", encoding="utf-8")
        proc = subprocess.Popen(["rustc", "--edition", "2021", "--error-format=short", "-L", tmp,
                                 "--emit=metadata", "-o", os.path.join(tmp, f"probe{n}.rmeta"), src],
                                stdout=subprocess.DEVNULL, stderr=log)
        jobs.append((part, first_cont, first_start, proc, log))
        if len(jobs) % (os.cpu_count() or 4) == 0:
            for job in jobs[-(os.cpu_count() or 4):]:
                job[3].wait()
    start, cont = set(), set()
    for part, first_cont, first_start, proc, log in jobs:
        proc.wait()
        log.seek(0)
        stderr = log.read()
        log.close()
        error_lines = set()
        idents = {}
        for line in stderr.splitlines():
            m = re.match(r".*probe\d+\.rs:(\d+):\d+: error", line)
            if m:
                error_lines.add(int(m.group(1)))
                continue
            m = re.match(r"(\d+) (.*)$", line)
            if m:
                idents.setdefault(int(m.group(1)), []).append(m.group(2))
        if not idents:
            sys.exit("the probe printed nothing:\n" + stderr[:2000])
        for i, cp in enumerate(part):
            ln = first_cont + i
            if ln not in error_lines and len(idents.get(ln, [])) == 1 and idents[ln][0] != "a":
                cont.add(cp)
            ln = first_start + i
            if ln not in error_lines and len(idents.get(ln, [])) == 1 and idents[ln][0] != "b":
                start.add(cp)
    for c in range(0x80):
        ch = chr(c)
        if ch.isascii() and ch.isalpha():
            start.add(c)
            cont.add(c)
        elif ch.isdigit() or ch == "_":
            cont.add(c)
    if not start <= cont:
        sys.exit("probe inconsistent: a start character that does not continue")
    return start, cont


def dump_props(tmp):
    exe = os.path.join(tmp, "dump_props")
    r = run(["rustc", "-O", os.path.join(HERE, "dump_props.rs"), "-o", exe])
    if r.returncode != 0:
        sys.exit("building dump_props failed:\n" + r.stderr)
    r = run([exe])
    lower, ignorable, cased, escaped = {}, set(), set(), set()
    for line in r.stdout.splitlines():
        kind, *cps = line.split()
        cps = [int(x, 16) for x in cps]
        if kind == "L":
            lower[cps[0]] = cps[1:]
        elif kind == "I":
            ignorable.add(cps[0])
        elif kind == "C":
            cased.add(cps[0])
        elif kind == "E":
            escaped.add(cps[0])
    return lower, ignorable, cased, escaped


def normalize(queries):
    """[(form, [cp...])] -> [[cp...]] through Node."""
    text = "".join(f"{form} {'.'.join('%x' % c for c in cps)}\n" for form, cps in queries)
    r = subprocess.run(["node", os.path.join(HERE, "normalize.js")], input=text, capture_output=True,
                       text=True, check=False)
    if r.returncode != 0:
        sys.exit("normalize.js failed:\n" + r.stderr)
    return [[int(h, 16) for h in line.split(".")] for line in r.stdout.splitlines()]


def is_hangul_syllable(cp):
    return 0xAC00 <= cp <= 0xD7A3


def nfc_data():
    scalars = [cp for cp in range(0x110000) if not 0xD800 <= cp <= 0xDFFF]
    nfd = normalize([("NFD", [cp]) for cp in scalars])
    nfc = normalize([("NFC", [cp]) for cp in scalars])
    decomp = {}
    composites = []
    for cp, d, c in zip(scalars, nfd, nfc):
        if is_hangul_syllable(cp) or d == [cp]:
            continue
        decomp[cp] = d
        if c == [cp]:
            composites.append(cp)
    # Combining classes: Python's, and for characters it does not know, the
    # class of the reference mark that Node orders them like.
    ccc = {}
    refs = {}
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        k = unicodedata.combining(chr(cp))
        if k:
            ccc[cp] = k
            refs.setdefault(k, cp)
    classes = sorted(refs)
    new = [cp for cp in scalars if unicodedata.category(chr(cp)) == "Cn"
           and (cp < 0x40000 or 0xE0000 <= cp < 0xE1000)]
    def moves(marks):
        """For each mark, per reference class: does Node move it after the
        reference (a higher class), before it (a lower one), or neither."""
        queries = []
        for m in marks:
            for k in classes:
                queries.append(("NFD", [0x61, m, refs[k]]))
                queries.append(("NFD", [0x61, refs[k], m]))
        answers = iter(normalize(queries))
        out = {}
        for m in marks:
            flags = []
            for k in classes:
                after = next(answers) == [0x61, refs[k], m]
                before = next(answers) == [0x61, m, refs[k]]
                flags.append((after, before))
            out[m] = flags
        return out

    # A starter moves past nothing; any mark moves past 220 or 230.
    saved = classes
    classes = [220, 230]
    quick = moves(new)
    classes = saved
    marks = [m for m in new if any(a or b for a, b in quick[m])]
    for m, flags in moves(marks).items():
        equal = [k for k, (a, b) in zip(classes, flags) if not a and not b]
        if len(equal) != 1:
            sys.exit("U+%04X has a combining class no known mark has" % m)
        ccc[m] = equal[0]
    # The pair each composite is made of: a character that NFC keeps whole
    # and the mark whose removal leaves its decomposition.
    pairs = []
    queries = []
    for cp in composites:
        d = decomp[cp]
        for k in range(len(d) - 1, 0, -1):
            queries.append(("NFC", d[:k] + d[k + 1:]))
    answers = iter(normalize(queries))
    for cp in composites:
        d = decomp[cp]
        found = None
        for k in range(len(d) - 1, 0, -1):
            first = next(answers)
            if found is None and len(first) == 1:
                found = (first[0], d[k])
        if found is None:
            sys.exit("no composition pair for U+%04X" % cp)
        pairs.append((found[0], found[1], cp))
    return decomp, ccc, sorted(pairs)


def ranges(cps):
    out = []
    for cp in sorted(cps):
        if out and out[-1][1] + 1 == cp:
            out[-1][1] = cp
        else:
            out.append([cp, cp])
    return out


def range_table(name, cps):
    rs = ranges(cps)
    body = ",\n".join("    {0x%X, 0x%X}" % (lo, hi) for lo, hi in rs)
    return f"constexpr CodeRange {name}[] = {{\n{body},\n}};\n"


def main():
    version = run(["rustc", "--version"]).stdout.strip()
    with tempfile.TemporaryDirectory() as tmp:
        start, cont = probe_identifiers(tmp)
        lower, ignorable, cased, escaped = dump_props(tmp)
    decomp, ccc, pairs = nfc_data()
    parts = [
        "// Generated by tools/unicode/generate.py from " + version + ". Do not edit.\n",
        "// Included by unicode.cpp only.\n\n",
        range_table("kXidStart", start), "\n",
        range_table("kXidContinue", cont), "\n",
        range_table("kCaseIgnorable", ignorable), "\n",
        range_table("kCased", cased), "\n",
        range_table("kDebugEscaped", escaped), "\n",
    ]
    rows = []
    for cp in sorted(lower):
        to = lower[cp] + [0] * (2 - len(lower[cp]))
        if len(lower[cp]) > 2:
            sys.exit("a lowercase mapping longer than two characters")
        rows.append("    {0x%X, 0x%X, 0x%X}" % (cp, to[0], to[1]))
    parts.append("constexpr LowerMapping kLowercase[] = {\n" + ",\n".join(rows) + ",\n};\n\n")
    # Combining classes as runs of one class.
    runs = []
    for cp in sorted(ccc):
        if runs and runs[-1][1] + 1 == cp and runs[-1][2] == ccc[cp]:
            runs[-1][1] = cp
        else:
            runs.append([cp, cp, ccc[cp]])
    parts.append("constexpr ClassRange kCombiningClass[] = {\n" +
                 ",\n".join("    {0x%X, 0x%X, %d}" % tuple(r) for r in runs) + ",\n};\n\n")
    # Full canonical decompositions, their code points in one pool.
    pool, rows = [], []
    for cp in sorted(decomp):
        rows.append("    {0x%X, %d, %d}" % (cp, len(pool), len(decomp[cp])))
        pool += decomp[cp]
    parts.append("constexpr uint32_t kDecompositionPool[] = {\n" +
                 "".join(("    " if i % 8 == 0 else " ") + "0x%X," % c + ("\n" if i % 8 == 7 else "")
                         for i, c in enumerate(pool)) + "\n};\n\n")
    parts.append("constexpr Decomposition kDecomposition[] = {\n" + ",\n".join(rows) + ",\n};\n\n")
    parts.append("constexpr Composition kComposition[] = {\n" +
                 ",\n".join("    {0x%X, 0x%X, 0x%X}" % p for p in pairs) + ",\n};\n")
    with open(OUT, "w", encoding="ascii") as f:
        f.write("".join(parts))
    print(f"wrote {OUT}: {len(ranges(start))} start, {len(ranges(cont))} continue ranges, "
          f"{len(lower)} lowercase mappings")


if __name__ == "__main__":
    main()
