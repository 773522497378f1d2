// After a configuration error the function is still emitted (on the
// fallback runtime), so a mistake in its body is reported as well.

#[velkor::main(worker_threads = 0)]
async fn main() {
    let _count: u32 = "three";
}
