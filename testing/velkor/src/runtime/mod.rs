//! The runtime builder, and a runtime whose `block_on` really drives a
//! future to completion on the calling thread.

use std::cell::RefCell;
use std::future::Future;
use std::io;
use std::marker::PhantomData;
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};
use std::thread::{self, Thread};

/// What a runtime does with a panic in a task it runs.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub enum UnhandledPanic {
    Ignore,
    ShutdownRuntime,
}

/// Which builder constructor and build method made a runtime.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub enum Flavor {
    CurrentThread,
    MultiThread,
    /// `new_current_thread()` then `build_local(..)`.
    Local,
}

/// How a runtime was built: every builder call is recorded, unset options
/// stay `None`.
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct Config {
    pub flavor: Flavor,
    pub worker_threads: Option<usize>,
    pub start_paused: Option<bool>,
    pub unhandled_panic: Option<UnhandledPanic>,
    pub name: Option<String>,
    pub enable_all: bool,
}

thread_local! {
    static CURRENT: RefCell<Option<Config>> = const { RefCell::new(None) };
}

/// The configuration of the runtime whose `block_on` is running on this
/// thread, if any.
pub fn current() -> Option<Config> {
    CURRENT.with(|c| c.borrow().clone())
}

#[derive(Debug, Clone)]
pub struct Builder {
    config: Config,
}

impl Builder {
    #[cfg(feature = "rt-multi-thread")]
    pub fn new_multi_thread() -> Builder {
        Builder::with_flavor(Flavor::MultiThread)
    }

    pub fn new_current_thread() -> Builder {
        Builder::with_flavor(Flavor::CurrentThread)
    }

    fn with_flavor(flavor: Flavor) -> Builder {
        Builder {
            config: Config {
                flavor,
                worker_threads: None,
                start_paused: None,
                unhandled_panic: None,
                name: None,
                enable_all: false,
            },
        }
    }

    /// Panics on 0, as the real builder does.
    pub fn worker_threads(&mut self, count: usize) -> &mut Self {
        assert!(count > 0, "worker_threads must be greater than 0");
        self.config.worker_threads = Some(count);
        self
    }

    pub fn start_paused(&mut self, paused: bool) -> &mut Self {
        self.config.start_paused = Some(paused);
        self
    }

    pub fn unhandled_panic(&mut self, behavior: UnhandledPanic) -> &mut Self {
        self.config.unhandled_panic = Some(behavior);
        self
    }

    pub fn name(&mut self, name: impl Into<String>) -> &mut Self {
        self.config.name = Some(name.into());
        self
    }

    pub fn enable_all(&mut self) -> &mut Self {
        self.config.enable_all = true;
        self
    }

    pub fn build(&mut self) -> io::Result<Runtime> {
        Ok(Runtime { config: self.config.clone() })
    }

    /// Only a current-thread builder can make a local runtime.
    pub fn build_local(&mut self, _options: LocalOptions) -> io::Result<LocalRuntime> {
        if self.config.flavor != Flavor::CurrentThread {
            return Err(io::Error::other("a local runtime needs new_current_thread()"));
        }
        let mut config = self.config.clone();
        config.flavor = Flavor::Local;
        Ok(LocalRuntime { config, _not_send: PhantomData })
    }
}

/// Options of `build_local`; the generated code passes `Default::default()`.
#[derive(Debug, Default)]
#[non_exhaustive]
pub struct LocalOptions {}

#[derive(Debug)]
pub struct Runtime {
    config: Config,
}

impl Runtime {
    pub fn block_on<F: Future>(&self, future: F) -> F::Output {
        run(&self.config, future)
    }
}

/// A runtime bound to the thread that built it.
#[derive(Debug)]
pub struct LocalRuntime {
    config: Config,
    _not_send: PhantomData<*const ()>,
}

impl LocalRuntime {
    pub fn block_on<F: Future>(&self, future: F) -> F::Output {
        run(&self.config, future)
    }
}

/// Wakes the thread parked in `run`.
struct ThreadWaker(Thread);

impl Wake for ThreadWaker {
    fn wake(self: Arc<Self>) {
        self.0.unpark();
    }

    fn wake_by_ref(self: &Arc<Self>) {
        self.0.unpark();
    }
}

/// Restores the previous `current()` when `run` ends, panics included.
struct Enter(Option<Config>);

impl Drop for Enter {
    fn drop(&mut self) {
        let previous = self.0.take();
        CURRENT.with(|c| *c.borrow_mut() = previous);
    }
}

fn run<F: Future>(config: &Config, future: F) -> F::Output {
    let _enter = Enter(CURRENT.with(|c| c.replace(Some(config.clone()))));
    let mut future = std::pin::pin!(future);
    let waker = Waker::from(Arc::new(ThreadWaker(thread::current())));
    let mut cx = Context::from_waker(&waker);
    loop {
        match future.as_mut().poll(&mut cx) {
            Poll::Ready(value) => return value,
            // A wake that came before the park makes the park return at once.
            Poll::Pending => thread::park(),
        }
    }
}
