//! A small program whose items velkor-macros writes: its `main` (through
//! `#[velkor::main]`), the output enum that a three-branch `select!`
//! declares, and its mask type.

use std::mem::size_of;

mod race {
    velkor::select_priv_declare_output_enum!((timer socket shutdown));
}

fn report(outcome: &race::Out<u64, &str, ()>) -> String {
    match outcome {
        race::Out::_0(ms) => format!("branch 0 (timer) fired after {ms} ms"),
        race::Out::_1(bytes) => format!("branch 1 (socket) read {bytes:?}"),
        race::Out::_2(()) => "branch 2 (shutdown) was requested".to_string(),
        race::Out::Disabled => "every branch was disabled".to_string(),
    }
}

#[velkor::main(worker_threads = 2, name = "demo")]
async fn main() {
    let config = velkor::runtime::current().expect("main runs inside the runtime");
    println!("runtime built by #[velkor::main]: {config:?}");
    let outcomes = [race::Out::_0(250), race::Out::_1("hello"), race::Out::_2(()), race::Out::Disabled];
    for outcome in &outcomes {
        println!("{}", report(outcome));
    }
    let mut mask: race::Mask = 0;
    mask |= 1 << 1;
    println!("mask type: {} byte(s); branch 1 disabled: mask = {mask:#05b}", size_of::<race::Mask>());
}
