// A bare attribute: the multi-threaded runtime, no options.
#[velkor::main]
async fn main() {
    e2e_entry::yield_once().await;
    println!("{}", e2e_entry::report());
}
