// A `Result` return type: the error comes out of `main` as usual.
#[velkor::main(flavor = "current_thread")]
async fn main() -> Result<(), String> {
    println!("{}", e2e_entry::report());
    let fail = std::env::args().any(|a| a == "--fail");
    if fail {
        return Err("asked to fail".to_string());
    }
    Ok(())
}
