// Without `rt-multi-thread` a main function names its flavor.
#[velkor::main(flavor = "current_thread")]
async fn main() {
    println!("{:?}", velkor::runtime::current().expect("inside block_on"));
}
