// An item that is no function with a body is given back unchanged, with the
// parser's error.

#[velkor::main]
struct NotAFunction;

#[velkor::test]
async fn no_body();

fn main() {
    let _ = NotAFunction;
}
