// Options written out of their call order, a name with escapes.
#[velkor::main(name = "svc \"one\"", worker_threads = 0x3, flavor = "multi_thread")]
async fn main() {
    println!("{}", e2e_entry::report());
}
