// Writes the functions with very large bodies that the tests include: too
// long to keep in the tree, and their size is the point.
use std::fmt::Write;
use std::path::PathBuf;

const STATEMENTS: usize = 4000;
const DEPTH: usize = 200;

fn large_body() -> String {
    let mut body = String::from("let mut sum: u64 = 0;\n");
    for i in 0..STATEMENTS {
        // No `let` here: each binding opens a debug-info scope inside the
        // previous one, and thousands of those overflow LLVM's stack.
        writeln!(body, "sum += [{i}u64; 2][1]; sum = sum.wrapping_add(0);").unwrap();
    }
    // One statement made of blocks nested DEPTH deep, each with its own `;`.
    for d in 0..DEPTH {
        write!(body, "{{ sum += {d}; ").unwrap();
    }
    body.push_str(&"}".repeat(DEPTH));
    body.push('\n');
    body
}

// The sum the body computes.
fn expected() -> u64 {
    (0..STATEMENTS as u64).sum::<u64>() + (0..DEPTH as u64).sum::<u64>()
}

fn main() {
    let out = PathBuf::from(std::env::var("OUT_DIR").unwrap());
    let body = large_body();
    let main = format!(
        "#[velkor::main]\nasync fn main() {{\n{body}assert_eq!(sum, {});\nprintln!(\"large body sum {{sum}}\");\n}}\n",
        expected()
    );
    std::fs::write(out.join("large_main.rs"), main).unwrap();
    let test = format!(
        "#[velkor::test(flavor = \"multi_thread\")]\nasync fn large_body() -> Result<(), String> {{\n{body}\
         if sum == {} {{ Ok(()) }} else {{ Err(format!(\"sum {{sum}}\")) }}\n}}\n",
        expected()
    );
    std::fs::write(out.join("large_test.rs"), test).unwrap();
    println!("cargo::rerun-if-changed=build.rs");
}
