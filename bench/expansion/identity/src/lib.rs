//! An attribute that returns its item unchanged: what any attribute macro
//! costs the compiler before it does any work of its own.

use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn identity(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
