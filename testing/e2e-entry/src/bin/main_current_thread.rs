// Upper-case option names are accepted; `main` may be public.
#[velkor::main(Flavor = "current_thread", unhandled_panic = "shutdown_runtime", start_paused = true)]
pub async fn main() {
    println!("{}", e2e_entry::report());
}
