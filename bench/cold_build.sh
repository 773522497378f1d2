#!/usr/bin/env bash
# Cold build of velkor-macros as a user's `cargo build` does it: wall and CPU
# seconds of the whole build from an empty target directory, the number of
# C++ translation units, and each unit's own compile time with the flags
# build.rs uses (compiled one at a time, so the figures do not disturb
# each other). The cold build should cost about the slowest unit plus the
# build script and the adapter.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CXX="${CXX:-c++}"
TARGET="$(mktemp -d)"
trap 'rm -rf "$TARGET"' EXIT
cd "$ROOT"

TIMEFORMAT='%R %U %S'
read -r wall user sys < <({ time cargo build --quiet --target-dir "$TARGET" >/dev/null 2>&1; } 2>&1)
cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')

mapfile -t units < <(find src -name '*.cpp' | sort)
slowest=0
slowest_unit=""
total=0
for unit in "${units[@]}"; do
    read -r t _ _ < <({ time "$CXX" -std=c++20 -O2 -fPIC -I src -c "$unit" -o /dev/null; } 2>&1)
    printf '  %6.2f s  %s\n' "$t" "$unit"
    total=$(awk -v a="$total" -v b="$t" 'BEGIN { print a + b }')
    if awk -v a="$t" -v b="$slowest" 'BEGIN { exit !(a > b) }'; then
        slowest=$t
        slowest_unit=$unit
    fi
done

echo "cold cargo build: ${wall} s wall, ${cpu} s CPU ($(nproc) cores)"
echo "translation units: ${#units[@]}, ${total} s of compiling in all"
echo "slowest unit: ${slowest_unit} ${slowest} s"
