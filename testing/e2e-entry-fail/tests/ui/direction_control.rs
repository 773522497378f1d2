// A text-direction control in an option's value gets our one message, and no
// second error from the compiler's lint on raw controls in literals: the
// message's literal carries it escaped.

#[velkor::main(flavor = "\u{202e}x")]
async fn main() {}
