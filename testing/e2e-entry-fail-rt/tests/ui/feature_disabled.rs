// Without `rt-multi-thread` a multi-threaded runtime cannot be built: those
// errors are at the attribute. Other messages are as with the full features.

#[velkor::main]
async fn main() {
    named_flavor();
    paused_on_the_default_flavor();
    workers_on_current_thread();
}

#[velkor::main(flavor = "multi_thread")]
async fn named_flavor() {}

#[velkor::main(start_paused = true)]
async fn paused_on_the_default_flavor() {}

#[velkor::test(flavor = "multi_thread")]
async fn test_on_multi_thread() {}

#[velkor::main(flavor = "current_thread", worker_threads = 2)]
async fn workers_on_current_thread() {}
