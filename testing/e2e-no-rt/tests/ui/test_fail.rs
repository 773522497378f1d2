#[velkor::test(flavor = "multi_thread")]
async fn check() {
    assert!(true);
}

fn main() {}
