//! Each case in ui/ must fail to compile with exactly the diagnostics in its
//! .stderr file (message, line and column as rustc prints them).

#[test]
fn ui() {
    trybuild::TestCases::new().compile_fail("tests/ui/*.rs");
}
