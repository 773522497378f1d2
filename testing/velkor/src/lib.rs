//! A stand-in for the `velkor` runtime library: exactly what the code that
//! velkor-macros generates calls, and a way for tests to read back how the
//! running runtime was built (`runtime::current()`).
//!
//! Like the real library, its features choose what `main` and `test` are:
//! neither `rt` nor `rt-multi-thread` gives the always-failing stand-ins.

#[cfg(not(feature = "rt"))]
pub use velkor_macros::{main_fail as main, test_fail as test};

#[cfg(all(feature = "rt", not(feature = "rt-multi-thread")))]
pub use velkor_macros::{main_rt as main, test_rt as test};
#[cfg(feature = "rt-multi-thread")]
pub use velkor_macros::{main, test};

#[doc(hidden)]
pub use velkor_macros::{select_priv_clean_pattern, select_priv_declare_output_enum};

mod select;

#[cfg(feature = "rt")]
pub mod runtime;

/// Pins each named local in place: afterwards the name is a `Pin<&mut T>`
/// and the value itself can no longer be reached, so it never moves again.
#[macro_export]
macro_rules! pin {
    ($($x:ident),* $(,)?) => { $(
        #[allow(unused_mut)]
        let mut $x = ::core::pin::pin!($x);
    )* };
}
