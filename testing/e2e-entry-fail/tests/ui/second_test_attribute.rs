// A test that already carries a test attribute: the error spans that
// attribute, before any option is read.

#[velkor::test]
#[test]
async fn outer_test_attribute() {}

#[velkor::test(worker_threads = 0)]
async fn inner_test_attribute() {
    #![test]
}

fn main() {}
