// An entry point written by a declarative macro: the visibility, the body
// block and the return type reach the attribute inside invisible groups.
macro_rules! entry_point {
    ($vis:vis fn $name:ident() -> $ret:ty $body:block) => {
        #[velkor::main(worker_threads = 2)]
        $vis async fn $name() -> $ret $body
    };
}

entry_point! {
    pub(crate) fn main() -> Result<(), std::fmt::Error> {
        e2e_entry::yield_once().await;
        println!("{}", e2e_entry::report());
        Ok(())
    }
}
