//! Code that a declarative macro writes reaches the attribute with every
//! forwarded fragment (`$p:path`, `$l:lifetime`, `$t:ty`, ...) wrapped in an
//! invisible group. Each row of the table at the bottom puts one fragment
//! into one position and builds the same item twice: once through the
//! fragment, once from the plain tokens (a `tt` is forwarded unwrapped, so
//! the attribute sees the code as if written out), which is the control.

use std::fmt::Debug;
use velkor::runtime::{current, Flavor};

// The positions: each takes the fragment's tokens and writes one function
// under `#[velkor::main]` with a test that calls it.

// A path fragment in every bound position of a signature.
macro_rules! bounds {
    ($($p:tt)*) => {
        #[velkor::main]
        async fn run<T: $($p)*>(a: impl $($p)*, b: Box<dyn $($p)* + Send>) -> Result<(), Box<dyn $($p)*>>
        where
            T: $($p)*,
        {
            let _ = (a, b);
            Ok(())
        }

        #[test]
        fn runs() {
            run::<u8>(1u8, Box::new(2u8)).unwrap();
        }
    };
}

// A lifetime fragment as a parameter, in bounds, references and where clauses.
macro_rules! lifetimes {
    ($($l:tt)*) => {
        #[velkor::main]
        async fn run<$($l)*, T: $($l)* + Debug>(
            s: &$($l)* str,
            x: &$($l)* u8,
            t: T,
            d: Box<dyn Debug + $($l)*>,
        ) -> (&$($l)* str, u8)
        where
            $($l)*: $($l)*,
            T: $($l)*,
        {
            let _ = (t, d);
            (s, *x)
        }

        #[test]
        fn runs() {
            assert_eq!(run("s", &7, 1u8, Box::new(())), ("s", 7));
        }
    };
}

// A literal fragment as the ABI of the function and of a fn pointer type.
macro_rules! abi {
    ($($abi:tt)*) => {
        extern "C" fn seven() -> u8 {
            7
        }

        #[velkor::main]
        async extern $($abi)* fn run(f: extern $($abi)* fn() -> u8) -> u8 {
            f()
        }

        #[test]
        fn runs() {
            assert_eq!(run(seven), 7);
        }
    };
}

// A block fragment as the body after a where clause.
macro_rules! body_after_where {
    ($($body:tt)*) => {
        #[velkor::main]
        async fn run() -> u8
        where
            u8: Copy
        $($body)*

        #[test]
        fn runs() {
            assert_eq!(run(), 3);
        }
    };
}

// A type fragment as a const parameter's type, a parameter's type, the
// return type and a where clause's bounded type.
macro_rules! types {
    ($($t:tt)*) => {
        #[velkor::main]
        async fn run<const N: $($t)*>(x: $($t)*) -> $($t)*
        where
            $($t)*: Copy,
        {
            x + N
        }

        #[test]
        fn runs() {
            assert_eq!(run::<2>(1), 3);
        }
    };
}

// A type fragment as the return type of a function that never returns:
// `!` gets no type check, as written out.
macro_rules! never_returns {
    ($($t:tt)*) => {
        #[velkor::main]
        async fn run() -> $($t)* {
            panic!("diverged")
        }

        #[test]
        #[should_panic(expected = "diverged")]
        fn runs() {
            run()
        }
    };
}

// In the attribute's argument list: a whole item, an item's name, a value.
macro_rules! argument {
    ($($m:tt)*) => {
        #[velkor::main($($m)*, worker_threads = 3)]
        async fn run() -> Option<(Flavor, Option<usize>)> {
            current().map(|c| (c.flavor, c.worker_threads))
        }

        #[test]
        fn runs() {
            assert_eq!(run(), Some((Flavor::MultiThread, Some(3))));
        }
    };
}
macro_rules! argument_name {
    ($($p:tt)*) => {
        #[velkor::main(flavor = "multi_thread", $($p)* = 3)]
        async fn run() -> Option<usize> {
            current().and_then(|c| c.worker_threads)
        }

        #[test]
        fn runs() {
            assert_eq!(run(), Some(3));
        }
    };
}
macro_rules! argument_value {
    ($($v:tt)*) => {
        #[velkor::main(flavor = "multi_thread", worker_threads = $($v)*)]
        async fn run() -> Option<usize> {
            current().and_then(|c| c.worker_threads)
        }

        #[test]
        fn runs() {
            assert_eq!(run(), Some(3));
        }
    };
}

// A meta fragment as an attribute of the function: the lint it allows is
// denied around it, so the attribute must reach the generated function.
macro_rules! item_attribute {
    ($($m:tt)*) => {
        #[deny(unused_variables)]
        mod denied {
            #[$($m)*]
            #[velkor::main]
            pub async fn run() -> u8 {
                let unused = 1;
                4
            }
        }

        #[test]
        fn runs() {
            assert_eq!(denied::run(), 4);
        }
    };
}

// Captures the tokens as a fragment of the given kind and hands it on: the
// fragment then reaches the attribute in an invisible group.
macro_rules! forward {
    ($position:ident, path, $f:path) => { $position!($f); };
    ($position:ident, lifetime, $f:lifetime) => { $position!($f); };
    ($position:ident, literal, $f:literal) => { $position!($f); };
    ($position:ident, block, $f:block) => { $position!($f); };
    ($position:ident, ty, $f:ty) => { $position!($f); };
    ($position:ident, meta, $f:meta) => { $position!($f); };
    ($position:ident, expr, $f:expr) => { $position!($f); };
}

// One row: `forwarded` through the fragment, `written_out` its control.
macro_rules! row {
    ($row:ident: $position:ident, $kind:ident [$($f:tt)*]) => {
        mod $row {
            #[allow(unused_imports)]
            use super::*;
            mod forwarded {
                #[allow(unused_imports)]
                use super::*;
                forward!($position, $kind, $($f)*);
            }
            mod written_out {
                #[allow(unused_imports)]
                use super::*;
                $position!($($f)*);
            }
        }
    };
}

row!(path_in_bounds: bounds, path [std::fmt::Debug]);
row!(lifetime_in_signature: lifetimes, lifetime ['a]);
row!(literal_abi: abi, literal ["C"]);
row!(block_after_where: body_after_where, block [{ 3 }]);
row!(type_in_signature: types, ty [usize]);
row!(never_type_returned: never_returns, ty [!]);
row!(meta_argument: argument, meta [flavor = "multi_thread"]);
row!(path_argument_name: argument_name, path [worker_threads]);
row!(literal_argument_value: argument_value, literal [3]);
row!(expr_argument_value: argument_value, expr [3]);
row!(meta_item_attribute: item_attribute, meta [allow(unused_variables)]);
