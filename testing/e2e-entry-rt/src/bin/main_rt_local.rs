#[velkor::main(flavor = "local", name = "rt-only")]
async fn main() {
    println!("{:?}", velkor::runtime::current().expect("inside block_on"));
}
