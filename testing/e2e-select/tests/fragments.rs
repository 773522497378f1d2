//! Patterns that a declarative macro writes, with a path fragment (`$p:path`,
//! which reaches the helpers in an invisible group) in front of a
//! tuple-struct or struct pattern's fields. Each row builds the same code
//! twice: through the fragment, and from the plain tokens as its control (a
//! `tt` is forwarded unwrapped). A `mut` that cleaning leaves in place moves
//! out of the shared reference the value is matched through, and does not
//! compile.

#[allow(dead_code)]
enum E {
    A,
    B(String),
    C { f: String },
}

// The positions: each takes the path's tokens and writes one test.

// Straight through the pattern helper, matching a reference.
macro_rules! clean_tuple {
    ($($p:tt)*) => {
        #[test]
        fn cleaned() {
            let value = E::B(String::from("b"));
            let velkor::select_priv_clean_pattern!($($p)*(mut x)) = &value else { unreachable!() };
            let x: &String = x;
            assert_eq!(x, "b");
        }
    };
}
macro_rules! clean_struct {
    ($($p:tt)*) => {
        #[test]
        fn cleaned() {
            let value = E::C { f: String::from("c") };
            let velkor::select_priv_clean_pattern!($($p)* { f: mut x }) = &value else { unreachable!() };
            let x: &String = x;
            assert_eq!(x, "c");
        }
    };
}

// As a `select!` branch, whose handler gets the value itself.
macro_rules! select_tuple {
    ($($p:tt)*) => {
        #[velkor::test]
        async fn selected() {
            let got = velkor::select! {
                $($p)*(mut s) = std::future::ready(E::B(String::from("a"))) => { s.push('b'); s }
                else => String::new(),
            };
            assert_eq!(got, "ab");
        }
    };
}
macro_rules! select_struct {
    ($($p:tt)*) => {
        #[velkor::test]
        async fn selected() {
            let got = velkor::select! {
                $($p)* { f: mut s } = std::future::ready(E::C { f: String::from("a") }) => { s.push('c'); s }
                else => String::new(),
            };
            assert_eq!(got, "ac");
        }
    };
}

macro_rules! forward {
    ($position:ident, $f:path) => {
        $position!($f);
    };
}

// One row: `forwarded` through the fragment, `written_out` its control.
macro_rules! row {
    ($row:ident: $position:ident [$($f:tt)*]) => {
        mod $row {
            use super::E;
            mod forwarded {
                use super::E;
                forward!($position, $($f)*);
            }
            mod written_out {
                use super::E;
                $position!($($f)*);
            }
        }
    };
}

row!(clean_tuple_struct: clean_tuple [E::B]);
row!(clean_struct_fields: clean_struct [E::C]);
row!(select_tuple_struct: select_tuple [E::B]);
row!(select_struct_fields: select_struct [self::E::C]);
