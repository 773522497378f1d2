//! Shared by the programs and tests of this crate.

/// A future that is pending once before it completes, so that `block_on`
/// has to park and be woken to finish it.
pub struct YieldOnce(bool);

pub fn yield_once() -> YieldOnce {
    YieldOnce(false)
}

impl std::future::Future for YieldOnce {
    type Output = ();
    fn poll(mut self: std::pin::Pin<&mut Self>, cx: &mut std::task::Context<'_>) -> std::task::Poll<()> {
        if self.0 {
            return std::task::Poll::Ready(());
        }
        self.0 = true;
        cx.waker().wake_by_ref();
        std::task::Poll::Pending
    }
}

/// The running runtime's configuration as one line, for the programs to print.
pub fn report() -> String {
    format!("{:?}", velkor::runtime::current().expect("inside block_on"))
}
