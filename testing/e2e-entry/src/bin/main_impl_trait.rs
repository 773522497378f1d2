// An `impl Trait` return type compiles too.
#[velkor::main]
async fn main() -> impl std::process::Termination {
    println!("{}", e2e_entry::report());
    std::process::ExitCode::from(7)
}
