//! The stand-in runtime's `select!`, built on both select helpers, running.

use std::cell::Cell;
use std::future::Future;
use std::pin::Pin;
use std::rc::Rc;
use std::task::{Context, Poll};

/// Ready with `value` on the poll after `pending` pending ones; counts its
/// polls in `polls`.
struct After<T> {
    pending: u32,
    value: Option<T>,
    polls: Rc<Cell<u32>>,
}

impl<T: Unpin> Future for After<T> {
    type Output = T;
    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<T> {
        self.polls.set(self.polls.get() + 1);
        if self.pending == 0 {
            return Poll::Ready(self.value.take().expect("polled after completion"));
        }
        self.pending -= 1;
        cx.waker().wake_by_ref();
        Poll::Pending
    }
}

fn after<T>(pending: u32, value: T) -> After<T> {
    after_counted(pending, value, &Rc::new(Cell::new(0)))
}

fn after_counted<T>(pending: u32, value: T, polls: &Rc<Cell<u32>>) -> After<T> {
    After { pending, value: Some(value), polls: polls.clone() }
}

#[velkor::test]
async fn the_first_branch_to_complete_wins() {
    let winner = velkor::select! {
        a = after(3, 1) => a * 10,
        b = after(1, 2) => b * 10,
        c = after(2, 3) => { c * 10 }
    };
    assert_eq!(winner, 20);
}

#[velkor::test]
async fn ref_and_mut_bindings_receive_the_value() {
    let text = velkor::select! {
        mut s = after(0, String::from("a")) => { s.push('b'); s }
        _ = after(5, ()) => String::new(),
    };
    assert_eq!(text, "ab");

    let (len, n) = velkor::select! {
        (ref s, mut n) = after(1, (String::from("abc"), 1)) => { n += 1; (s.len(), n) },
    };
    assert_eq!((len, n), (3, 2));
}

#[velkor::test]
async fn a_value_that_does_not_match_disables_its_branch() {
    let polls = Rc::new(Cell::new(0));
    let got = velkor::select! {
        Some(x) = after_counted(0, None::<u32>, &polls) => x,
        Some(ref mut y) = after(2, Some(7)) => *y + 100,
    };
    assert_eq!(got, 107);
    // The first branch completed at once and was never polled again.
    assert_eq!(polls.get(), 1);

    let either = velkor::select! {
        Ok(v) | Err(v) = after(0, Err::<u8, u8>(9)) => v,
    };
    assert_eq!(either, 9);
}

#[velkor::test]
async fn else_runs_once_every_branch_is_disabled() {
    let got = velkor::select! {
        Some(x) = after(0, None::<u32>) => x,
        Ok(mut y) = after(2, Err::<u32, ()>(())) => { y += 1; y }
        else => 42,
    };
    assert_eq!(got, 42);

    let only_else: u8 = velkor::select! { else => 1 };
    assert_eq!(only_else, 1);
}

#[velkor::test]
async fn nine_branches_use_a_wider_mask() {
    let got = velkor::select! {
        _ = after(9, ()) => 0,
        _ = after(9, ()) => 1,
        _ = after(9, ()) => 2,
        _ = after(9, ()) => 3,
        _ = after(9, ()) => 4,
        _ = after(9, ()) => 5,
        _ = after(9, ()) => 6,
        None = after(0, Some(())) => 7,
        ref mut v = after(1, 8) => *v,
    };
    assert_eq!(got, 8);
}
