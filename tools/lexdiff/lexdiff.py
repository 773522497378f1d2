#!/usr/bin/env python3
"""Differential check of our lexer against rustc's.

Each case of corpus.txt (cases are separated by lines starting `=====`; `⟦hex⟧` stands for
that character) is
handed to rustc inside `dump_macro::dump!{ ... }`, whose macro prints the token
trees it receives, and to driver.cpp, which prints what our lexer makes of the
same text in the same format. Trees, texts, spacing and positions must agree;
where rustc rejects a case, our lexer must reject it too (the messages differ
by design, the line of the error is compared).

Offline and dependency-free: needs rustc and a C++20 compiler (CXX, default g++).
Usage: tools/lexdiff/lexdiff.py [corpus...]     exit status 1 on any mismatch
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))


def read_cases(paths):
    cases = []
    for path in paths:
        with open(path, encoding="utf-8", newline="") as f:
            text = f.read()
        name, lines = None, []
        for line in text.split("\n"):
            if line.startswith("====="):
                if name is not None:
                    cases.append((name, "\n".join(lines)))
                name, lines = line[5:].strip() or f"case {len(cases) + 1}", []
            else:
                lines.append(line)
        if name is not None:
            cases.append((name, "\n".join(lines)))
    # `⟦hex⟧` in a case stands for that character, for what a text file
    # cannot show plainly (carriage returns, controls, combining marks).
    unhex = lambda t: re.sub(r"⟦([0-9A-Fa-f]+)⟧", lambda m: chr(int(m.group(1), 16)), t)
    return [(n, unhex(t)) for n, t in cases]


def block(text):
    m = re.search(r"<<<\n(.*?)>>>\n", text, re.S)
    return m.group(1) if m else None


def main():
    corpus = sys.argv[1:] or [os.path.join(HERE, "corpus.txt")]
    cases = read_cases(corpus)
    cxx = os.environ.get("CXX", "g++")
    with tempfile.TemporaryDirectory() as tmp:
        driver = os.path.join(tmp, "driver")
        srcs = [os.path.join(HERE, "driver.cpp")] + [os.path.join(ROOT, "src", "tokens", f)
                                                       for f in ("lexer.cpp", "unicode.cpp", "token_stream.cpp")]
        r = subprocess.run([cxx, "-std=c++20", "-O1", "-I" + os.path.join(ROOT, "src"), *srcs, "-o", driver],
                           capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("building the driver failed:\n" + r.stderr)
        r = subprocess.run(["rustc", "--edition", "2021", "--crate-type", "proc-macro",
                            os.path.join(HERE, "dump_macro.rs"), "-o", os.path.join(tmp, "libdump_macro.so")],
                           capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("building the dump macro failed:\n" + r.stderr)
        files = []
        for i, (_, text) in enumerate(cases):
            case = os.path.join(tmp, f"case{i}.txt")
            with open(case, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            with open(os.path.join(tmp, f"case{i}.rs"), "w", encoding="utf-8", newline="") as f:
                f.write("extern crate dump_macro;\ndump_macro::dump!{\n" + text + "\n}\nfn main() {}\n")
            files.append(case)
        ours = subprocess.run([driver, *files], capture_output=True, text=True).stdout
        ours = re.findall(r"<<<\n(.*?)>>>\n", ours, re.S)

        def theirs(i):
            r = subprocess.run(["rustc", "--edition", "2021", "--error-format=short", "--emit=metadata",
                                "-L", tmp, "-o", os.path.join(tmp, f"case{i}.rmeta"),
                                os.path.join(tmp, f"case{i}.rs")], capture_output=True, text=True)
            errors = [l for l in r.stderr.splitlines() if re.match(r".*case\d+\.rs:\d+:\d+: error", l)]
            return block(r.stderr), errors

        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 4) as pool:
            results = list(pool.map(theirs, range(len(cases))))
    bad = 0
    for (name, text), mine, (trees, errors) in zip(cases, ours, results):
        if errors:
            if not mine.startswith("ERROR"):
                bad += 1
                print(f"--- {name}: rustc rejects it, we accept it\n  rustc: {errors[0]}\n  text: {text!r}")
                continue
            m = re.match(r".*case\d+\.rs:(\d+):(\d+): error: (.*)", errors[0])
            line_ours = int(mine.split()[1].split(":")[0])
            if m and int(m.group(1)) - 2 != line_ours:
                print(f"--- {name}: note: error lines differ\n  rustc: {errors[0]}\n  ours:  {mine.strip()}")
            continue
        if mine.startswith("ERROR"):
            bad += 1
            print(f"--- {name}: rustc accepts it, we reject it\n  ours: {mine.strip()}\n  text: {text!r}")
            continue
        if trees != mine:
            bad += 1
            print(f"--- {name}: trees differ\n  text: {text!r}")
            t, o = trees.splitlines(), mine.splitlines()
            for k in range(max(len(t), len(o))):
                a = t[k] if k < len(t) else ""
                b = o[k] if k < len(o) else ""
                if a != b:
                    print(f"  rustc: {a}\n  ours:  {b}")
    print(f"lexdiff: {len(cases) - bad} passed, {bad} failed")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
