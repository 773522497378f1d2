// A `main` with parameters: the error is at the name, the malformed
// argument list is never read. The function is still emitted as written, so
// rustc adds its own error about the signature of `main`.

#[velkor::main(flavor = = "local")]
async fn main(args: Vec<String>) {
    drop(args);
}
