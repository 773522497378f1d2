#!/bin/sh
# Compares tokens::to_lowercase with Rust's str::to_lowercase on every scalar
# value and on 200,000 generated words. Needs rustc and a C++20 compiler.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rustc -O "$here/lowercase_sample.rs" -o "$tmp/sample"
${CXX:-g++} -std=c++20 -O2 -I"$root/src" "$here/check_lowercase.cpp" "$root/src/tokens/unicode.cpp" -o "$tmp/check"
"$tmp/sample" | "$tmp/check"
