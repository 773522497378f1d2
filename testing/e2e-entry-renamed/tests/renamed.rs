//! The `crate` option: `velkor` is not a name in this crate, only `velkor2`.

use velkor2::runtime::{current, Flavor, UnhandledPanic};

#[velkor2::test(crate = "velkor2")]
async fn a_test_under_the_renamed_crate() {
    assert_eq!(current().map(|c| c.flavor), Some(Flavor::CurrentThread));
}

// The crate path also leads the unhandled-panic value.
#[velkor2::test(crate = "::velkor2", unhandled_panic = "ignore")]
async fn with_an_absolute_path_and_a_panic_behavior() {
    assert_eq!(current().and_then(|c| c.unhandled_panic), Some(UnhandledPanic::Ignore));
}

#[test]
fn a_program_under_the_renamed_crate() {
    let out = std::process::Command::new(env!("CARGO_BIN_EXE_renamed_main")).output().expect("runs");
    assert!(out.status.success());
    let stdout = String::from_utf8(out.stdout).unwrap();
    assert!(stdout.contains("flavor: MultiThread, worker_threads: Some(5)"), "{stdout}");
}
