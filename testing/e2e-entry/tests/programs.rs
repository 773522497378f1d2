//! Runs the programs of src/bin, each built with `#[velkor::main]`, and
//! compares how their runtime was built (as they print it) and how they exit.

use std::process::Command;

fn config(flavor: &str, workers: &str, paused: &str, panic: &str, name: &str) -> String {
    format!(
        "Config {{ flavor: {flavor}, worker_threads: {workers}, start_paused: {paused}, \
         unhandled_panic: {panic}, name: {name}, enable_all: true }}"
    )
}

fn run(exe: &str, args: &[&str]) -> (String, Option<i32>) {
    let out = Command::new(exe).args(args).output().expect("program runs");
    (String::from_utf8(out.stdout).expect("utf-8"), out.status.code())
}

#[test]
fn programs_build_the_configured_runtime() {
    let none = "None";
    let cases: &[(&str, &[&str], String, i32)] = &[
        (env!("CARGO_BIN_EXE_main_default"), &[], config("MultiThread", none, none, none, none), 0),
        (
            env!("CARGO_BIN_EXE_main_multi_thread"),
            &[],
            config("MultiThread", "Some(3)", none, none, r#"Some("svc \"one\"")"#),
            0,
        ),
        (
            env!("CARGO_BIN_EXE_main_current_thread"),
            &[],
            config("CurrentThread", none, "Some(true)", "Some(ShutdownRuntime)", none),
            0,
        ),
        (
            env!("CARGO_BIN_EXE_main_local"),
            &[],
            config("Local", none, "Some(false)", "Some(Ignore)", r#"Some("raw\\n")"#),
            0,
        ),
        (env!("CARGO_BIN_EXE_main_result"), &[], config("CurrentThread", none, none, none, none), 0),
        (env!("CARGO_BIN_EXE_main_result"), &["--fail"], config("CurrentThread", none, none, none, none), 1),
        (env!("CARGO_BIN_EXE_main_never"), &[], config("MultiThread", none, none, none, none), 0),
        (env!("CARGO_BIN_EXE_main_impl_trait"), &[], config("MultiThread", none, none, none, none), 7),
        (env!("CARGO_BIN_EXE_main_from_macro"), &[], config("MultiThread", "Some(2)", none, none, none), 0),
    ];
    for (exe, args, expected, code) in cases {
        let (stdout, status) = run(exe, args);
        assert_eq!(stdout.trim_end(), expected, "{exe} {args:?}");
        assert_eq!(status, Some(*code), "{exe} {args:?}");
    }
}

#[test]
fn a_large_body_runs_every_statement() {
    let (stdout, status) = run(env!("CARGO_BIN_EXE_main_large"), &[]);
    assert_eq!(status, Some(0));
    assert!(stdout.starts_with("large body sum "), "{stdout}");
}
