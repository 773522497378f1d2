//! A small program whose items velkor-macros writes: its `main` (through
//! `#[velkor::main]`) and a `select!` over three futures, whose output enum,
//! mask and cleaned branch patterns come from the two select helpers.

use std::future::Future;
use std::pin::Pin;
use std::task::{Context, Poll};

/// Ready with `value` after `pending` polls that return `Pending`.
struct After<T> {
    pending: u32,
    value: Option<T>,
}

impl<T: Unpin> Future for After<T> {
    type Output = T;
    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<T> {
        if self.pending == 0 {
            return Poll::Ready(self.value.take().expect("polled after completion"));
        }
        self.pending -= 1;
        cx.waker().wake_by_ref();
        Poll::Pending
    }
}

fn after<T>(pending: u32, value: T) -> After<T> {
    After { pending, value: Some(value) }
}

#[velkor::main(worker_threads = 2, name = "demo")]
async fn main() {
    let config = velkor::runtime::current().expect("main runs inside the runtime");
    println!("runtime built by #[velkor::main]: {config:?}");

    // The socket answers first, but with nothing: its branch is disabled and
    // the timer wins.
    let outcome = velkor::select! {
        ms = after(3, 250u64) => format!("timer fired after {ms} ms"),
        Some(mut text) = after(1, None::<String>) => { text.push('!'); text }
        () = after(5, ()) => "shutdown was requested".to_string(),
        else => "every branch was disabled".to_string(),
    };
    println!("select!: {outcome}");
}
