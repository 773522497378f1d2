#[velkor::main]
async fn main() {
    println!("never built");
}
