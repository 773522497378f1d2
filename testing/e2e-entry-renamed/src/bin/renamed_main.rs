#[velkor2::main(crate = "velkor2", worker_threads = 5)]
async fn main() {
    println!("{:?}", velkor2::runtime::current().expect("inside block_on"));
}
