#include "select/output_enum.hpp"

#include "base/str.hpp"
#include "base/vec.hpp"

#include "tokens/quote.hpp"

namespace velkor_macros::select {

using tokens::Delimiter;
using tokens::Quote;
using tokens::TokenStream;

tokens::TokenStream declare_output_enum(wire::RawStream input) {
    wire::RawTrees trees(input);
    wire::RawTree first;
    if (!trees.next(first) || first.kind != tokens::TreeKind::Group) {
        // A malformed buffer is the adapter's fault, not the user's input.
        if (trees.malformed()) throw ExpansionFailure("velkor-macros: malformed token buffer");
        throw ExpansionFailure("unexpected macro input");
    }
    wire::RawTrees branches(first.inner);
    size_t n = branches.count();
    if (branches.malformed()) throw ExpansionFailure("velkor-macros: malformed token buffer");

    base::Vec<base::String> variants;
    variants.reserve(n);
    for (size_t i = 0; i < n; ++i) variants.push_back("_" + base::decimal(i));

    base::Str mask;
    if (n <= 8) mask = "u8";
    else if (n <= 16) mask = "u16";
    else if (n <= 32) mask = "u32";
    else if (n <= 64) mask = "u64";
    else throw ExpansionFailure("up to 64 branches supported");

    TokenStream out;
    Quote q(out);
    auto pub_super = [](Quote& q) {
        q.ident("pub").group(Delimiter::Parenthesis, [](Quote& q) { q.ident("super"); });
    };
    // pub(super) enum Out<_0, _1, ...> { _0(_0), _1(_1), ..., Disabled, }
    pub_super(q);
    q.ident("enum").ident("Out").punct('<');
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) q.punct(',');
        q.ident(variants[i]);
    }
    q.punct('>');
    q.group(Delimiter::Brace, [&](Quote& q) {
        for (const base::String& v : variants)
            q.ident(v).group(Delimiter::Parenthesis, [&](Quote& q) { q.ident(v); }).punct(',');
        q.ident("Disabled").punct(',');
    });
    // pub(super) type Mask = u8;
    pub_super(q);
    q.ident("type").ident("Mask").punct('=').ident(mask).punct(';');
    return out;
}

}  // namespace velkor_macros::select
