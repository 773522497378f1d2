//! An attribute and a function-like macro that return their input unchanged:
//! what any such macro costs the compiler before it does any work of its own.

use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn identity(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}

#[proc_macro]
pub fn identity_fn(input: TokenStream) -> TokenStream {
    input
}
