// A function without `async`: the error is at `fn`, and the options are
// never read.

#[velkor::main(runtime = 1)]
fn main() {}

#[velkor::test]
pub fn not_async() {}
