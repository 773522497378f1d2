// A malformed literal in the item or in a branch pattern is reported once,
// by the compiler, at the literal itself: the expansion hands the user's
// literal back instead of lexing its text again.

use velkor::select_priv_clean_pattern as clean;

#[velkor::main(flavor = "current_thread")]
async fn main() {
    let _c = 'ab';
}

#[velkor::test]
async fn unknown_escape() {
    let _s = "\q";
}

#[velkor::test]
async fn digit_out_of_base() {
    let _n = 0b102;
}

#[velkor::test]
async fn non_ascii_byte() {
    let _b = b'é';
}

fn pattern(c: char) -> bool {
    match c {
        clean!('ab') => true,
        _ => false,
    }
}
