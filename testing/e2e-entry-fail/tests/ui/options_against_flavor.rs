// Options that the resolved flavor rules out: each error is at the value.

#[velkor::main(flavor = "current_thread", worker_threads = 4)]
async fn workers_on_current_thread() {}

#[velkor::main(start_paused = true)]
async fn paused_on_the_default_multi_thread() {}

#[velkor::test(flavor = "multi_thread", unhandled_panic = "ignore")]
async fn panic_behavior_on_multi_thread() {}

#[velkor::main(flavor = "multi_thread", start_paused = false, unhandled_panic = "ignore")]
async fn only_the_first_is_reported() {}

fn main() {
    workers_on_current_thread();
    paused_on_the_default_multi_thread();
    only_the_first_is_reported();
}
