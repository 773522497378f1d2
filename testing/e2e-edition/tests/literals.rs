//! `c"x"` is no literal in this crate's edition, but it is one where the
//! macro that wrote it was defined.

edition_2021_macros::c_string_test!(c_string_from_a_2021_macro);
