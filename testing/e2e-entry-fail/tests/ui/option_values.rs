// Setter and literal-parser messages: each error is at the literal.

#[velkor::main(worker_threads = 0)]
async fn zero_workers() {}

#[velkor::main(worker_threads = "4")]
async fn workers_as_a_string() {}

#[velkor::main(worker_threads = 18446744073709551616)]
async fn too_many_workers() {}

#[velkor::main(flavor = "single_thread")]
async fn retired_flavor_name() {}

#[velkor::main(flavor = "Local")]
async fn unknown_flavor() {}

#[velkor::main(flavor = "local", flavor = "local")]
async fn flavor_twice() {}

#[velkor::test(start_paused = 1)]
async fn paused_as_an_integer() {}

#[velkor::test(crate = "velkor::")]
async fn crate_is_no_path() {}

#[velkor::test(crate = 5)]
async fn crate_is_no_string() {}

#[velkor::test(unhandled_panic = "Ignore")]
async fn unknown_panic_behavior() {}

#[velkor::test(name = b"worker")]
async fn name_as_a_byte_string() {}

fn main() {
    zero_workers();
    workers_as_a_string();
    too_many_workers();
    retired_flavor_name();
    unknown_flavor();
    flavor_twice();
}
