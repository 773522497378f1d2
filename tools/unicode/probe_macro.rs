// A function-like macro that prints every identifier it receives with the line
// it stands on: the generator feeds it one candidate character per line and
// reads back which ones the compiler's lexer took as identifier characters,
// and in which normalized form.
extern crate proc_macro;
use proc_macro::{TokenStream, TokenTree};

#[proc_macro]
pub fn idents(input: TokenStream) -> TokenStream {
    let mut out = String::new();
    for tree in input {
        if let TokenTree::Ident(ident) = tree {
            out.push_str(&format!("{} {}\n", ident.span().line(), ident));
        }
    }
    eprint!("{out}");
    TokenStream::new()
}
