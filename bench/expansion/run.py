#!/usr/bin/env python3
"""Expansion cost of #[velkor::test] and #[velkor::main] under `cargo check`.

Generates a workspace with, for each of the two attributes, three crates of
the same N functions:

  macro     each function under the attribute itself;
  identity  the expansion written out by hand, under an attribute that
            returns its item unchanged (bench/expansion/identity);
  plain     the expansion written out by hand, no attribute;

and the same three for the pattern helper of `select!` (patterns.py).

The dependency builds are warmed first, so that only each crate's own check
is timed; every variant is then checked R times (interleaved) after touching
its source, and the medians and ratios are printed.

    python3 bench/expansion/run.py [--functions 2000] [--repeat 7] [--workdir DIR]
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import patterns  # the pattern helper's crates, beside this script

ROOT = Path(__file__).resolve().parents[2]
VELKOR = ROOT / "testing" / "velkor"
IDENTITY = ROOT / "bench" / "expansion" / "identity"

LINTS = ("#[allow(clippy::expect_used, clippy::diverging_sub_expression, "
         "clippy::needless_return, clippy::unwrap_in_result)]")


def body(i):
    return (f"let n = ::std::future::ready({i}u64).await;\n"
            f"    let v: Vec<u64> = (0..n % 5 + 1).collect();\n"
            f"    assert_eq!(v.len() as u64, n % 5 + 1);")


def test_macro(i):
    return f"#[velkor::test]\nasync fn t_{i}() {{\n    {body(i)}\n}}\n"


def last_block(constructor):
    return (f"    {LINTS}\n    {{\n        use velkor::runtime::Builder;\n"
            f"        return Builder::{constructor}().enable_all().build()"
            f".expect(\"Failed building the Runtime\").block_on(body);\n    }}\n}}\n")


def test_expanded(i, attr):
    return (f"{attr}#[::core::prelude::v1::test]\nfn t_{i}() {{\n"
            f"    let body = async {{\n    {body(i)}\n    }};\n"
            f"    velkor::pin!(body);\n"
            f"    let body: ::core::pin::Pin<&mut dyn ::core::future::Future<Output = ()>> = body;\n"
            + last_block("new_current_thread"))


def main_macro(i):
    return f"#[velkor::main]\npub async fn m_{i}() {{\n    {body(i)}\n}}\n"


def main_expanded(i, attr):
    return (f"{attr}pub fn m_{i}() {{\n"
            f"    let body = async {{\n    {body(i)}\n    }};\n"
            f"    let body = {{\n        if false {{\n"
            f"            let _: &dyn ::core::future::Future<Output = ()> = &body;\n"
            f"        }}\n        body\n    }};\n"
            + last_block("new_multi_thread"))


IDENTITY_ATTR = "#[identity::identity]\n"

# name -> (function writer, whether the crate is checked as a test crate)
VARIANTS = {
    "test_macro": (test_macro, True),
    "test_identity": (lambda i: test_expanded(i, IDENTITY_ATTR), True),
    "test_plain": (lambda i: test_expanded(i, ""), True),
    "main_macro": (main_macro, False),
    "main_identity": (lambda i: main_expanded(i, IDENTITY_ATTR), False),
    "main_plain": (lambda i: main_expanded(i, ""), False),
}
VARIANTS.update(patterns.VARIANTS)


def write_workspace(work, functions):
    members = ", ".join(f'"{name}"' for name in VARIANTS)
    (work / "Cargo.toml").write_text(f"[workspace]\nresolver = \"2\"\nmembers = [{members}]\n")
    for name, (writer, _) in VARIANTS.items():
        crate = work / name
        (crate / "src").mkdir(parents=True, exist_ok=True)
        (crate / "Cargo.toml").write_text(
            f"[package]\nname = \"{name}\"\nversion = \"0.1.0\"\nedition = \"2021\"\npublish = false\n\n"
            f"[dependencies]\n"
            f"velkor = {{ path = \"{VELKOR}\", features = [\"rt-multi-thread\"] }}\n"
            f"identity = {{ path = \"{IDENTITY}\" }}\n")
        text = "#![allow(dead_code)]\n\n" + "\n".join(writer(i) for i in range(functions))
        (crate / "src" / "lib.rs").write_text(text)


def check(work, name, env):
    is_test = VARIANTS[name][1]
    cmd = ["cargo", "check", "-q", "-p", name] + (["--tests"] if is_test else [])
    lib = work / name / "src" / "lib.rs"
    os.utime(lib)  # a fresh mtime: cargo re-checks the crate, and only it
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(cmd, cwd=work, env=env, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit(f"`{' '.join(cmd)}` failed:\n{done.stderr[-4000:]}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return elapsed, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--functions", type=int, default=2000)
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--workdir", type=Path, help="keep the generated workspace here")
    args = parser.parse_args()

    work = args.workdir or Path(tempfile.mkdtemp(prefix="velkor-bench-"))
    work.mkdir(parents=True, exist_ok=True)
    write_workspace(work, args.functions)
    env = dict(os.environ, CARGO_TARGET_DIR=str(work / "target"), CARGO_NET_OFFLINE="true")

    print(f"workspace {work}: {args.functions} functions per crate, {args.repeat} timed checks each")
    # Warm-up: the dependencies (the stand-in runtime, velkor-macros with its
    # C++ core, the identity macro) and one check of every crate.
    for name in VARIANTS:
        check(work, name, env)

    wall = {name: [] for name in VARIANTS}
    cpu = {name: [] for name in VARIANTS}
    for _ in range(args.repeat):
        for name in VARIANTS:
            w, c = check(work, name, env)
            wall[name].append(w)
            cpu[name].append(c)
    median = {name: statistics.median(t) for name, t in wall.items()}
    median_cpu = {name: statistics.median(t) for name, t in cpu.items()}

    # Wall time is what the user waits for; CPU time (user + system of the
    # cargo and rustc processes) is steadier on a shared machine.
    print(f"{'crate':<16}{'wall s':>9}{'min':>8}{'max':>8}{'cpu s':>9}")
    for name, t in wall.items():
        print(f"{name:<16}{median[name]:>9.3f}{min(t):>8.3f}{max(t):>8.3f}{median_cpu[name]:>9.3f}")
    for label, m_of in (("wall", median), ("cpu", median_cpu)):
        for kind in ("test", "main", "pattern"):
            m, i, p = (m_of[f"{kind}_{v}"] for v in ("macro", "identity", "plain"))
            print(f"{kind} ({label}): macro/identity {m / i:.3f}   macro/plain {m / p:.3f}   "
                  f"identity/plain {i / p:.3f}")

    if args.workdir is None:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
