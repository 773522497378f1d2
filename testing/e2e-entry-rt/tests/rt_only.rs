//! `main_rt` and `test_rt`: the current-thread and local runtimes, with the
//! same defaults as `main` and `test`.

use std::process::Command;

use velkor::runtime::{current, Flavor, UnhandledPanic};

#[velkor::test]
async fn a_test_defaults_to_the_current_thread_runtime() {
    let c = current().expect("inside block_on");
    assert_eq!((c.flavor, c.worker_threads), (Flavor::CurrentThread, None));
}

#[velkor::test(flavor = "local", start_paused = true, unhandled_panic = "shutdown_runtime")]
async fn the_local_runtime_with_options() {
    let c = current().expect("inside block_on");
    assert_eq!(c.flavor, Flavor::Local);
    assert_eq!(c.start_paused, Some(true));
    assert_eq!(c.unhandled_panic, Some(UnhandledPanic::ShutdownRuntime));
}

#[test]
fn programs_run_on_the_flavor_they_name() {
    let cases = [
        (env!("CARGO_BIN_EXE_main_rt"), "flavor: CurrentThread", "name: None"),
        (env!("CARGO_BIN_EXE_main_rt_local"), "flavor: Local", "name: Some(\"rt-only\")"),
    ];
    for (exe, flavor, name) in cases {
        let out = Command::new(exe).output().expect("program runs");
        assert!(out.status.success(), "{exe}");
        let stdout = String::from_utf8(out.stdout).unwrap();
        assert!(stdout.contains(flavor) && stdout.contains(name), "{exe}: {stdout}");
    }
}
