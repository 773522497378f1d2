// `-> !` compiles: no type check is generated for the never type.
#[velkor::main]
async fn main() -> ! {
    println!("{}", e2e_entry::report());
    std::process::exit(0)
}
