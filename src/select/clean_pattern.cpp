#include "select/clean_pattern.hpp"

namespace velkor_macros::select {

using syntax::Pat;
using syntax::PatKind;

void clean_pattern(Pat& pattern) {
    switch (pattern.kind) {
        case PatKind::Ident:
            pattern.by_ref.reset();
            pattern.mutability.reset();
            break;  // then the sub-pattern after `@`, in elems
        case PatKind::Reference:
            pattern.mutability.reset();  // the `&` stays
            break;
        case PatKind::Or:
        case PatKind::Slice:
        case PatKind::Tuple:
        case PatKind::TupleStruct:
        case PatKind::Type:
            break;
        case PatKind::Struct:
            for (syntax::FieldPat& field : pattern.fields) clean_pattern(*field.pat);
            return;
        // Left as written: what the user grouped or guarded on purpose, and
        // tokens whose meaning is not known before expansion.
        case PatKind::Paren:
        case PatKind::Guard:
        case PatKind::Const:
        case PatKind::Macro:
        case PatKind::Verbatim:
        case PatKind::Lit:
        case PatKind::Path:
        case PatKind::Range:
        case PatKind::Rest:
        case PatKind::Wild:
            return;
    }
    // Alternatives, elements, the inner pattern of a reference or typed
    // pattern, or the sub-pattern of a binding. The parse bounds the depth.
    for (Pat& sub : pattern.elems.items) clean_pattern(sub);
}

base::Opt<tokens::TokenStream> clean_pattern_macro(wire::RawStream input) {
    // The parse reads a converted copy; the input itself is what comes back
    // whenever that copy is not exactly one pattern.
    tokens::TokenStream copy;
    if (!wire::decode(input, copy)) return base::none;
    return clean_pattern_macro(copy);
}

base::Opt<tokens::TokenStream> clean_pattern_macro(const tokens::TokenStream& copy) {
    auto parsed = syntax::parse_all(copy, [](syntax::ParseStream& in) { return syntax::parse_pat_single(in); });
    if (!parsed) return base::none;
    Pat& pattern = parsed.value();
    clean_pattern(pattern);
    tokens::TokenStream out;
    out.reserve(copy.entry_count(), 0);
    pattern.to_tokens(out);
    return out;
}

}  // namespace velkor_macros::select
