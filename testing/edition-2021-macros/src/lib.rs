//! Macros written in the 2021 edition for a crate of an older one.

#[doc(hidden)]
pub use velkor;

/// A test whose body holds `c"x"`, a literal of the 2021 edition: it stays
/// valid wherever the macro is expanded, since it keeps this crate's edition.
#[macro_export]
macro_rules! c_string_test {
    ($name:ident) => {
        #[$crate::velkor::test]
        async fn $name() {
            assert_eq!(c"x".to_bytes(), b"x");
        }
    };
}
