//! A small attribute macro of the usual shape: parse the item as a function,
//! take it apart, and quote it back with a wrapper around the body.

use proc_macro::TokenStream;
use quote::quote;
use syn::{parse_macro_input, ItemFn};

#[proc_macro_attribute]
pub fn wrap(_args: TokenStream, item: TokenStream) -> TokenStream {
    let ItemFn { attrs, vis, sig, block } = parse_macro_input!(item as ItemFn);
    let stmts = &block.stmts;
    quote! {
        #(#attrs)*
        #vis #sig {
            let body = move || { #(#stmts)* };
            body()
        }
    }
    .into()
}
