#!/usr/bin/env bash
# Cold build of velkor-macros as a dependency, against the same for a small
# attribute macro on syn 1 (full) + quote + proc-macro2 (bench/syn-stack):
# what a user's `cargo build` pays for either (dev profile, empty target
# directory). Each is the one dependency of a tiny library crate, so both are
# built with cargo's profile for proc-macro dependencies; the crate itself
# only re-exports the macro and costs next to nothing. Incremental compilation
# is off, as for any dependency from a registry (path dependencies would get
# it, which costs both sides CPU that no user of a published crate pays).
#
# The two alternate within every run, on all cores and on 2 cores
# (`taskset -c 0,1`: cargo sees 2 CPUs, and the build script is checked to
# have been granted NUM_JOBS=2). Prints the medians of wall and CPU seconds
# (user + system of the whole process tree) and the ratios velkor-macros /
# syn stack.
#
#     bench/cold_build.sh [RUNS]     (default 5)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RUNS="${1:-5}"
TWO_CORES="${VK_TWO_CORES:-0,1}"

missing=()
for p in librust-syn-dev librust-quote-dev librust-proc-macro2-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "bench/cold_build.sh: the syn stack comes from Debian's packaged crates; missing: ${missing[*]}" >&2
    echo "install them with: apt-get install ${missing[*]}" >&2
    exit 1
fi

export CARGO_INCREMENTAL=0
WORK="$(mktemp -d /tmp/velkor-cold.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

# consumer NAME DEPENDENCY USE: a library crate whose one dependency is the
# macro crate under test. Debian's registry, offline, for both.
consumer() {
    mkdir -p "$WORK/$1/src" "$WORK/$1/.cargo"
    cp "$ROOT/bench/syn-stack/.cargo/config.toml" "$WORK/$1/.cargo/"
    printf '[package]\nname = "user-%s"\nversion = "0.1.0"\nedition = "2021"\n\n[dependencies]\n%s\n\n[workspace]\n' \
        "$1" "$2" >"$WORK/$1/Cargo.toml"
    echo "$3" >"$WORK/$1/src/lib.rs"
}
consumer velkor "velkor-macros = { path = \"$ROOT\" }" "pub use velkor_macros::main;"
consumer syn "syn-stack = { path = \"$ROOT/bench/syn-stack\" }" "pub use syn_stack::wrap;"

# build CRATE CORES: one cold build; appends "wall cpu" to $WORK/CRATE-CORES.
build() {
    local crate="$1" cores="$2" target="$WORK/target-$1"
    local pin=()
    [ "$cores" = all ] || pin=(taskset -c "$TWO_CORES")
    rm -rf "$target"
    local TIMEFORMAT='%R %U %S'
    if ! { time (cd "$WORK/$crate" && "${pin[@]}" cargo build --quiet --target-dir "$target" \
        >"$WORK/log" 2>&1); } 2>"$WORK/time"; then
        echo "cargo build of the $crate consumer failed:" >&2
        tail -n 40 "$WORK/log" >&2
        exit 1
    fi
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$WORK/time" >>"$WORK/$crate-$cores"
    if [ "$crate" = velkor ]; then
        local granted
        granted="$(grep -h '^velkor-macros: NUM_JOBS=' "$target"/debug/build/velkor-macros-*/output || true)"
        echo "$cores cores: ${granted#velkor-macros: }" >>"$WORK/granted"
    fi
}

median() {  # column of $WORK/FILE
    cut -d' ' -f"$2" "$WORK/$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before"
# Warm-up, not timed: lock files, and the sources in the page cache.
build velkor all
build syn all
rm -f "$WORK"/velkor-* "$WORK"/syn-* "$WORK/granted"

for ((r = 1; r <= RUNS; r++)); do
    for cores in all 2; do
        if ((r % 2)); then
            build velkor "$cores"
            build syn "$cores"
        else
            build syn "$cores"
            build velkor "$cores"
        fi
    done
done

echo "load average $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "build script of velkor-macros: $(sort -u "$WORK/granted" | paste -sd';' | sed 's/;/; /g')"
if ! grep -q '^2 cores: NUM_JOBS=2,' "$WORK/granted"; then
    echo "warning: under taskset -c $TWO_CORES the build script did not report NUM_JOBS=2" >&2
fi
echo
echo "cold cargo build as a dependency (dev profile), median of $RUNS alternated runs"
printf '%-8s %-22s %8s %8s\n' cores crate "wall s" "CPU s"
for cores in all 2; do
    for crate in velkor syn; do
        name=velkor-macros
        [ "$crate" = syn ] && name="syn stack (syn-stack)"
        printf '%-8s %-22s %8.2f %8.2f\n' "$cores" "$name" "$(median "$crate-$cores" 1)" "$(median "$crate-$cores" 2)"
    done
done
echo
for cores in all 2; do
    awk -v c="$cores" -v vw="$(median "velkor-$cores" 1)" -v vc="$(median "velkor-$cores" 2)" \
        -v sw="$(median "syn-$cores" 1)" -v sc="$(median "syn-$cores" 2)" \
        'BEGIN { printf "%s cores: velkor-macros / syn stack: CPU %.2fx, wall %.2fx\n", c, vc / sc, vw / sw }'
done
