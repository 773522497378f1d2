//! `#[span_probe::delimiters]` fails the build at every group of the item
//! that stands for a group of the source (its span's text starts with its
//! opening delimiter) but whose open and close spans are the same: a group
//! rebuilt from its parts instead of handed on as the compiler made it.
//! The item's own last brace group is entered but not checked: under
//! `#[velkor::main]` and `#[velkor::test]` it holds generated code.
//!
//! `#[span_probe::rebuild]` rebuilds every group from its parts, the fault
//! the probe is there to catch, so that a test can show the probe failing.

use proc_macro::{Delimiter, Group, Span, TokenStream, TokenTree};

#[proc_macro_attribute]
pub fn delimiters(_args: TokenStream, item: TokenStream) -> TokenStream {
    let trees: Vec<TokenTree> = item.clone().into_iter().collect();
    let mut lost = Vec::new();
    for (i, tree) in trees.iter().enumerate() {
        if let TokenTree::Group(g) = tree {
            if i + 1 == trees.len() && g.delimiter() == Delimiter::Brace {
                check_inside(&g.stream(), &mut lost);
            } else {
                check(g, &mut lost);
            }
        }
    }
    let mut out = item;
    for span in lost {
        let error: TokenStream = "::core::compile_error!(\"this group's delimiter spans were lost\");".parse().unwrap();
        out.extend(error.into_iter().map(|mut t| {
            t.set_span(span);
            t
        }));
    }
    out
}

fn check(group: &Group, lost: &mut Vec<Span>) {
    let open = match group.delimiter() {
        Delimiter::Parenthesis => "(",
        Delimiter::Brace => "{",
        Delimiter::Bracket => "[",
        Delimiter::None => "",
    };
    let from_source = !open.is_empty() && group.span().source_text().is_some_and(|t| t.starts_with(open));
    let (a, b) = (group.span_open(), group.span_close());
    if from_source && a.line() == b.line() && a.column() == b.column() {
        lost.push(group.span());
    }
    check_inside(&group.stream(), lost);
}

fn check_inside(stream: &TokenStream, lost: &mut Vec<Span>) {
    for tree in stream.clone() {
        if let TokenTree::Group(g) = tree {
            check(&g, lost);
        }
    }
}

#[proc_macro_attribute]
pub fn rebuild(_args: TokenStream, item: TokenStream) -> TokenStream {
    item.into_iter().map(rebuilt).collect()
}

fn rebuilt(tree: TokenTree) -> TokenTree {
    match tree {
        TokenTree::Group(g) => {
            let mut copy = Group::new(g.delimiter(), g.stream().into_iter().map(rebuilt).collect());
            copy.set_span(g.span());
            TokenTree::Group(copy)
        }
        other => other,
    }
}
