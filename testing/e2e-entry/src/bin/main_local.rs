// The local flavor, a raw string as the name; inner attributes of the body
// move in front of the generated function.
#[velkor::main(flavor = "local", start_paused = false, unhandled_panic = "ignore", name = r"raw\n")]
async fn main() {
    #![allow(unused_variables)]
    let unused = 1;
    println!("{}", e2e_entry::report());
}
