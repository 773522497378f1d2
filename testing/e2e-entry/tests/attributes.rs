//! `#[velkor::test]` functions that really run on the runtime the attribute
//! configured, and check it from inside.

use e2e_entry::yield_once;
use velkor::runtime::{current, Config, Flavor, UnhandledPanic};

fn config(flavor: Flavor) -> Config {
    Config { flavor, worker_threads: None, start_paused: None, unhandled_panic: None, name: None, enable_all: true }
}

#[velkor::test]
async fn defaults_to_the_current_thread_runtime() {
    yield_once().await;
    assert_eq!(current(), Some(config(Flavor::CurrentThread)));
}

#[velkor::test(flavor = "multi_thread", worker_threads = 2)]
async fn multi_thread_with_workers() {
    assert_eq!(current(), Some(Config { worker_threads: Some(2), ..config(Flavor::MultiThread) }));
}

#[velkor::test(name = "named", unhandled_panic = "shutdown_runtime", start_paused = true)]
async fn current_thread_options() {
    let expected = Config {
        start_paused: Some(true),
        unhandled_panic: Some(UnhandledPanic::ShutdownRuntime),
        name: Some("named".to_string()),
        ..config(Flavor::CurrentThread)
    };
    assert_eq!(current(), Some(expected));
}

// A text-direction control reaches the runtime's name; the generated literal
// carries it escaped, so the compiler's lint on raw controls does not fire.
#[velkor::test(flavor = "local", name = "\u{2067}x\u{202a}")]
async fn name_with_text_direction_controls() {
    let expected = Config { name: Some("\u{2067}x\u{202a}".to_string()), ..config(Flavor::Local) };
    assert_eq!(current(), Some(expected));
}

#[velkor::test(flavor = "local", unhandled_panic = "ignore",)]
async fn local_flavor() {
    let expected = Config { unhandled_panic: Some(UnhandledPanic::Ignore), ..config(Flavor::Local) };
    assert_eq!(current(), Some(expected));
}

#[velkor::test]
async fn returns_a_result() -> Result<(), String> {
    yield_once().await;
    current().map(|_| ()).ok_or_else(|| "no runtime".to_string())
}

// Attributes after the macro's stay on the generated test.
#[velkor::test]
#[should_panic(expected = "from the body")]
async fn panics_propagate() {
    yield_once().await;
    panic!("from the body");
}

#[velkor::test]
#[ignore = "shows that #[ignore] is kept"]
async fn ignored() {
    panic!("never runs");
}

// The item's groups reach the attributes after ours as the compiler made
// them, each with its own delimiters' spans.
#[velkor::test]
#[span_probe::delimiters]
async fn groups_keep_their_delimiter_spans() {
    let pairs = vec![(1, [2]), (3, [4])];
    assert_eq!(pairs[1].1, [4]);
    let _ = 1;
}

// The body borrows across an await: the future is pinned in place.
#[velkor::test]
async fn body_holds_borrows_across_awaits() {
    let v = vec![1, 2, 3];
    let first = &v[0];
    yield_once().await;
    assert_eq!(*first, 1);
}

// Groups nested in the body in every way it can hold them (its inner
// attribute, a statement's attribute, macro calls with each delimiter,
// closures, a labeled block, an async block) come back as written.
#[velkor::test]
async fn body_groups_of_every_kind() {
    #![allow(clippy::needless_return)]
    #[allow(unused_variables)]
    let unused = [1u8; 3];
    let v = vec![1, 2, 3];
    let sum: i32 = v.iter().map(|x| { x * 2 }).sum();
    let label = 'outer: {
        if sum > 0 {
            break 'outer sum;
        }
        0
    };
    let nested = async { (v[0], [v[1]]) }.await;
    macro_rules! twice { ($e:expr) => { $e * 2 } }
    assert_eq!((sum, label, nested, twice! {3}), (12, 12, (1, [2]), 6));
}

macro_rules! forwarded_test {
    ($(#[$m:meta])* $vis:vis fn $name:ident() -> $ret:ty $body:block) => {
        $(#[$m])*
        #[velkor::test(flavor = "multi_thread")]
        $vis async fn $name() -> $ret $body
    };
}

forwarded_test! {
    /// Written by a declarative macro.
    pub fn from_a_declarative_macro() -> Result<(), String> {
        yield_once().await;
        match current() {
            Some(c) if c.flavor == Flavor::MultiThread => Ok(()),
            other => Err(format!("{other:?}")),
        }
    }
}

mod large {
    include!(concat!(env!("OUT_DIR"), "/large_test.rs"));
}
