// `dump!{...}` prints the token trees it receives, one per line, in the format
// of driver.cpp: kind, text, spacing or delimiter, and the start line:column
// and end line:column of the span (the end just past the last character).
extern crate proc_macro;
use proc_macro::{Delimiter, Spacing, Span, TokenStream, TokenTree};

fn at(span: Span) -> String {
    let (s, e) = (span.start(), span.end());
    format!("{}:{}-{}:{}", s.line(), s.column(), e.line(), e.column())
}

fn walk(stream: TokenStream, depth: usize, out: &mut String) {
    for tree in stream {
        let pad = " ".repeat(depth);
        match tree {
            TokenTree::Group(g) => {
                let d = match g.delimiter() {
                    Delimiter::Parenthesis => "Parenthesis",
                    Delimiter::Brace => "Brace",
                    Delimiter::Bracket => "Bracket",
                    Delimiter::None => "None",
                };
                out.push_str(&format!("{pad}G {d} @{}\n", at(g.span())));
                walk(g.stream(), depth + 1, out);
                out.push_str(&format!("{pad}E\n"));
            }
            TokenTree::Ident(i) => out.push_str(&format!("{pad}I {i} @{}\n", at(i.span()))),
            TokenTree::Literal(l) => out.push_str(&format!("{pad}L {l} @{}\n", at(l.span()))),
            TokenTree::Punct(p) => {
                let s = if p.spacing() == Spacing::Joint { "Joint" } else { "Alone" };
                out.push_str(&format!("{pad}P {} {s} @{}\n", p.as_char(), at(p.span())));
            }
        }
    }
}

#[proc_macro]
pub fn dump(input: TokenStream) -> TokenStream {
    let mut out = String::from("<<<\n");
    walk(input, 0, &mut out);
    out.push_str(">>>\n");
    eprint!("{out}");
    TokenStream::new()
}
