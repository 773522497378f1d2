//! Writes the 5,000-deep input of the output-enum test.

use std::fs;
use std::path::PathBuf;

fn main() {
    const DEPTH: usize = 5_000;
    let nested = format!("{}x{}", "(".repeat(DEPTH), ")".repeat(DEPTH));
    let source = format!("velkor::select_priv_declare_output_enum!((first {nested}));\n");
    let out = PathBuf::from(std::env::var_os("OUT_DIR").expect("OUT_DIR is set by cargo"));
    fs::write(out.join("deep.rs"), source).expect("OUT_DIR is writable");
    println!("cargo:rerun-if-changed=build.rs");
}
